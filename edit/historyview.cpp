#include "edit/historyview.h"

#include "model/levelcaption.h"

void HistoryView::restoring()
{
    m_context.pointer.letGo();
}

void HistoryView::removing(ElementSlot &slot)
{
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
    m_context.repaintLevel();
}
