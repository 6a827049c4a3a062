#pragma once

#include "edit/editcontext.h"
#include "edit/levelnavigator.h"
#include "model/levelpath.h"

namespace platform {
class CanvasView;
}

// Takes the main window to a place in the model that the outline or the
// find list names by path: a level under its caption, or an element picked
// on its level and scrolled into the view.
class ModelJump
{
public:
    ModelJump(const EditContext &context, platform::CanvasView &view);

    enum class Scroll { IntoView, ToMiddle };

    // Each returns false, changing nothing, when the path or the slot no
    // longer leads to a level or an element.
    bool toLevel(const LevelPath &path);
    bool toElement(const LevelPath &path, int slot, Scroll scroll);

    // The level shown, for marking it.
    const list *shownLevel() const { return m_context.diagram.CurrentLevel; }
    const list *root() const { return m_context.diagram.RootLevel.get(); }
    ModelHistory &history() const { return m_context.history; }

private:
    EditContext m_context;
    LevelNavigator m_navigator;
    platform::CanvasView &m_view;
};
