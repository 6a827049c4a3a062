/*
 * Looks each path up in the model as it is now, so one kept from before an edit is checked before
 * the navigator moves.
 */
#include "app/modeljump.h"

#include "widgets/canvasview.h"

ModelJump::ModelJump(const EditContext &context, platform::CanvasView &view)
    : m_context(context), m_navigator(context), m_view(view)
{
}

bool ModelJump::toLevel(const LevelPath &path)
{
    list *level = LevelAt(*m_context.diagram.RootLevel, path);
    if (!level)
        return false;
    m_navigator.showLevel(*level);
    return true;
}

bool ModelJump::toElement(const LevelPath &path, int slot, Scroll scroll)
{
    list *level = LevelAt(*m_context.diagram.RootLevel, path);
    // The slot must be in range before it indexes ElementSlots, and in use before its Element is
    // read.
    if (!level || slot < 0 || slot >= MaxElements || !level->ElementSlots[slot].Used)
        return false;
    m_navigator.pickElement(*level, slot);
    const body &e = *level->ElementSlots[slot].Element;
    // Length runs along x and Width along y.
    const QRect box(e.X, e.Y, e.Length, e.Width);
    if (scroll == Scroll::ToMiddle)
        m_view.scrollToMiddle(box);
    else
        m_view.scrollIntoView(box);
    return true;
}
