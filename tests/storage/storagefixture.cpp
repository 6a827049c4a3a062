/*
 * Makes, reads, alters and damages model files for the storage tests. Saves and loads go through
 * the program's own writer and readers, while raw rows, columns and fixture statements go through
 * a separate short-lived Qt SQL connection, so stored data can be checked without the code under
 * test. Failed loads come back as text beside successful ones, which lets a test compare either
 * outcome as a string. KeyedRows is a second row source for ModelReader, to set against the result
 * of OpenModel.
 */
#include "storagefixture.h"

#include "modeltext.h"

#include "core/error.h"
#include "database/database.h"
#include "storage/modelfile.h"
#include "storage/reader.h"
#include "storage/writer.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Every keyed read as one selection through the query, the key a parameter.
class KeyedRows final : public StoredRows
{
public:
    // Keeps a reference to the connection, which must outlive this object. The one query is shared
    // by the reads, so each result is copied out before the next read replaces it.
    KeyedRows(platform::Connection &c) : m_connection(c), m_query(c) {}

    std::optional<ObjectRow> object(const QString &id) override
    {
        open(QStringLiteral("Select * from Objects where ID = :A"), {id});
        if (m_query.Eof())
            return std::nullopt;
        return ObjectRowFrom(row());
    }

    // Three IDs give "ID = :A or ID = :B or ID = :C", the same letters open() binds by position.
    // The list must not be empty, or the where clause has no condition.
    bool anyObject(const QStringList &ids) override
    {
        QStringList tests;
        for (int i = 0; i < ids.size(); ++i)
            tests << QStringLiteral("ID = :%1").arg(QChar(u'A' + i));
        open(QStringLiteral("Select * from Objects where ") + tests.join(QStringLiteral(" or ")), ids);
        return !m_query.Eof();
    }

    // The ID is bound once for each end. An arch with both ends on the same element still comes
    // back once, as it is one row.
    void archesOf(const QString &id, std::vector<ArchRow> &rows) override
    {
        open(QStringLiteral("Select * from Arches where FirstObj_ID = :A or SecondObj_ID = :B"), {id, id});
        rows.clear();
        for (; !m_query.Eof(); m_query.Next())
            rows.push_back(ArchRowFrom(row()));
    }

    QStringList keysOf(const QString &firstField) override
    {
        open(QStringLiteral("Select * from Relations where FirstField = :A"), {firstField});
        QStringList keys;
        // Index 1 is the second column, since fields count from 0.
        for (; !m_query.Eof(); m_query.Next())
            keys << m_query.FieldAsString(1);
        return keys;
    }

    QStringList fieldNames(const QString &table) override { return m_connection.GetFieldNames(table); }

private:
    // Parameters of the previous statement are cleared first, because the next one may have fewer.
    void open(const QString &statement, const QStringList &keys)
    {
        m_query.Close();
        m_query.SQL = QStringList{statement};
        m_query.clearParameters();
        for (int i = 0; i < keys.size(); ++i)
            m_query.setParameter(QString(QChar(u'A' + i)), keys[i]);
        m_query.Open();
    }

    std::vector<QVariant> row() const
    {
        std::vector<QVariant> r(m_query.FieldCount());
        for (int i = 0; i < m_query.FieldCount(); ++i)
            r[i] = m_query.FieldValue(i);
        return r;
    }

    platform::Connection &m_connection;
    platform::Query m_query;
};

// The connection name is fixed, so calls must not be nested. Queries made inside f must not
// outlive it.
template<typename F> void withDatabase(const QString &path, F f)
{
    // The inner block destroys the database handle before removeDatabase, which Qt requires to be
    // called with no handle or query still using the connection.
    const QString name = QStringLiteral("storage-fixture");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
        f(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

QString NewModelFile(const QString &path)
{
    CreateModelDatabase(path);
    return path;
}

// The statements run before the save, so the writer finds their tables and rows already in the
// file.
QString SavedModelFile(const QString &path, const QString &model, const QStringList &statements)
{
    NewModelFile(path);
    if (!statements.isEmpty())
        ExecOn(path, statements);
    SaveModel(path, *ModelFromText(model));
    return path;
}

void SaveModel(const QString &path, list &root)
{
    platform::Connection c;
    c.setConnectionString(platform::Connection::connectionStringFor(path));
    c.Open();
    platform::Query q(c);
    // The revision is read before save() starts, so both can share the one query.
    ModelWriter(c, q).save(root, ReadRevision(c, q).Number);
}

// The stored revision is not read again here: the caller's number goes to the writer as it is,
// even when another save has come in between.
StoredRevision SaveThrough(OpenedModel &opened, list &root, qint64 loaded)
{
    platform::Query q(*opened.connection);
    return ModelWriter(*opened.connection, q).save(root, loaded);
}

// A row of 7, null and an empty string reads "7|NULL|". A select that fails gives the single entry
// "no table", which differs from the empty list of a table without rows.
QStringList RowsOf(const QString &path, const QString &table)
{
    QStringList rows;
    withDatabase(path, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select * from %1 order by rowid").arg(table))) {
            rows << QStringLiteral("no table");
            return;
        }
        while (q.next()) {
            QStringList columns;
            for (int i = 0; i < q.record().count(); ++i)
                columns << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
            rows << columns.join(QLatin1Char('|'));
        }
    });
    return rows;
}

