#include "storage/snapshot.h"

#include "core/error.h"
#include "database/database.h"
#include "database/serverlocation.h"
#include "storage/columns.h"
#include "storage/identifiers.h"

#include <QSet>

#include <algorithm>

namespace {

using Row = platform::Query::Row;

void selectFrom(platform::Query &q, const QString &statement)
{
    q.Close();
    q.SQL = QStringList{statement};
}

// Refuses, before a row is read, a model table that is a view (whose rows
// need not end) or that holds more rows than a load takes; answers how
// many it holds.
qint64 requireTable(platform::Connection &connection, platform::Query &q, const char *table, const QStringList &columns)
{
    const QString name = QLatin1String(table);
    // In the words of a file's engine on every engine, before a server's
    // refusal would end the read.
    if (columns.isEmpty())
        throw platform::Error(QStringLiteral("no such table: %1").arg(name));
    if (connection.IsView(name))
        throw platform::Error(QStringLiteral("The model was not loaded: %1 is a view, and a model is read from "
                                             "tables only.")
                                  .arg(name));
    q.clearParameters();
    selectFrom(q, QStringLiteral("select count(*) from %1").arg(name));
    qint64 rows = 0;
    try {
        q.Open();
        rows = q.FieldValue(0).toLongLong();
    } catch (const platform::Error &e) {
        // Counting walks every page of the table: a damaged one shows here.
        throw platform::Error(QStringLiteral("The model was not loaded: the table %1 could not be read whole: %2")
                                  .arg(name, e.message()));
    }
    q.Close();
    if (rows > MaxStoredRows)
        throw platform::Error(QStringLiteral("The model was not loaded: the table %1 holds %2 rows, and a model "
                                             "is loaded with at most %3 rows in each table.")
                                  .arg(name)
                                  .arg(rows)
                                  .arg(MaxStoredRows));
    return rows;
}

// A text column of a model table, by its place, and how long its texts are
// in the format.
struct TextColumn
{
    int position;
    const char *name;
    int width;
};

std::vector<TextColumn> textColumns(const char *table)
{
    const QLatin1String name(table);
    if (name == QLatin1String("Objects"))
        return {{0, "ID", StoredIDWidth}, {1, "UpperName", NameWidth}, {2, "LowerName", NameWidth},
            {3, "TableName", NameWidth}};
    if (name == QLatin1String("Arches"))
        return {{0, "FirstObj_ID", StoredIDWidth}, {1, "SecondObj_ID", StoredIDWidth}};
    return {{0, "FirstField", NameWidth}, {1, "SecondField", NameWidth}};
}

// How a refusal names a row of a model table: by its key, as a message
// about its numbers does.
QString rowName(const char *table, const QVariant &first, const QVariant &second)
{
    return QLatin1String(table) + QLatin1Char(' ') + ShownValue(first)
        + (qstrcmp(table, "Objects") == 0 ? QString() : QStringLiteral(" to ") + ShownValue(second));
}

[[noreturn]] void refuseLongText(const QString &row, const TextColumn &column, qint64 length)
{
    throw platform::Error(QStringLiteral("The model was not loaded: the row %1 holds a text of %2 characters in its "
                                         "column %3, which holds at most %4.")
                              .arg(row)
                              .arg(length)
                              .arg(QLatin1String(column.name))
                              .arg(column.width));
}

// The text a value holds, for a value whose type is QString.
const QString &textIn(const QVariant &v)
{
    return *static_cast<const QString *>(v.constData());
}

qint64 textLength(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return textIn(v).size();
    case QMetaType::QByteArray:
        return v.toByteArray().size();
    default:
        return 0;
    }
}

// A text longer than its column is none the editor writes, and a save
// would refuse it; refused as the row is read.
void requireWidths(const char *table, const std::vector<TextColumn> &columns, const Row &row)
{
    for (const TextColumn &column : columns) {
        if (size_t(column.position) >= row.size())
            continue;
        if (const qint64 length = textLength(row[size_t(column.position)]); length > column.width)
            refuseLongText(rowName(table, row[0], row.size() > 1 ? row[1] : QVariant()), column, length);
    }
}

