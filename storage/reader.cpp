#include "storage/reader.h"

#include "core/error.h"
#include "storage/columns.h"
#include "storage/identifiers.h"
#include "storage/textindex.h"


#include <array>

namespace {

[[noreturn]] void overCapacity(const QString &what)
{
    throw platform::Error(QStringLiteral("The model was not loaded: ") + what);
}

QString levelName(const list &level)
{
    return level.LevelID.isEmpty() ? QStringLiteral("the root level")
                                   : QStringLiteral("the level of process ") + level.LevelID;
}

} // namespace

bool LoadedModel::empty() const
{
    for (const ElementSlot &slot : RootLevel->ElementSlots)
        if (slot.Used)
            return false;
    return true;
}

LoadedModel ModelReader::read()
{
    m_model = LoadedModel();
    ReadLevel(*m_model.RootLevel, QString());
    return std::move(m_model);
}

void ModelReader::ReadLevel(list &level, const QString &path)
{
    Filling filling{level};
    // The key of each question, written over; a level's own, as a child
    // level is read between two of its questions.
    QString key;
    for (int n = 1;; ++n) {
        StoredIDInto(key, Switch, n, path);
        const auto row = m_rows.object(key);
        if (!row)
            break;
        place(filling, *row, Switch, row->ID);
    }

    for (int n = 1;; ++n) {
        StoredIDInto(key, Object, n, path);
        const auto row = m_rows.object(key);
        if (!row)
            break;
        ElementSlot &slot = place(filling, *row, Object, row->ID);
        if (!row->TableName.isEmpty())
            readTable(slot);
    }

    for (int n = 1;; ++n) {
        StoredIDInto(key, Process, n, path);
        const auto row = m_rows.object(key);
        if (!row)
            break;
        body &p = *place(filling, *row, Process, DecodeStoredID(row->ID).ID).Element;
        // A child level that holds only switches is found too: a save
        // writes it, so a load must not lose it.
        StoredIDInto(key, Object, n, path);
        StoredIDInto(m_children[0], Object, 1, key);
        StoredIDInto(m_children[1], Process, 1, key);
        StoredIDInto(m_children[2], Switch, 1, key);
        if (m_rows.anyObject(m_children)) {
            // A save writes no ID longer than its column, which also bounds
            // how deep a hand-made file can make this recursion go.
            if (m_children[0].size() > StoredIDWidth)
                overCapacity(QStringLiteral("the tree below process ") + p.ID
                    + QStringLiteral(" is deeper than a stored ID of %1 characters can name.").arg(StoredIDWidth));
            p.Child = NewLevel(&level, p.ID);
            p.Decomposed = 1;
            ReadLevel(*p.Child, p.ID);
        }
    }

    readArches(level);
}

ElementSlot &ModelReader::place(Filling &filling, const ObjectRow &row, ElementKind kind, const QString &id)
{
    list &level = filling.level;
    // The painters draw a mark per alternative on each repaint: a count in
    // the millions would freeze the editor. Smaller ones, also those no
    // switch made here has, are drawn as they are.
    if (kind == Switch && !AlternativesFit(row.SwitchNum))
        overCapacity(QStringLiteral("the switch \"") + row.ID
            + QStringLiteral("\" has SwitchNum %1; a switch is drawn with at most %2 alternatives.")
                  .arg(row.SwitchNum)
                  .arg(MaxSwitchAlternatives));
    // What PlaceElement does, without its look at every slot: the level is
    // new and filled from slot 0 up, and only the element placed last is
    // selected.
    if (filling.next >= MaxElements)
        overCapacity(QStringLiteral("%1 holds more than %2 elements (the row \"").arg(levelName(level)).arg(MaxElements)
            + row.ID + QStringLiteral("\" does not fit)."));
    ElementSlot &slot = level.ElementSlots[filling.next++];
    slot.Element = std::make_unique<body>();
    slot.Used = 1;
    body &e = *slot.Element;
    static_cast<ElementFields &>(e) = row;
    e.ID = id;
    e.Kind = kind;
    if (filling.selected)
        filling.selected->Selected = 0;
    e.Selected = 1;
    filling.selected = &e;
    if (kind == Object && !row.TableName.isEmpty()) {
        e.TableName = row.TableName;
        e.TableMade = 1;
    }
    return slot;
}

