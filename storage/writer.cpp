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
    // Each insert prepared once, its values bound by position.
    platform::TableInsert objects(m_connection, objectColumns.table, objectColumns.columns);
    platform::TableInsert arches(m_connection, archColumns.table, archColumns.columns);
    platform::TableInsert relations(m_connection, relationColumns.table, relationColumns.columns);
    for (const ModelRows::Row &row : rows.rows) {
        if (const auto *o = std::get_if<ObjectRow>(&row)) {
            objects.setText(0, o->ID);
            objects.setText(1, o->UpperName);
            objects.setText(2, o->LowerName);
            objects.setText(3, o->TableName);
            objects.setInteger(4, o->X);
            objects.setInteger(5, o->Y);
            objects.setInteger(6, o->Width);
            objects.setInteger(7, o->Length);
            objects.setInteger(8, o->SwitchNum);
            objects.exec();
        } else if (const auto *a = std::get_if<ArchRow>(&row)) {
            arches.setText(0, a->FirstObj_ID);
            arches.setText(1, a->SecondObj_ID);
            arches.setInteger(2, a->FirstShiftX);
            arches.setInteger(3, a->FirstShiftY);
            arches.setInteger(4, a->SecondShiftX);
            arches.setInteger(5, a->SecondShiftY);
            arches.exec();
        } else {
            const auto &r = std::get<RelationRow>(row);
            relations.setText(0, r.FirstField);
            relations.setText(1, r.SecondField);
            relations.exec();
        }
    }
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

void ModelWriter::run(const QString &statement)
{
    m_query.Close();
    m_query.SQL.clear();
    m_query.SQL << statement;
    m_query.clearParameters();
    m_query.ExecSQL();
}
