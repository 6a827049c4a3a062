#include "storage/snapshot.h"

#include "platform/database.h"

namespace {

std::vector<std::vector<QVariant>> readTable(platform::Query &q, const char *table, int columns)
{
    q.Close();
    q.SQL.clear();
    q.SQL << QStringLiteral("Select * from %1").arg(QLatin1String(table));
    q.clearParameters();
    q.Open();
    RequireColumns(table, q.FieldCount(), columns);
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(q.RecordCount());
    for (q.First(); !q.Eof(); q.Next()) {
        std::vector<QVariant> row(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = q.FieldValue(i);
        rows.push_back(std::move(row));
    }
    q.Close();
    return rows;
}

bool isText(const QVariant &v)
{
    return !v.isNull() && v.metaType().id() == QMetaType::QString;
}

} // namespace

TableSnapshot::TableSnapshot(platform::Connection &connection, platform::Query &query) : m_connection(connection)
{
    m_objects = readTable(query, "Objects", ObjectColumnCount);
    m_arches = readTable(query, "Arches", ArchColumnCount);
    const auto relations = readTable(query, "Relations", RelationColumnCount);

    m_empty = m_objects.empty() && m_arches.empty() && relations.empty();
    // A key compares equal to a text only: a NULL, a number or a blob in a
    // key column matches no keyed query, so it is not indexed.
    for (size_t i = 0; i < m_objects.size(); ++i)
        if (isText(m_objects[i][0]) && !m_firstObject.contains(m_objects[i][0].toString()))
            m_firstObject.insert(m_objects[i][0].toString(), i);
    for (size_t i = 0; i < m_arches.size(); ++i) {
        const QVariant &first = m_arches[i][0];
        const QVariant &second = m_arches[i][1];
        if (isText(first))
            m_archesAt[first.toString()].push_back(i);
        if (isText(second) && !(isText(first) && first.toString() == second.toString()))
            m_archesAt[second.toString()].push_back(i);
    }
    for (const auto &row : relations)
        if (isText(row[0]))
            m_keys[row[0].toString()].append(TextFrom(row[1]));
}

std::optional<ObjectRow> TableSnapshot::object(const QString &id)
{
    const auto it = m_firstObject.constFind(id);
    if (it == m_firstObject.cend())
        return std::nullopt;
    return ObjectRowFrom(m_objects[*it]);
}

bool TableSnapshot::anyObject(const QStringList &ids)
{
    for (const QString &id : ids)
        if (m_firstObject.contains(id))
            return true;
    return false;
}

std::vector<ArchRow> TableSnapshot::archesOf(const QString &id)
{
    std::vector<ArchRow> rows;
    const auto it = m_archesAt.constFind(id);
    if (it != m_archesAt.cend())
        for (size_t i : *it)
            rows.push_back(ArchRowFrom(m_arches[i]));
    return rows;
}

QStringList TableSnapshot::keysOf(const QString &firstField)
{
    return m_keys.value(firstField);
}

QStringList TableSnapshot::fieldNames(const QString &table)
{
    return m_connection.GetFieldNames(table);
}