// On a server the rows of a selection come to the editor before one can be
// looked at, so a text longer than its column is looked for there first:
// one such text of some megabytes in every row would fill the memory.
void requireWidthsOnServer(platform::Connection &connection, platform::Query &q, const char *table,
    const QStringList &names)
{
    if (!platform::ServerLocation::isServerUrl(connection.dataSource()))
        return;
    const std::vector<TextColumn> columns = textColumns(table);
    // A table too narrow is refused for its columns as it is read; a name
    // no statement of the editor's may hold leaves the check to the read.
    for (const QString &name : names.mid(0, columns.size()))
        if (!connection.nameRefusal(name).isEmpty())
            return;
    if (names.size() < qsizetype(columns.size()))
        return;
    QStringList lengths;
    QStringList longer;
    for (const TextColumn &column : columns) {
        const QString length
            = QStringLiteral("length(cast(%1 as text))").arg(connection.quoteName(names[column.position]));
        lengths << length;
        longer << QStringLiteral("%1 > %2").arg(length).arg(column.width);
    }
    // The key that names the row, cut as a message shows it.
    QStringList keys;
    for (int k = 0; k < 2; ++k)
        keys << QStringLiteral("substr(cast(%1 as text), 1, 40)").arg(connection.quoteName(names[k]));
    q.clearParameters();
    selectFrom(q, QStringLiteral("select %1, %2 from %3 where %4 limit 1")
                      .arg(keys.join(QStringLiteral(", ")), lengths.join(QStringLiteral(", ")),
                          QLatin1String(table), longer.join(QStringLiteral(" or "))));
    q.Open();
    if (!q.Eof()) {
        for (size_t c = 0; c < columns.size(); ++c)
            if (const qint64 length = q.FieldValue(int(2 + c)).toLongLong(); length > columns[c].width)
                refuseLongText(rowName(table, q.FieldValue(0), q.FieldValue(1)), columns[c], length);
    }
    q.Close();
}

// Streams a model table's rows to take. A table with too few columns, and a
// read the engine breaks off part-way, are refused: a shortened table would
// load as a smaller model, which a save would then write over the file.
// counted learns the number of rows first, so that they are placed once.
void readTable(platform::Connection &connection, platform::Query &q, const char *table, const QStringList &names,
    int columns, const std::function<void(qint64)> &counted, const std::function<void(const Row &, int)> &take)
{
    counted(requireTable(connection, q, table, names));
    requireWidthsOnServer(connection, q, table, names);
    selectFrom(q, connection.SelectInOrder(QLatin1String(table)));
    const std::vector<TextColumn> texts = textColumns(table);
    int position = 0;
    bool checked = false;
    try {
        q.Stream([&](const Row &row) {
            if (!checked) {
                RequireColumns(table, qsizetype(row.size()), columns);
                checked = true;
            }
            requireWidths(table, texts, row);
            take(row, position++);
        });
    } catch (const platform::Error &e) {
        if (e.message().startsWith(QLatin1String("The model was not loaded")))
            throw;
        throw platform::Error(QStringLiteral("The model was not loaded: the table %1 could not be read whole "
                                             "(%2 rows were read): %3")
                                  .arg(QLatin1String(table))
                                  .arg(position)
                                  .arg(e.message()));
    }
    if (!checked)
        RequireColumns(table, q.FieldCount(), columns);
    q.Close();
}

bool isText(const QVariant &v)
{
    return !v.isNull() && v.metaType().id() == QMetaType::QString;
}

QString objectName(const QVariant &id)
{
    return QStringLiteral("Objects ") + ShownValue(id);
}

QString archName(const QVariant &first, const QVariant &second)
{
    return QStringLiteral("Arches ") + ShownValue(first) + QStringLiteral(" to ") + ShownValue(second);
}

QString relationName(const QVariant &firstField, const QVariant &secondField)
{
    return QStringLiteral("Relations ") + ShownValue(firstField) + QStringLiteral(" to ") + ShownValue(secondField);
}

template<typename R>
R convert(const Row &row, R (*from)(const std::vector<QVariant> &), QString &refusal)
{
    try {
        return from(row);
    } catch (const platform::Error &e) {
        refusal = e.message();
        return R();
    }
}

} // namespace

TableSnapshot::TableSnapshot(platform::Connection &connection, platform::Query &query, const TableRead &tableRead)
    : m_connection(connection)
{
    // The three tables' columns in one question: on a server each is a
    // round trip to a catalog the new session has not yet cached.
    const std::vector<QStringList> columns = connection.GetFieldNamesOf(
        {QStringLiteral("Objects"), QStringLiteral("Arches"), QStringLiteral("Relations")});
    readObjects(query, columns[0]);
    if (tableRead)
        tableRead(QStringLiteral("Objects"));
    readArches(query, columns[1]);
    if (tableRead)
        tableRead(QStringLiteral("Arches"));
    readRelations(query, columns[2]);
    if (tableRead)
        tableRead(QStringLiteral("Relations"));
}

