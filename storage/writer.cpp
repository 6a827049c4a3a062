#include "storage/writer.h"

#include "platform/database.h"
#include "platform/error.h"
#include "storage/modelrows.h"
#include "storage/schema.h"

#include <map>
#include <variant>

namespace {

// A model table's columns in the order of the file format.
struct TableColumns
{
    QString table;
    QStringList columns;
};

const TableColumns objectColumns{QStringLiteral("Objects"),
    {QStringLiteral("ID"), QStringLiteral("UpperName"), QStringLiteral("LowerName"), QStringLiteral("TableName"),
        QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Width"), QStringLiteral("Length"),
        QStringLiteral("SwitchNum")}};
const TableColumns archColumns{QStringLiteral("Arches"),
    {QStringLiteral("FirstObj_ID"), QStringLiteral("SecondObj_ID"), QStringLiteral("FirstShiftX"),
        QStringLiteral("FirstShiftY"), QStringLiteral("SecondShiftX"), QStringLiteral("SecondShiftY")}};
const TableColumns relationColumns{QStringLiteral("Relations"), {QStringLiteral("FirstField"), QStringLiteral("SecondField")}};

std::vector<QVariant> valuesOf(const ObjectRow &o)
{
    return {o.ID, o.UpperName, o.LowerName, o.TableName, o.X, o.Y, o.Width, o.Length, o.SwitchNum};
}

std::vector<QVariant> valuesOf(const ArchRow &a)
{
    return {a.FirstObj_ID, a.SecondObj_ID, a.FirstShiftX, a.FirstShiftY, a.SecondShiftX, a.SecondShiftY};
}

std::vector<QVariant> valuesOf(const RelationRow &r)
{
    return {r.FirstField, r.SecondField};
}

const TableColumns &columnsOf(const ObjectRow &) { return objectColumns; }
const TableColumns &columnsOf(const ArchRow &) { return archColumns; }
const TableColumns &columnsOf(const RelationRow &) { return relationColumns; }

// "Insert into T (a, b) values (:a, :b)".
QString insertStatement(const TableColumns &t)
{
    QStringList parameters;
    for (const QString &column : t.columns)
        parameters << QLatin1Char(':') + column;
    return QStringLiteral("Insert into %1 (%2) values (%3)")
        .arg(t.table, t.columns.join(QStringLiteral(", ")), parameters.join(QStringLiteral(", ")));
}

template<typename Row>
const QString &insertOf(const Row &row)
{
    static const QString statement = insertStatement(columnsOf(row));
    return statement;
}

QList<std::pair<QString, QVariant>> namedValues(const TableColumns &t, const std::vector<QVariant> &values)
{
    QList<std::pair<QString, QVariant>> named;
    for (size_t c = 0; c < values.size(); ++c)
        named.append({t.columns[qsizetype(c)], values[c]});
    return named;
}

} // namespace

StoredRevision ModelWriter::save(list &root, qint64 loaded)
{
    return save(CollectModelRows(root), loaded);
}

StoredRevision ModelWriter::save(const ModelRows &rows, qint64 loaded, const std::function<void()> &alsoWrite)
{
    m_connection.BeginWriteTrans();
    try {
        const StoredRevision revision = MoveRevisionOn(m_connection, m_query, loaded);
        for (const QString &statement : TableStatements())
            run(statement);
        if (m_connection.insertsInBulk())
            writeInBulk(rows);
        else
            writeOneByOne(rows);
        if (alsoWrite)
            alsoWrite();
        m_connection.CommitTrans();
        return revision;
    } catch (...) {
        // The refusal is what the user must see, not a failed rollback.
        try {
            m_connection.RollbackTrans();
        } catch (const platform::Error &) { }
        throw;
    }
}

void ModelWriter::writeOneByOne(const ModelRows &rows)
{
    for (const ModelRows::Row &row : rows.rows)
        std::visit([this](const auto &r) { run(insertOf(r), namedValues(columnsOf(r), valuesOf(r))); }, row);
}

void ModelWriter::writeInBulk(const ModelRows &rows)
{
    // Each table's rows in their order, which is all the format keeps.
    std::map<const TableColumns *, std::vector<std::vector<QVariant>>> byTable;
    for (const ModelRows::Row &row : rows.rows)
        std::visit([&](const auto &r) { byTable[&columnsOf(r)].push_back(valuesOf(r)); }, row);
    for (const TableColumns *t : {&objectColumns, &archColumns, &relationColumns})
        m_connection.InsertInBulk(t->table, t->columns, byTable[t]);
}

void ModelWriter::run(const QString &statement, const QList<std::pair<QString, QVariant>> &values)
{
    m_query.Close();
    m_query.SQL.clear();
    m_query.SQL << statement;
    m_query.clearParameters();
    for (const auto &[name, value] : values)
        m_query.setParameter(name, value);
    m_query.ExecSQL();
}
