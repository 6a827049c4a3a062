#include "storage/writer.h"

#include "platform/database.h"
#include "platform/error.h"
#include "storage/columns.h"
#include "storage/identifiers.h"
#include "storage/schema.h"

#include <array>

namespace {

const QString insertObject
    = QStringLiteral("Insert into Objects (ID, UpperName, LowerName, TableName, X, Y, Width, Length, SwitchNum) "
                     "values (:ID, :UpperName, :LowerName, :TableName, :X, :Y, :Width, :Length, :SwitchNum)");
const QString insertArch = QStringLiteral(
    "Insert into Arches (FirstObj_ID, SecondObj_ID, FirstShiftX, FirstShiftY, SecondShiftX, SecondShiftY) "
    "values (:FirstObj_ID, :SecondObj_ID, :FirstShiftX, :FirstShiftY, :SecondShiftX, :SecondShiftY)");
const QString insertRelation
    = QStringLiteral("Insert into Relations (FirstField, SecondField) values (:FirstField, :SecondField)");

QString tableNameOf(const body &e)
{
    return e.TableMade == 1 ? e.TableName : QString();
}

} // namespace

StoredRevision ModelWriter::save(list &root, qint64 loaded)
{
    m_connection.BeginWriteTrans();
    try {
        const StoredRevision revision = MoveRevisionOn(m_connection, m_query, loaded);
        for (const QString &statement : TableStatements())
            run(statement);
        WriteLevel(root, QString());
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

void ModelWriter::WriteLevel(list &level, const QString &path)
{
    // Numbering pass: the ordinal of every slot, so that an arch end finds
    // its element's ordinal by SlotIndex instead of a search.
    const std::array<int, MaxElements> ordinals = KindOrdinals(level);
    for (int i = 0; i < MaxElements; ++i) {
        ElementSlot &slot = level.ElementSlots[i];
        if (!slot.Used)
            continue;
        body &e = *slot.Element;
        e.SlotIndex = i;
        // Refused here, before any row of the level, with the element named.
        CheckColumnSizes(e, StoredID(e.Kind, ordinals[i], path));
    }

    for (const Arch &a : level.ArchSlots) {
        if (!a.Used)
            continue;
        run(insertArch,
            {{QStringLiteral("FirstObj_ID"), StoredID(a.First->Kind, ordinals[a.First->SlotIndex], path)},
                {QStringLiteral("SecondObj_ID"), StoredID(a.Second->Kind, ordinals[a.Second->SlotIndex], path)},
                {QStringLiteral("FirstShiftX"), a.FirstShiftX}, {QStringLiteral("FirstShiftY"), a.FirstShiftY},
                {QStringLiteral("SecondShiftX"), a.SecondShiftX}, {QStringLiteral("SecondShiftY"), a.SecondShiftY}});
    }

    for (int i = 0; i < MaxElements; ++i) {
        ElementSlot &slot = level.ElementSlots[i];
        if (!slot.Used)
            continue;
        body &e = *slot.Element;
        if (e.TableMade == 1) {
            for (int f = 0; f < e.FieldCount; ++f)
                for (int k = 0; k < e.ForeignKeyCounts[f]; ++k)
                    run(insertRelation,
                        {{QStringLiteral("FirstField"), e.TableName + QLatin1Char('.') + e.FieldNames[f]},
                            {QStringLiteral("SecondField"), e.ForeignKeys[f][k]}});
        }
        const int ordinal = ordinals[i];
        if (e.Kind == Process && e.Decomposed == 1)
            WriteLevel(*e.Child, ElementID(path, ordinal));
        run(insertObject,
            {{QStringLiteral("ID"), StoredID(e.Kind, ordinal, path)}, {QStringLiteral("UpperName"), e.UpperName},
                {QStringLiteral("LowerName"), e.LowerName}, {QStringLiteral("TableName"), tableNameOf(e)},
                {QStringLiteral("X"), e.X}, {QStringLiteral("Y"), e.Y}, {QStringLiteral("Width"), e.Width},
                {QStringLiteral("Length"), e.Length}, {QStringLiteral("SwitchNum"), e.SwitchNum}});
    }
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
