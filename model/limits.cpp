/*
 * Measures a model against the limits of the stored form. StoredPath climbs the Parent links to
 * name a level, while TooDeep goes down the tree and builds each ID from its parent's; both number
 * elements with KindOrdinals, so they count as a save does. The model is only read here.
 */
#include "model/limits.h"

#include "model/model.h"

#include <algorithm>
#include <cstdlib>

bool ArchJoins(ElementKind first, ElementKind second)
{
    // True when exactly one end is an object: object with switch joins, while object with object
    // and process with switch do not.
    return (first == Object) != (second == Object);
}

bool AlternativesFit(int switchNum)
{
    // In 64 bits: the least int has no positive counterpart.
    return std::llabs(qint64(switchNum)) <= MaxSwitchAlternatives;
}

int DrawnAlternatives(int switchNum)
{
    return int(std::min<qint64>(std::llabs(qint64(switchNum)), MaxSwitchAlternatives));
}

void TreeCount::add(const list &level)
{
    for (const Arch &a : level.ArchSlots)
        arches += a.Used ? 1 : 0;
    for (const ElementSlot &slot : level.ElementSlots)
        if (slot.Used)
            add(*slot.Element);
}

void TreeCount::add(const body &element)
{
    ++elements;
    if (element.Decomposed && element.Child)
        add(*element.Child);
}

QString StoredPath(const list &level)
{
    if (!level.Parent)
        return QString();
    const list &parent = *level.Parent;
    for (int i = 0; i < MaxElements; ++i) {
        const ElementSlot &slot = parent.ElementSlots[i];
        if (slot.Used && slot.Element->Child.get() == &level)
            return ElementID(StoredPath(parent), Ordinal(parent, i));
    }
    // Reached when no used slot of the parent owns this level, so there is no ordinal to build a
    // path from.
    return level.LevelID;
}

qsizetype StoredIDLength(ElementKind kind, const QString &id)
{
    return id.size() + (kind == Object ? 0 : 1);
}

const body *TooDeep(const body &element, const QString &id)
{
    // A process with a 49-character ID takes 50 with its letter and fits; at 50 characters it
    // takes 51 and is the one returned.
    if (StoredIDLength(element.Kind, id) > StoredIDWidth)
        return &element;
    if (!element.Decomposed || !element.Child)
        return nullptr;
    const list &child = *element.Child;
    // Counted once for the level; calling Ordinal in the loop would count every slot again for
    // each element.
    const std::array<int, MaxElements> ordinals = KindOrdinals(child);
    for (int i = 0; i < MaxElements; ++i)
        if (child.ElementSlots[i].Used)
            if (const body *found = TooDeep(*child.ElementSlots[i].Element, ElementID(id, ordinals[i])))
                return found;
    return nullptr;
}
