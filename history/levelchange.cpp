/*
 * Finds what an edit changed on one level and can put either side of it back. LevelSnapshot copies
 * the elements, arches and table list before the edit; LevelChange compares that copy with the
 * level afterwards and keeps only the differences; apply then writes the Before or the After side
 * into the level and the model. Arch ends are held as slot numbers, not pointers, because apply
 * makes elements anew at other addresses. Since only differences are kept, apply needs the level
 * to stand as the opposite side left it.
 */
#include "history/levelchange.h"

#include "model/state.h"

#include <algorithm>

namespace {

// The slot of each element of a level, to turn arch ends into slots.
class SlotFinder
{
public:
    explicit SlotFinder(const list &level)
    {
        for (int i = 0; i < MaxElements; ++i)
            if (level.ElementSlots[i].Used)
                m_slots.emplace_back(level.ElementSlots[i].Element.get(), i);
        // Sorted by address, so that each arch end is found by a binary search.
        std::sort(m_slots.begin(), m_slots.end());
    }
    int operator()(const body *e) const
    {
        // The search key pairs the address with -1, below any slot number, so it lands exactly on
        // the entry of e: (e, -1) sorts just before (e, 5). An address not on the level gives -1,
        // which apply turns back into a null end.
        const auto it = std::lower_bound(m_slots.begin(), m_slots.end(), std::pair<const body *, int>(e, -1));
        return it != m_slots.end() && it->first == e ? it->second : -1;
    }

private:
    std::vector<std::pair<const body *, int>> m_slots;
};

std::array<ArchState, MaxArches> archesOf(const list &level)
{
    const SlotFinder slotOf(level);
    // Unused arches keep the empty state, so whatever their slots still hold does not count as a
    // change.
    std::array<ArchState, MaxArches> arches{};
    for (int i = 0; i < MaxArches; ++i) {
        const Arch &a = level.ArchSlots[i];
        if (a.Used)
            arches[i] = {1, slotOf(a.First), slotOf(a.Second), a.FirstShiftX, a.FirstShiftY, a.SecondShiftX,
                a.SecondShiftY};
    }
    return arches;
}

// Whatever works on an element of a tree that goes lets go first, deepest
// first.
void removeBelow(list &level, const std::function<void(ElementSlot &)> &removing)
{
    for (ElementSlot &slot : level.ElementSlots) {
        if (!slot.Used)
            continue;
        if (slot.Element->Child)
            removeBelow(*slot.Element->Child, removing);
        removing(slot);
    }
}

std::vector<ElementSlot *> tablesOf(const DiagramState &model)
{
    return {model.TableSlots.begin(), model.TableSlots.begin() + model.TableCount};
}

} // namespace

LevelSnapshot::LevelSnapshot(const list &level, const DiagramState &model)
    : m_arches(archesOf(level)), m_tables(tablesOf(model))
{
    // An unused slot leaves its entry null, which is how LevelChange knows that nothing stood
    // there.
    for (int i = 0; i < MaxElements; ++i)
        if (level.ElementSlots[i].Used)
            m_elements[i] = CopyElement(*level.ElementSlots[i].Element);
}

LevelChange::LevelChange(const LevelSnapshot &before, const list &level, const DiagramState &model)
{
    for (int i = 0; i < MaxElements; ++i) {
        const body *was = before.m_elements[i].get();
        const ElementSlot &slot = level.ElementSlots[i];
        const body *is = slot.Used ? slot.Element.get() : nullptr;
        if (was && is) {
            // Only the ElementCore part of the two is compared and stored.
            const ElementCore &a = *was, &b = *is;
            if (!(a == b))
                m_moved.push_back({i, a, b});
        } else if (was) {
            // The side stored is the one on which the element exists. A deleted element is placed
            // on Before, so applying Before makes it again and applying After removes it.
            m_placed.push_back({i, CopyElement(*was), Before});
        } else if (is) {
            // A pasted process brings its child tree, which a redo makes again.
            m_placed.push_back({i, CopyTree(*is, nullptr), After});
        }
    }
    const std::array<ArchState, MaxArches> arches = archesOf(level);
    for (int i = 0; i < MaxArches; ++i)
        if (!(before.m_arches[i] == arches[i]))
            m_arches.push_back({i, before.m_arches[i], arches[i]});
    std::vector<ElementSlot *> tables = tablesOf(model);
    if (tables != before.m_tables)
        m_tables.emplace(before.m_tables, std::move(tables));
}