void TableSnapshot::readObjects(platform::Query &query, const QStringList &columns)
{
    const auto counted = [&](qint64 rows) {
        m_objects.reserve(size_t(rows));
        m_firstObject.reserve(rows);
    };
    readTable(m_connection, query, "Objects", columns, ObjectColumnCount, counted, [&](const Row &row, int position) {
        m_empty = false;
        // A keyed read compares its key with texts only and takes the first
        // row of an ID: any other row can never be asked for.
        const int next = int(m_objects.size());
        if (!isText(row[0])
            || m_firstObject.insert(textIn(row[0]), next, objectIds()) != next) {
            if (m_unreadableObjects.size() < size_t(UnreadRows::Named))
                m_unreadableObjects.push_back({position, objectName(row[0])});
            ++m_unreadableObjectCount;
            return;
        }
        Entry<ObjectRow> entry;
        entry.row = convert(row, &ObjectRowFrom, entry.refusal);
        // The index finds a row by its ID, also one that cannot be converted.
        if (!entry.refusal.isEmpty())
            entry.row.ID = row[0].toString();
        entry.position = position;
        m_objects.push_back(std::move(entry));
    });
}

int TableSnapshot::firstObject(QStringView id) const
{
    return m_firstObject.find(id, objectIds());
}

void TableSnapshot::readArches(platform::Query &query, const QStringList &columns)
{
    const auto counted = [&](qint64 rows) {
        m_arches.reserve(size_t(rows));
        m_nextEnd.reserve(2 * size_t(rows));
    };
    readTable(m_connection, query, "Arches", columns, ArchColumnCount, counted, [&](const Row &row, int position) {
        m_empty = false;
        Entry<ArchRow> entry;
        entry.row = convert(row, &ArchRowFrom, entry.refusal);
        // A row that cannot be converted is still named by its ends.
        if (!entry.refusal.isEmpty()) {
            entry.row.FirstObj_ID = TextFrom(row[0]);
            entry.row.SecondObj_ID = TextFrom(row[1]);
        }
        entry.row.position = position;
        entry.position = position;
        const int i = int(m_arches.size());
        m_nextEnd.push_back(-1);
        m_nextEnd.push_back(-1);
        // Each end joins the list of its ID, in table order. An end that
        // names an Objects row keeps its list there and shares its text.
        const auto link = [&](QString &id, int end) {
            Ends *ends = nullptr;
            if (const int object = firstObject(id); object >= 0) {
                Entry<ObjectRow> &named = m_objects[size_t(object)];
                id = named.row.ID;
                ends = &named.arches;
            } else {
                const int next = int(m_otherEnds.size());
                const int at = m_otherEndAt.insert(id, next, otherEndIds());
                if (at == next)
                    m_otherEnds.push_back({id, {}});
                ends = &m_otherEnds[size_t(at)].ends;
            }
            if (ends->first < 0)
                ends->first = end;
            else
                m_nextEnd[size_t(ends->last)] = end;
            ends->last = end;
        };
        const bool firstText = isText(row[0]);
        if (firstText)
            link(entry.row.FirstObj_ID, 2 * i);
        if (isText(row[1]) && !(firstText && entry.row.FirstObj_ID == entry.row.SecondObj_ID))
            link(entry.row.SecondObj_ID, 2 * i + 1);
        m_arches.push_back(std::move(entry));
    });
}

void TableSnapshot::readRelations(platform::Query &query, const QStringList &columns)
{
    const auto counted = [&](qint64 rows) { m_keys.reserve(rows); };
    readTable(m_connection, query, "Relations", columns, RelationColumnCount, counted, [&](const Row &row, int position) {
        m_empty = false;
        if (!isText(row[0])) {
            if (m_unreadableRelations.size() < size_t(UnreadRows::Named))
                m_unreadableRelations.push_back({position, relationName(row[0], row[1])});
            ++m_unreadableRelationCount;
            return;
        }
        auto it = m_keys.find(row[0].toString());
        if (it == m_keys.end())
            it = m_keys.insert(row[0].toString(), Keys{{}, position, false});
        it->keys.append(TextFrom(row[1]));
    });
}

