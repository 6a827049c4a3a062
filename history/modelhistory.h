#pragma once

#include "history/steplabel.h"
#include "model/levelpath.h"

#include <QUndoStack>

#include <memory>

struct DiagramState;
struct ElementSlot;
struct list;

// What an undo or a redo means beyond the model: the windows end what they
// were doing with it and show the level the step changed.
class RestoreObserver
{
public:
    virtual ~RestoreObserver() = default;
    // A step is about to be undone or redone: a pick, drag or resize in
    // progress ends, since it points into the model as it was.
    virtual void restoring() = 0;
    // The element of slot is about to go: whatever works on it lets go.
    virtual void removing(ElementSlot &slot) = 0;
    // The model is restored: level is to be shown, freshly painted, with the
    // element of selected picked (none when null).
    virtual void restored(list &level, ElementSlot *selected) = 0;
};

// The undo history of the model: every change a user makes is recorded as
// one step here, and the modified state follows it. A step keeps only the
// slots of the one level it changed.
class ModelHistory : public QObject
{
    Q_OBJECT
public:
    explicit ModelHistory(DiagramState &model);
    ~ModelHistory() override;
    ModelHistory(const ModelHistory &) = delete;
    ModelHistory &operator=(const ModelHistory &) = delete;

    // Who is told what a restore means beyond the model; until one is set,
    // nobody is.
    void setObserver(RestoreObserver &observer) { m_observer = &observer; }

    // A step on level begins: what changes on it until commit() is one step.
    // A step still open is committed first.
    void begin(list &level, ChangeKind kind);
    // The changes since begin() become one step; a step that changed
    // nothing is not recorded. Does nothing when no step is open.
    void commit();
    // begin(), the change, commit().
    template <typename Change> void record(list &level, ChangeKind kind, Change &&change)
    {
        begin(level, kind);
        change();
        commit();
    }
    // The process of slot on level has just been given its child level.
    void recordDecomposition(list &level, int slot);

    // Each commits a step still open first, then takes one step back or
    // forward when there is one.
    void undo();
    void redo();

    // The model was replaced by a stored one: the history ends, and the
    // model is as stored.
    void reset();
    // A change no step can take back was made (a table made in the
    // database): the history ends, and the model differs from the stored one
    // until the next save.
    void forget();
    // The model was saved as it is now.
    void markSaved();
    // Whether the model differs from what was last loaded or saved.
    bool modified() const;
    // Whether there is a step to undo: a recorded one, or one still open (a
    // drag in progress).
    bool canUndo() const;

    // For the menu and the window's marker: texts, states and signals.
    const QUndoStack &stack() const { return m_stack; }

signals:
    // A step was begun, recorded, undone or redone, or the history ended.
    void changed();

private:
    friend class LevelStep;
    friend class DecompositionStep;
    struct Pending;

    // What every undo and redo does first: whatever works on the model lets
    // go, and the step's level is shown with nothing picked.
    list &restoreOn(const LevelPath &path);

    DiagramState &m_model;
    RestoreObserver *m_observer;
    QUndoStack m_stack;
    std::unique_ptr<Pending> m_pending;
};
