#pragma once

#include "model/model.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct DiagramState;

// What a step may change of an element that is there before and after it:
// its fields. Its table design, selection and child level are never changed
// in place by a step, so a restore leaves them as they are (a design the
// designer is working on stays).
using ElementCore = ElementFields;

// An arch slot with its ends as element slots of its level. Arches that are
// not in use are all alike, whatever their slots still hold.
struct ArchState
{
    int Used = 0;
    int First = -1;
    int Second = -1;
    int FirstShiftX = 0;
    int FirstShiftY = 0;
    int SecondShiftX = 0;
    int SecondShiftY = 0;

    bool operator==(const ArchState &) const = default;
};

// A level, and the list of designed tables, as they were when a step began.
class LevelSnapshot
{
public:
    LevelSnapshot(const list &level, const DiagramState &model);

private:
    friend class LevelChange;
    std::array<std::unique_ptr<body>, MaxElements> m_elements; // copies; null for a free slot
    std::array<ArchState, MaxArches> m_arches;
    std::vector<ElementSlot *> m_tables;
};

// What one step changed on one level, kept both ways: only the slots that
// changed, arch ends as slot numbers.
class LevelChange
{
public:
    enum Side { Before, After };

    LevelChange(const LevelSnapshot &before, const list &level, const DiagramState &model);

    bool empty() const;
    // Makes level (and the list of designed tables) as it was on side.
    // removing is told of each element just before it goes.
    void apply(list &level, DiagramState &model, Side side, const std::function<void(ElementSlot &)> &removing) const;
    // The slot of the one element the step changed; -1 when it changed no
    // element or several.
    int subject() const;
    // The element of subject() as the step left it, or as it was when the
    // step removed it; null when there is no subject. level is the level
    // as the step left it.
    const body *subjectElement(const list &level) const;
    // How many elements the step made, removed or changed.
    int elementCount() const { return int(m_moved.size() + m_placed.size()); }
    // The slots of the ends of the one arch the step made or changed.
    std::optional<std::pair<int, int>> archEnds() const;

private:
    // An element that stays, before and after.
    struct Moved
    {
        int slot;
        ElementCore before;
        ElementCore after;
    };
    // An element that is there on one side only.
    struct Placed
    {
        int slot;
        std::unique_ptr<const body> element;
        Side side;
    };
    struct ArchChange
    {
        int slot;
        ArchState before;
        ArchState after;
    };

    std::vector<Moved> m_moved;
    std::vector<Placed> m_placed;
    std::vector<ArchChange> m_arches;
    // The designed tables before and after, when the step changed them (a
    // delete of an object with a table). Their slots belong to levels that
    // were there before the history began: making a table ends the history.
    std::optional<std::pair<std::vector<ElementSlot *>, std::vector<ElementSlot *>>> m_tables;
};