bool LevelChange::empty() const
{
    return m_moved.empty() && m_placed.empty() && m_arches.empty() && !m_tables;
}

void LevelChange::apply(
    list &level, DiagramState &model, Side side, const std::function<void(ElementSlot &)> &removing) const
{
    // Elements that go are reported while they are still in their slots, because whoever is told
    // may look at them; only then is the slot emptied.
    for (const Placed &p : m_placed) {
        ElementSlot &slot = level.ElementSlots[p.slot];
        if (p.side != side && slot.Used) {
            if (slot.Element->Child)
                removeBelow(*slot.Element->Child, removing);
            removing(slot);
            slot.Used = 0;
            slot.Element.reset();
        }
    }
    for (const Placed &p : m_placed) {
        ElementSlot &slot = level.ElementSlots[p.slot];
        if (p.side == side) {
            // A copy goes into the level and the change keeps its own, so the same step can be
            // undone and redone again and again.
            slot.Element = CopyTree(*p.element, &level);
            slot.Element->Selected = 0;
            slot.Used = 1;
        }
    }
    // Assigning the core leaves the element object where it is, so unchanged arches that point to
    // it stay valid.
    for (const Moved &m : m_moved)
        static_cast<ElementCore &>(*level.ElementSlots[m.slot].Element) = side == Before ? m.before : m.after;

    auto elementAt = [&level](int slot) { return slot >= 0 ? level.ElementSlots[slot].Element.get() : nullptr; };
    // Arches come after the elements, since their slot numbers must lead to the elements just
    // made.
    for (const ArchChange &c : m_arches) {
        const ArchState &s = side == Before ? c.before : c.after;
        Arch &a = level.ArchSlots[c.slot];
        a.Used = s.Used;
        a.First = elementAt(s.First);
        a.Second = elementAt(s.Second);
        a.FirstShiftX = s.FirstShiftX;
        a.FirstShiftY = s.FirstShiftY;
        a.SecondShiftX = s.SecondShiftX;
        a.SecondShiftY = s.SecondShiftY;
    }

    if (m_tables) {
        const std::vector<ElementSlot *> &tables = side == Before ? m_tables->first : m_tables->second;
        // Cleared first so that a shorter list leaves no old pointers behind: going from 5 tables
        // to 4, the fifth entry becomes null.
        model.TableSlots.fill(nullptr);
        std::copy(tables.begin(), tables.end(), model.TableSlots.begin());
        model.TableCount = int(tables.size());
    }
}

int LevelChange::subject() const
{
    // Gives a slot only when exactly one element changed; none or several give -1.
    if (m_moved.size() + m_placed.size() != 1)
        return -1;
    return m_moved.empty() ? m_placed.front().slot : m_moved.front().slot;
}

const body *LevelChange::subjectElement(const list &level) const
{
    if (subject() < 0)
        return nullptr;
    // A placed element may be absent from the level on the side now shown, so the stored copy
    // answers for it.
    if (!m_placed.empty())
        return m_placed.front().element.get();
    return level.ElementSlots[m_moved.front().slot].Element.get();
}

std::optional<std::pair<int, int>> LevelChange::archEnds() const
{
    if (m_arches.size() != 1)
        return std::nullopt;
    // A deleted arch is unused on the after side, so its ends are taken from before.
    const ArchState &s = m_arches.front().after.Used ? m_arches.front().after : m_arches.front().before;
    return std::pair(s.First, s.Second);
}
