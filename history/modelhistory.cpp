/*
 * Turns edits of the model into commands on a QUndoStack. begin() takes a snapshot of one level,
 * commit() compares it with the level as it has become and pushes a LevelStep when they differ;
 * giving a process its child level has a command of its own. Undo and redo both go through
 * restoreOn(), which finds the level and makes it current before the command alters it and reports
 * to the observer. Steps hold a level as a path of slots, not as a pointer, because undoing a
 * decomposition destroys the child level and redoing it builds a new one.
 */
#include "history/modelhistory.h"

#include "history/levelchange.h"
#include "model/state.h"

#include <QUndoCommand>

#include <optional>
#include <utility>

struct ModelHistory::Pending
{
    LevelPath path;
    ChangeKind kind;
    LevelSnapshot before;
};

namespace {

// Every element in the tree below level, deepest first.
template <typename Visit> void forEachElementBelow(list &level, Visit &&visit)
{
    for (ElementSlot &slot : level.ElementSlots) {
        if (!slot.Used)
            continue;
        if (slot.Element->Decomposed && slot.Element->Child)
            forEachElementBelow(*slot.Element->Child, visit);
        visit(slot);
    }
}

} // namespace

// A change to the elements and arches of one level.
class LevelStep : public QUndoCommand
{
public:
    LevelStep(ModelHistory &history, LevelPath path, LevelChange change, const QString &label)
        : QUndoCommand(label), m_history(history), m_path(std::move(path)), m_change(std::move(change))
    { }

    void undo() override { restore(LevelChange::Before); }
    void redo() override
    {
        // Pushed after the change was made: the first redo has nothing to do.
        if (!std::exchange(m_fresh, false))
            restore(LevelChange::After);
    }

private:
    void restore(LevelChange::Side side)
    {
        RestoreObserver &observer = *m_history.m_observer;
        list &level = m_history.restoreOn(m_path);
        m_change.apply(level, m_history.m_model, side, [&observer](ElementSlot &slot) { observer.removing(slot); });
        // Taken after apply(): undoing the creation of an element leaves its slot free, so nothing
        // is picked then.
        const int subject = m_change.subject();
        ElementSlot *selected = subject >= 0 ? &level.ElementSlots[subject] : nullptr;
        observer.restored(level, selected && selected->Used ? selected : nullptr);
    }

    ModelHistory &m_history;
    LevelPath m_path;
    LevelChange m_change;
    bool m_fresh = true;
};

// A process given its child level, which starts empty.
class DecompositionStep : public QUndoCommand
{
public:
    DecompositionStep(ModelHistory &history, LevelPath path, int slot, const body &process)
        : QUndoCommand(StepLabel(ChangeKind::Decompose, &process)), m_history(history), m_path(std::move(path)),
          m_slot(slot), m_childId(process.Child->LevelID)
    { }

    void undo() override
    {
        RestoreObserver &observer = *m_history.m_observer;
        // restoreOn() makes the parent level current and clears the selection, so neither points
        // into the child level when it is destroyed below.
        list &level = m_history.restoreOn(m_path);
        ElementSlot &slot = level.ElementSlots[m_slot];
        // Every later step on the child level was undone, so it is empty; should
        // anything be left, what works on it still lets go before it goes.
        forEachElementBelow(*slot.Element->Child, [&observer](ElementSlot &s) { observer.removing(s); });
        slot.Element->Child.reset();
        slot.Element->Decomposed = 0;
        observer.restored(level, &slot);
    }

    void redo() override
    {
        // push() calls redo() at once, while the child level is already there; building it again
        // would throw away the one in use.
        if (std::exchange(m_fresh, false))
            return;
        list &level = m_history.restoreOn(m_path);
        body &process = *level.ElementSlots[m_slot].Element;
        process.Child = NewLevel(&level, m_childId);
        process.Decomposed = 1;
        // As the command does: the new level is shown.
        m_history.m_observer->restored(*process.Child, nullptr);
    }

private:
    ModelHistory &m_history;
    LevelPath m_path;
    int m_slot;
    // Copied from the child level, which undo() destroys, so that redo() can give the new level
    // the same ID.
    QString m_childId;
    bool m_fresh = true;
};

namespace {

class NoObserver final : public RestoreObserver
{
public:
    void restoring() override { }
    void removing(ElementSlot &) override { }
    void restored(list &, ElementSlot *) override { }
};

// Stands in until setObserver() is called, so m_observer is never null and the steps call it
// unchecked.
NoObserver noObserver;

} // namespace

