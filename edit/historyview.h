#pragma once

#include "draw/levelrepaint.h"
#include "edit/editcontext.h"
#include "history/modelhistory.h"

#include <optional>

// What an undo or a redo does on screen: the pointer lets go of the model
// as it was, the windows let go of elements that go, and the level the step
// changed is shown, painted afresh unless it was shown already.
class HistoryView : public RestoreObserver
{
public:
    explicit HistoryView(const EditContext &context) : m_context(context) {}

    void restoring() override;
    void removing(ElementSlot &slot) override;
    void restored(list &level, ElementSlot *selected) override;

private:
    EditContext m_context;
    // The level shown as the step began, to paint again only what changed
    // when the step stays on it.
    std::optional<LevelRepaint> m_repaint;
};
