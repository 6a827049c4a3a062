#include "storage/modelrows.h"

#include "storage/columns.h"
#include "storage/identifiers.h"

#include <array>

namespace {

class Collector
{
public:
    explicit Collector(ModelRows &rows) : m_rows(rows) { }

    void level(list &level, const QString &path)
    {
        // Numbering pass: the ordinal of every slot, so that an arch end finds
        // its element's ordinal by SlotIndex instead of a search.
        // The stored IDs too, each made once for its object row and arch ends.
        const std::array<int, MaxElements> ordinals = KindOrdinals(level);
        std::array<QString, MaxElements> ids;
        for (int i = 0; i < MaxElements; ++i) {
            ElementSlot &slot = level.ElementSlots[i];
            if (!slot.Used)
                continue;
            body &e = *slot.Element;
            e.SlotIndex = i;
            ids[i] = StoredID(e.Kind, ordinals[i], path);
            // Refused here, before any row of the level, with the element named.
            CheckColumnSizes(e, ids[i]);
            CheckAlternatives(e, ids[i]);
            CheckElementCount(++m_elements, e, ids[i]);
        }

        for (const Arch &a : level.ArchSlots) {
            if (!a.Used)
                continue;
            ArchRow row;
            row.FirstObj_ID = ids[a.First->SlotIndex];
            row.SecondObj_ID = ids[a.Second->SlotIndex];
            CheckArchKinds(a, row.FirstObj_ID, row.SecondObj_ID);
            CheckArchCount(++m_arches, row.FirstObj_ID, row.SecondObj_ID);
            row.FirstShiftX = a.FirstShiftX;
            row.FirstShiftY = a.FirstShiftY;
            row.SecondShiftX = a.SecondShiftX;
            row.SecondShiftY = a.SecondShiftY;
            m_rows.rows.emplace_back(std::move(row));
        }

        for (int i = 0; i < MaxElements; ++i) {
            ElementSlot &slot = level.ElementSlots[i];
            if (!slot.Used)
                continue;
            body &e = *slot.Element;
            if (e.TableMade == 1)
                table(e);
            const int ordinal = ordinals[i];
            if (e.Kind == Process && e.Decomposed == 1)
                this->level(*e.Child, ElementID(path, ordinal));
            ObjectRow row{e, e.TableMade == 1 ? e.TableName : QString()};
            row.ID = ids[i];
            m_rows.rows.emplace_back(std::move(row));
        }
    }

private:
    void table(const body &e)
    {
        DesignedColumns columns{e.TableName, {}};
        for (int f = 0; f < e.FieldCount; ++f) {
            columns.fields << e.FieldNames[f];
            for (int k = 0; k < e.ForeignKeyCounts[f]; ++k)
                m_rows.rows.emplace_back(
                    RelationRow{e.TableName + QLatin1Char('.') + e.FieldNames[f], e.ForeignKeys[f][k]});
        }
        m_rows.tables.push_back(std::move(columns));
    }

    ModelRows &m_rows;
    // So far, in the order the rows are taken.
    qint64 m_elements = 0;
    qint64 m_arches = 0;
};

// How many rows a save of the level writes, so that they are placed once
// rather than moved as the list grows.
size_t RowCount(const list &level)
{
    size_t count = 0;
    for (const Arch &a : level.ArchSlots)
        count += a.Used ? 1 : 0;
    for (const ElementSlot &slot : level.ElementSlots) {
        if (!slot.Used)
            continue;
        const body &e = *slot.Element;
        ++count;
        if (e.TableMade == 1)
            for (int f = 0; f < e.FieldCount; ++f)
                count += size_t(e.ForeignKeyCounts[f]);
        if (e.Kind == Process && e.Decomposed == 1)
            count += RowCount(*e.Child);
    }
    return count;
}

} // namespace

ModelRows CollectModelRows(list &root)
{
    ModelRows rows;
    rows.rows.reserve(RowCount(root));
    Collector(rows).level(root, QString());
    return rows;
}