ModelHistory::ModelHistory(DiagramState &model) : m_model(model), m_observer(&noObserver)
{
    connect(&m_stack, &QUndoStack::indexChanged, this, &ModelHistory::changed);
    connect(&m_stack, &QUndoStack::cleanChanged, this, &ModelHistory::changed);
}

// Defined here because destroying m_pending needs the complete Pending, which the header only
// declares.
ModelHistory::~ModelHistory() = default;

list &ModelHistory::restoreOn(const LevelPath &path)
{
    // Comes before the lookup and the changes, so a drag or pick ends while what it points at
    // still exists.
    m_observer->restoring();
    list *level = LevelAt(*m_model.RootLevel, path);
    // Every later step that made a level on the way was undone first.
    Q_ASSERT(level);
    m_model.CurrentLevel = level;
    m_model.SelectedSlot = nullptr;
    return *level;
}

void ModelHistory::begin(list &level, ChangeKind kind)
{
    // An open step must be compared before the new snapshot is taken, or the changes of both would
    // run together.
    commit();
    m_pending.reset(new Pending{PathOf(level), kind, LevelSnapshot(level, m_model)});
    // An open step already makes canUndo() true, so the menu has to hear of it before commit().
    emit changed();
}

void ModelHistory::commit()
{
    // Moved out first, so that slots connected to changed() find no step open, and a commit()
    // called from one of them does nothing.
    const std::unique_ptr<Pending> pending = std::move(m_pending);
    if (!pending)
        return;
    list *level = LevelAt(*m_model.RootLevel, pending->path);
    std::optional<LevelChange> change;
    if (level)
        change.emplace(pending->before, *level, m_model);
    // A level that can no longer be reached by its path leaves change empty, and the step is
    // dropped like one that changed nothing.
    if (!change || change->empty()) {
        emit changed(); // nothing to undo after all
        return;
    }
    const body *first = change->subjectElement(*level);
    const body *second = nullptr;
    // An arch step is named by its two ends, not by an element it changed. An end slot of -1 gives
    // a null element.
    const bool arch = pending->kind == ChangeKind::Arch || pending->kind == ChangeKind::ArchDelete;
    if (const auto ends = change->archEnds(); ends && arch) {
        auto at = [level](int slot) { return slot >= 0 ? level->ElementSlots[slot].Element.get() : nullptr; };
        first = at(ends->first);
        second = at(ends->second);
    }
    // Only elements count: deleting one element together with its arches keeps the label with its
    // name, while moving three gives "перемещение 3 элементов". A shift has one fixed label
    // however many elements it moves.
    const bool group = !arch && pending->kind != ChangeKind::Shift && change->elementCount() > 1;
    const QString label = group ? GroupStepLabel(pending->kind, change->elementCount())
                                : StepLabel(pending->kind, pending->kind == ChangeKind::Shift ? nullptr : first, second);
    // The stack takes ownership and deletes the steps that were undone but not redone, as they no
    // longer fit the model.
    m_stack.push(new LevelStep(*this, std::move(pending->path), std::move(*change), label));
}

void ModelHistory::recordDecomposition(list &level, int slot)
{
    // Puts a step still open below this one, so that undo takes them back in the order they were
    // made.
    commit();
    m_stack.push(new DecompositionStep(*this, PathOf(level), slot, *level.ElementSlots[slot].Element));
}

void ModelHistory::undo()
{
    // With a drag in progress this records the drag, and the undo below takes back just that.
    commit();
    if (m_stack.canUndo())
        m_stack.undo();
}

void ModelHistory::redo()
{
    // If the open step did change something, recording it discards the steps ahead, and there is
    // nothing left to redo.
    commit();
    if (m_stack.canRedo())
        m_stack.redo();
}

void ModelHistory::reset()
{
    // Dropped, not committed: its snapshot describes the model that was replaced.
    m_pending.reset();
    m_stack.clear();
    // clear() leaves an empty stack as it was, unclean after forget().
    m_stack.setClean();
    emit changed();
}

void ModelHistory::forget()
{
    m_pending.reset();
    m_stack.clear();
    // Leaves the stack with no clean state at all, so even when empty it counts as modified until
    // markSaved() or reset() sets one.
    m_stack.resetClean();
    emit changed();
}

void ModelHistory::markSaved()
{
    // The clean mark belongs to a position in the stack, so an open step must be in it before the
    // mark is set.
    commit();
    m_stack.setClean();
}

bool ModelHistory::modified() const
{
    return !m_stack.isClean();
}

bool ModelHistory::canUndo() const
{
    // May be true for an open step that has changed nothing, which is why undo() asks the stack
    // again after its commit().
    return m_pending || m_stack.canUndo();
}
