/*
 * Converts between a level and its path, the slot numbers of the decomposed processes from the
 * root down, and finds the level a slot belongs to. The root has the empty path.
 */
#include "model/levelpath.h"

#include "model/model.h"

#include <algorithm>
#include <functional>

LevelPath PathOf(const list &level)
{
    LevelPath path;
    // Climbing collects the slots innermost first, hence the reversal below: 2 then 5 becomes the
    // path 5, 2.
    for (const list *l = &level; l->Parent; l = l->Parent) {
        const auto &siblings = l->Parent->ElementSlots;
        const auto owner = std::find_if(siblings.begin(), siblings.end(), [l](const ElementSlot &s) {
            return s.Used && s.Element->Decomposed && s.Element->Child.get() == l;
        });
        path.push_back(int(owner - siblings.begin()));
    }
    std::reverse(path.begin(), path.end());
    return path;
}

list *LevelAt(list &root, const LevelPath &path)
{
    list *level = &root;
    for (const int slot : path) {
        if (slot < 0 || slot >= MaxElements)
            return nullptr;
        ElementSlot &s = level->ElementSlots[slot];
        // A path can outlive its level, so each step down is checked and null returned where the
        // way ends.
        if (!s.Used || !s.Element->Decomposed || !s.Element->Child)
            return nullptr;
        level = s.Element->Child.get();
    }
    return level;
}

list *LevelHolding(list &root, const ElementSlot &slot)
{
    // std::less orders pointers into different arrays too.
    const std::less<const ElementSlot *> before;
    const ElementSlot *first = root.ElementSlots.data();
    // Comparing addresses finds a free slot as well as a used one, without going through the
    // array.
    if (!before(&slot, first) && before(&slot, first + MaxElements))
        return &root;
    for (ElementSlot &s : root.ElementSlots)
        if (s.Used && s.Element->Decomposed && s.Element->Child)
            if (list *found = LevelHolding(*s.Element->Child, slot))
                return found;
    return nullptr;
}
