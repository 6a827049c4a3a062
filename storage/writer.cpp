#include "storage/writer.h"

#include "platform/database.h"
#include "platform/error.h"
#include "storage/modelrows.h"
#include "storage/schema.h"

#include <variant>

namespace {

const QString insertObject
    = QStringLiteral("Insert into Objects (ID, UpperName, LowerName, TableName, X, Y, Width, Length, SwitchNum) "
                     "values (:ID, :UpperName, :LowerName, :TableName, :X, :Y, :Width, :Length, :SwitchNum)");
const QString insertArch = QStringLiteral(
    "Insert into Arches (FirstObj_ID, SecondObj_ID, FirstShiftX, FirstShiftY, SecondShiftX, SecondShiftY) "
    "values (:FirstObj_ID, :SecondObj_ID, :FirstShiftX, :FirstShiftY, :SecondShiftX, :SecondShiftY)");
const QString insertRelation
    = QStringLiteral("Insert into Relations (FirstField, SecondField) values (:FirstField, :SecondField)");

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
        for (const ModelRows::Row &row : rows.rows)
            std::visit([this](const auto &r) { write(r); }, row);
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

void ModelWriter::write(const ArchRow &a)
{
    run(insertArch,
        {{QStringLiteral("FirstObj_ID"), a.FirstObj_ID}, {QStringLiteral("SecondObj_ID"), a.SecondObj_ID},
            {QStringLiteral("FirstShiftX"), a.FirstShiftX}, {QStringLiteral("FirstShiftY"), a.FirstShiftY},
            {QStringLiteral("SecondShiftX"), a.SecondShiftX}, {QStringLiteral("SecondShiftY"), a.SecondShiftY}});
}

void ModelWriter::write(const RelationRow &r)
{
    run(insertRelation, {{QStringLiteral("FirstField"), r.FirstField}, {QStringLiteral("SecondField"), r.SecondField}});
}

void ModelWriter::write(const ObjectRow &o)
{
    run(insertObject,
        {{QStringLiteral("ID"), o.ID}, {QStringLiteral("UpperName"), o.UpperName},
            {QStringLiteral("LowerName"), o.LowerName}, {QStringLiteral("TableName"), o.TableName},
            {QStringLiteral("X"), o.X}, {QStringLiteral("Y"), o.Y}, {QStringLiteral("Width"), o.Width},
            {QStringLiteral("Length"), o.Length}, {QStringLiteral("SwitchNum"), o.SwitchNum}});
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
