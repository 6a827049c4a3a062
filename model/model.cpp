/*
 * Creates, copies and numbers the parts of the level tree. CopyTree rebuilds a subtree from the
 * top down with CopyElement and NewLevel, then redirects the arches to the copied elements.
 * SetHolder afterwards changes the parent of the top child level alone, since deeper levels
 * already point to parents within the copy. IDs come from KindOrdinals and ElementID together.
 */
#include "model/model.h"

// Defined here because deleting Child needs the full type of list, which the header gives only
// after body.
body::~body() = default;

std::unique_ptr<body> CopyElement(const body &e)
{
    auto copy = std::make_unique<body>();
    // Copies the whole base at once, so a field added to ElementFields needs no line here; one
    // added to body does.
    static_cast<ElementFields &>(*copy) = e;
    copy->Selected = e.Selected;
    copy->SlotIndex = e.SlotIndex;
    copy->TableMade = e.TableMade;
    copy->FieldCount = e.FieldCount;
    copy->TableName = e.TableName;
    copy->FieldNames = e.FieldNames;
    copy->FieldTypes = e.FieldTypes;
    copy->ForeignKeys = e.ForeignKeys;
    copy->ForeignKeyCounts = e.ForeignKeyCounts;
    return copy;
}

std::unique_ptr<list> NewLevel(list *parent, const QString &levelId)
{
    auto level = std::make_unique<list>();
    level->Parent = parent;
    level->LevelID = levelId;
    return level;
}

std::unique_ptr<body> CopyTree(const body &element, list *holder)
{
    std::unique_ptr<body> copy = CopyElement(element);
    if (!element.Decomposed || !element.Child)
        return copy;
    const list &from = *element.Child;
    // The parent is the level the element lies on, not the element itself.
    copy->Child = NewLevel(holder, from.LevelID);
    copy->Decomposed = 1;
    list &to = *copy->Child;
    for (int i = 0; i < MaxElements; ++i) {
        if (!from.ElementSlots[i].Used)
            continue;
        // The new level is already owned by copy and stays at its address, so deeper levels can
        // keep a pointer to it.
        to.ElementSlots[i].Element = CopyTree(*from.ElementSlots[i].Element, &to);
        to.ElementSlots[i].Used = 1;
    }
    // Arch ends move to the copies in the same slots.
    auto copyOf = [&](const body *end) -> body * {
        // Both levels use the same slot numbers, so the index where the original is found also
        // finds its copy.
        for (int i = 0; i < MaxElements; ++i)
            if (from.ElementSlots[i].Used && from.ElementSlots[i].Element.get() == end)
                return to.ElementSlots[i].Element.get();
        return nullptr;
    };
    for (int i = 0; i < MaxArches; ++i) {
        const Arch &a = from.ArchSlots[i];
        if (!a.Used)
            continue;
        Arch &b = to.ArchSlots[i];
        // Brings the shifts and Used along; the ends still point into the original until the next
        // two lines replace them.
        b = a;
        b.First = copyOf(a.First);
        b.Second = copyOf(a.Second);
        // An arch with an end outside this level's used slots is dropped and its slot left free.
        if (!b.First || !b.Second)
            b = Arch{};
    }
    return copy;
}

void SetHolder(body &element, list *holder)
{
    if (element.Child)
        element.Child->Parent = holder;
}

std::optional<int> FirstFreeSlot(const list &level)
{
    for (int i = 0; i < MaxElements; ++i)
        if (!level.ElementSlots[i].Used)
            return i;
    return std::nullopt;
}

std::optional<int> FirstFreeArch(const list &level)
{
    for (int i = 0; i < MaxArches; ++i)
        if (!level.ArchSlots[i].Used)
            return i;
    return std::nullopt;
}

void DeselectAll(list &level)
{
    for (ElementSlot &slot : level.ElementSlots)
        if (slot.Used)
            slot.Element->Selected = 0;
}

void SetupElement(body &element, int X, int Y, int Length, int Width, ElementKind Kind)
{
    element.X = X;
    element.Y = Y;
    element.Length = Length;
    element.Width = Width;
    element.Kind = Kind;
    element.Selected = 0;
}

body &PlaceElement(list &level, int slot, int X, int Y, int Length, int Width, ElementKind Kind)
{
    // Done before the new element exists, so that it ends up as the level's only selected one.
    DeselectAll(level);
    ElementSlot &s = level.ElementSlots[slot];
    s.Element = std::make_unique<body>();
    s.Used = 1;
    body &e = *s.Element;
    SetupElement(e, X, Y, Length, Width, Kind);
    e.Selected = 1;
    return e;
}

std::array<int, MaxElements> KindOrdinals(const list &level)
{
    std::array<int, MaxElements> ordinals{};
    // Indexed by the kind's own value. Slots holding object, process, object get the ordinals 1,
    // 1, 2.
    std::array<int, 3> counters{};
    for (int i = 0; i < MaxElements; ++i) {
        const ElementSlot &slot = level.ElementSlots[i];
        if (slot.Used)
            ordinals[i] = ++counters[slot.Element->Kind];
    }
    return ordinals;
}

int Ordinal(const list &level, int slot)
{
    return KindOrdinals(level)[slot];
}

QString KindName(ElementKind kind)
{
    // The order must follow the values of ElementKind, which index it.
    static const QString names[]
        = {QStringLiteral("объект"), QStringLiteral("процесс"), QStringLiteral("переключатель")};
    return names[kind];
}

QString ElementID(const QString &levelId, int ordinal)
{
    // Without this the root's elements would get a leading dot. Level "2.1" with ordinal 3 gives
    // "2.1.3".
    if (levelId.isEmpty())
        return QString::number(ordinal);
    return levelId + QLatin1Char('.') + QString::number(ordinal);
}