std::optional<ObjectRow> TableSnapshot::object(const QString &id)
{
    const int at = firstObject(id);
    if (at < 0)
        return std::nullopt;
    Entry<ObjectRow> &entry = m_objects[size_t(at)];
    if (!entry.refusal.isEmpty())
        throw platform::Error(entry.refusal);
    entry.read = true;
    return entry.row;
}

bool TableSnapshot::anyObject(const QStringList &ids)
{
    for (const QString &id : ids)
        if (firstObject(id) >= 0)
            return true;
    return false;
}

const TableSnapshot::Ends *TableSnapshot::archesAt(QStringView id) const
{
    if (const int object = firstObject(id); object >= 0)
        return &m_objects[size_t(object)].arches;
    const int at = m_otherEndAt.find(id, otherEndIds());
    return at < 0 ? nullptr : &m_otherEnds[size_t(at)].ends;
}

void TableSnapshot::archesOf(const QString &id, std::vector<ArchRow> &rows)
{
    rows.clear();
    const Ends *ends = archesAt(id);
    if (!ends)
        return;
    for (int end = ends->first; end >= 0; end = m_nextEnd[size_t(end)]) {
        const Entry<ArchRow> &entry = m_arches[size_t(end / 2)];
        if (!entry.refusal.isEmpty())
            throw platform::Error(entry.refusal);
        rows.push_back(entry.row);
    }
}

QStringList TableSnapshot::keysOf(const QString &firstField)
{
    const auto it = m_keys.find(firstField);
    if (it == m_keys.end())
        return {};
    it->read = true;
    return it->keys;
}

QStringList TableSnapshot::fieldNames(const QString &table)
{
    if (!m_fieldsAsked) {
        // Every designed table the objects name, asked of the database at
        // once: on a server each question is a round trip.
        m_fieldsAsked = true;
        QStringList tables;
        QSet<QString> seen;
        for (const Entry<ObjectRow> &entry : m_objects) {
            const QString &name = entry.row.TableName;
            if (!name.isEmpty() && DecodeStoredID(entry.row.ID).Kind == Object && !seen.contains(name)) {
                seen.insert(name);
                tables << name;
            }
        }
        const std::vector<QStringList> names = m_connection.GetFieldNamesOf(tables);
        m_fields.reserve(tables.size());
        for (qsizetype t = 0; t < tables.size(); ++t)
            m_fields.insert(tables[t], names[size_t(t)]);
    }
    const auto it = m_fields.constFind(table);
    return it != m_fields.cend() ? *it : m_connection.GetFieldNames(table);
}

void TableSnapshot::kept(const ArchRow &row)
{
    if (row.position >= 0 && size_t(row.position) < m_arches.size())
        m_arches[size_t(row.position)].read = true;
}

UnreadRows TableSnapshot::unread() const
{
    UnreadRows unread;
    unread.onServer = platform::ServerLocation::isServerUrl(m_connection.dataSource());
    // Objects in table order: the rows no keyed read could ask for and
    // those it never asked for, merged by their places.
    std::vector<Unreadable> objects = m_unreadableObjects;
    int objectCount = m_unreadableObjectCount;
    for (const auto &entry : m_objects) {
        if (entry.read)
            continue;
        ++objectCount;
        if (objects.size() < size_t(2 * UnreadRows::Named)) // the first few of each list
            objects.push_back({entry.position, objectName(entry.row.ID)});
    }
    std::stable_sort(objects.begin(), objects.end(), [](const Unreadable &a, const Unreadable &b) {
        return a.position < b.position;
    });
    for (const auto &o : objects)
        unread.add(o.name);
    unread.count += objectCount - int(objects.size());

    for (const auto &entry : m_arches)
        if (!entry.read)
            unread.add(archName(entry.row.FirstObj_ID, entry.row.SecondObj_ID));

    std::vector<Unreadable> relations = m_unreadableRelations;
    int relationCount = m_unreadableRelationCount - int(relations.size());
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
        if (it->read)
            continue;
        // A key's rows are named in a row from the first's place.
        const int named = std::min(int(it->keys.size()), UnreadRows::Named);
        for (int k = 0; k < named; ++k)
            relations.push_back({it->position, relationName(it.key(), it->keys[k])});
        relationCount += int(it->keys.size()) - named;
    }
    std::stable_sort(relations.begin(), relations.end(), [](const Unreadable &a, const Unreadable &b) {
        return a.position < b.position;
    });
    for (const auto &r : relations)
        unread.add(r.name);
    unread.count += relationCount;
    return unread;
}