void ModelReader::readTable(ElementSlot &slot)
{
    body &e = *slot.Element;
    const QStringList names = m_rows.fieldNames(e.TableName);
    if (names.size() > MaxFields)
        overCapacity(QStringLiteral("the table \"") + e.TableName
            + QStringLiteral("\" has %1 columns, a designed table at most %2.").arg(names.size()).arg(MaxFields));
    if (m_model.TableCount >= MaxTableSlots)
        overCapacity(QStringLiteral("it has more than %1 objects with a designed table.").arg(MaxTableSlots));
    e.FieldCount = int(names.size());
    m_model.TableSlots[m_model.TableCount++] = &slot;
    for (int f = 0; f < e.FieldCount; ++f) {
        e.FieldNames[f] = names[f];
        const QStringList keys = m_rows.keysOf(e.TableName + QLatin1Char('.') + names[f]);
        if (keys.size() > MaxForeignKeys)
            overCapacity(QStringLiteral("the field \"") + e.TableName + QLatin1Char('.') + names[f]
                + QStringLiteral("\" has %1 foreign keys, a field at most %2.").arg(keys.size()).arg(MaxForeignKeys));
        e.ForeignKeyCounts[f] = int(keys.size());
        for (int k = 0; k < keys.size(); ++k)
            e.ForeignKeys[f][k] = keys[k];
    }
}

void ModelReader::readArches(list &level)
{
    // The elements by kind and ID, the first slot of each as FindElement
    // finds it, so that an arch end is not a scan of every slot.
    struct Elements
    {
        std::vector<body *> found;
        TextIndex index;
        auto ids() const
        {
            return [this](int i) { return QStringView(found[size_t(i)]->ID); };
        }
    };
    std::array<Elements, 3> byKind;
    for (ElementSlot &slot : level.ElementSlots) {
        if (!slot.Used)
            continue;
        Elements &elements = byKind[size_t(slot.Element->Kind)];
        const int next = int(elements.found.size());
        if (elements.index.insert(slot.Element->ID, next, elements.ids()) == next)
            elements.found.push_back(slot.Element.get());
    }
    const auto find = [&](const QString &storedId) -> body * {
        const DecodedIDView wanted = DecodeStoredIDView(storedId);
        const Elements &elements = byKind[size_t(wanted.Kind)];
        const int at = elements.index.find(wanted.ID, elements.ids());
        return at < 0 ? nullptr : elements.found[size_t(at)];
    };
    int a = 0;
    for (ElementSlot &slot : level.ElementSlots) {
        if (!slot.Used || slot.Element->Kind != Object)
            continue;
        m_rows.archesOf(slot.Element->ID, m_arches);
        for (const ArchRow &row : m_arches) {
            body *first = find(row.FirstObj_ID);
            body *second = find(row.SecondObj_ID);
            // An end that names nothing on this level cannot be drawn; an
            // arch between two objects is none the editor draws (and would
            // be made once from each end).
            if (!first || !second || !ArchJoins(first->Kind, second->Kind))
                continue;
            if (a >= MaxArches)
                overCapacity(QStringLiteral("%1 holds more than %2 arches.").arg(levelName(level)).arg(MaxArches));
            m_rows.kept(row);
            Arch &arch = level.ArchSlots[a++];
            arch.FirstShiftX = row.FirstShiftX;
            arch.FirstShiftY = row.FirstShiftY;
            arch.SecondShiftX = row.SecondShiftX;
            arch.SecondShiftY = row.SecondShiftY;
            arch.Used = 1;
            arch.First = first;
            arch.Second = second;
        }
    }
}

body *FindElement(list &level, const QString &storedId)
{
    const DecodedID wanted = DecodeStoredID(storedId);
    for (ElementSlot &slot : level.ElementSlots)
        if (slot.Used && slot.Element->Kind == wanted.Kind && slot.Element->ID == wanted.ID)
            return slot.Element.get();
    return nullptr;
}
