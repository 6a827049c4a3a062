/*
 * Saves a list of model rows into the three model tables of an open database, inside one write
 * transaction. The revision moves on first, then the table statements run, then the rows go in
 * through prepared inserts or one bulk insert per table, then the caller's own writes, and the
 * commit comes last. Column lists and the tied fields of each row type match by position alone, so
 * the two must change together. The revision step and the table statements share one query object.
 */
#include "storage/writer.h"

#include "core/error.h"
#include "database/database.h"
#include "database/transaction.h"
#include "storage/modelrows.h"
#include "storage/schema.h"

#include <map>
#include <tuple>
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

// A row's values in the order of its table's columns.
auto fieldsOf(const ObjectRow &o)
{
    // The tuple holds references into the row, so it must not outlive it. Its order has to follow
    // objectColumns: X, for example, is the fifth in both.
    return std::tie(o.ID, o.UpperName, o.LowerName, o.TableName, o.X, o.Y, o.Width, o.Length, o.SwitchNum);
}

auto fieldsOf(const ArchRow &a)
{
    return std::tie(a.FirstObj_ID, a.SecondObj_ID, a.FirstShiftX, a.FirstShiftY, a.SecondShiftX, a.SecondShiftY);
}

auto fieldsOf(const RelationRow &r)
{
    return std::tie(r.FirstField, r.SecondField);
}

std::vector<QVariant> valuesOf(const auto &row)
{
    return std::apply([](const auto &...value) { return std::vector<QVariant>{QVariant(value)...}; }, fieldsOf(row));
}

void bindValue(platform::TableInsert &insert, int column, const QString &value)
{
    insert.setText(column, value);
}

void bindValue(platform::TableInsert &insert, int column, int value)
{
    insert.setInteger(column, value);
}

// The row's values bound by position, without a QVariant each, and inserted.
void insertRow(platform::TableInsert &insert, const auto &row)
{
    std::apply(
        [&insert](const auto &...value) {
            // The comma fold runs from left to right, so the first field gets column 0 and the
            // last of an ArchRow gets column 5.
            int column = 0;
            (bindValue(insert, column++, value), ...);
        },
        fieldsOf(row));
    insert.exec();
}

// The address of the answered object serves as a map key in writeInBulk, so these must return the
// globals themselves and not copies.
const TableColumns &columnsOf(const ObjectRow &) { return objectColumns; }
const TableColumns &columnsOf(const ArchRow &) { return archColumns; }
const TableColumns &columnsOf(const RelationRow &) { return relationColumns; }

} // namespace

StoredRevision ModelWriter::save(list &root, qint64 loaded)
{
    return save(CollectModelRows(root), loaded);
}

StoredRevision ModelWriter::save(const ModelRows &rows, qint64 loaded, const std::function<void()> &alsoWrite)
{
    platform::Transaction save(m_connection, platform::Transaction::Write);
    // Comes before the table statements, so that a file that has moved on is refused while its
    // tables still stand.
    const StoredRevision revision = MoveRevisionOn(m_connection, m_query, loaded);
    for (const QString &statement : TableStatements())
        run(statement);
    if (m_connection.insertsInBulk())
        writeInBulk(rows);
    else
        writeOneByOne(rows);
    // An empty std::function throws when called, and empty is the default.
    if (alsoWrite)
        alsoWrite();
    save.commit();
    return revision;
}

void ModelWriter::writeOneByOne(const ModelRows &rows)
{
    // Each insert prepared once, its values bound by position.
    platform::TableInsert objects(m_connection, objectColumns.table, objectColumns.columns);
    platform::TableInsert arches(m_connection, archColumns.table, archColumns.columns);
    platform::TableInsert relations(m_connection, relationColumns.table, relationColumns.columns);
    // The row kinds come mixed in one list; each table still receives its own rows in the list's
    // order.
    for (const ModelRows::Row &row : rows.rows) {
        if (const auto *o = std::get_if<ObjectRow>(&row))
            insertRow(objects, *o);
        else if (const auto *a = std::get_if<ArchRow>(&row))
            insertRow(arches, *a);
        else
            insertRow(relations, std::get<RelationRow>(row));
    }
}

void ModelWriter::writeInBulk(const ModelRows &rows)
{
    // Each table's rows in their order, which is all the format keeps.
    std::map<const TableColumns *, std::vector<std::vector<QVariant>>> byTable;
    for (const ModelRows::Row &row : rows.rows)
        std::visit([&](const auto &r) { byTable[&columnsOf(r)].push_back(valuesOf(r)); }, row);
    // A table without rows gets an empty list from byTable[t] and is still passed on.
    for (const TableColumns *t : {&objectColumns, &archColumns, &relationColumns})
        m_connection.InsertInBulk(t->table, t->columns, byTable[t]);
}

void ModelWriter::run(const QString &statement)
{
    m_query.Close();
    // The stream operator adds to the text, so the statement before would run again if it were not
    // cleared.
    m_query.SQL.clear();
    m_query.SQL << statement;
    m_query.clearParameters();
    m_query.ExecSQL();
}
