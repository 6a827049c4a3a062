/*
 * Carries one undo or redo step onto the screen in three calls. Restoring opens a repaint of the
 * level shown, removing drops that repaint if its level goes with the deleted process, and
 * restored finishes it or paints the step's other level whole.
 */
#include "edit/historyview.h"

#include "model/levelcaption.h"

void HistoryView::restoring()
{
    m_repaint.emplace(m_context.beginChange());
    m_context.pointer.letGo();
}

void HistoryView::removing(ElementSlot &slot)
{
    // The level shown goes with its process: a new level may take its place.
    if (m_repaint && slot.Used && slot.Element->Child.get() == &m_repaint->level())
        m_repaint.reset();
    m_context.window.elementDeleted(slot);
}

void HistoryView::restored(list &level, ElementSlot *selected)
{
    DeselectAll(level);
    if (selected)
        selected->Element->Selected = 1;
    m_context.diagram.CurrentLevel = &level;
    m_context.diagram.SelectedSlot = selected;
    m_context.window.setLevelCaption(LevelCaption(level));
    if (m_repaint && &m_repaint->level() == &level)
        m_repaint->finish();
    else
        m_context.repaintLevel();
    m_repaint.reset();
}