QStringList ModelRowsOf(const QString &path)
{
    return RowsOf(path, QStringLiteral("Objects")) + RowsOf(path, QStringLiteral("Arches"))
         + RowsOf(path, QStringLiteral("Relations"));
}

QStringList ColumnsOf(const QString &path, const QString &table)
{
    QStringList columns;
    withDatabase(path, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select name, type from pragma_table_info(?) order by cid"));
        q.addBindValue(table);
        q.exec();
        while (q.next())
            columns << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString().toLower();
    });
    return columns;
}

void ExecOn(const QString &path, const QStringList &statements)
{
    withDatabase(path, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        // Statements run in order, and the first one refused aborts the whole test process.
        for (const QString &s : statements)
            if (!q.exec(s))
                qFatal("fixture statement refused: %s", qPrintable(s));
    });
}

// Only platform::Error is turned into text; other exceptions pass through to the caller.
QString ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const platform::Error &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

QString LoadedText(const QString &path)
{
    // A description starts with a level line and is never null, so a null text afterwards means
    // the load threw before the assignment.
    QString text;
    const QString error = ErrorOf([&] { text = DescribeModel(*OpenModel(path).model.RootLevel); });
    return text.isNull() ? QStringLiteral("refused: ") + error : text;
}

QString KeyedLoadedText(const QString &path)
{
    QString text;
    const QString error = ErrorOf([&] {
        platform::Connection c;
        c.setConnectionString(platform::Connection::connectionStringFor(path));
        c.Open();
        KeyedRows rows(c);
        text = DescribeModel(*ModelReader(rows).read().RootLevel);
    });
    return text.isNull() ? QStringLiteral("refused: ") + error : text;
}

// Works on the raw SQLite file after the query's connection is closed. The table must span more
// than one page, so that some rows stay readable.
void DamageLastPageOf(const QString &path, const QString &table)
{
    int root = 0;
    withDatabase(path, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select rootpage from sqlite_master where name = ?"));
        q.addBindValue(table);
        if (q.exec() && q.next())
            root = q.value(0).toInt();
    });
    QFile file(path);
    if (root < 1 || !file.open(QIODevice::ReadWrite))
        throw platform::Error(QStringLiteral("no table %1 in %2").arg(table, path));
    QByteArray bytes = file.readAll();
    // SQLite stores these numbers high byte first. The casts keep bytes above 0x7f from turning
    // negative where char is signed.
    auto u16 = [&](qsizetype at) { return (uchar(bytes[at]) << 8) | uchar(bytes[at + 1]); };
    auto u32 = [&](qsizetype at) { return (quint32(u16(at)) << 16) | quint32(u16(at + 2)); };
    // The header holds the page size at byte 16, with 1 standing for 65536.
    const qsizetype pageSize = u16(16) == 1 ? 65536 : u16(16);
    // Down the right-most pointers of the interior pages to the last leaf.
    qsizetype page = root;
    // Type 0x05 is an interior table page, with its right-most child's number at offset 8. Pages
    // count from 1: with 4096-byte pages, page 3 starts at byte 8192 and that pointer is at 8200.
    while (uchar(bytes[(page - 1) * pageSize]) == 0x05)
        page = u32((page - 1) * pageSize + 8);
    if (page == root)
        throw platform::Error(QStringLiteral("table %1 fits one page; give it more rows").arg(table));
    // A page type no b-tree page has.
    bytes[(page - 1) * pageSize] = char(0x7f);
    // Reading left the position at the end, so without the seek the copy would be appended instead
    // of replacing the contents.
    file.seek(0);
    file.write(bytes);
}
