#include "edit/levelnavigator.h"

#include "history/modelhistory.h"
#include "model/levelcaption.h"
#include "model/levelpath.h"

void LevelNavigator::decompose()
{
    body *p = m_context.selectedElement();
    if (!p)
        return;
    m_context.window.setLevelCaption(ChildLevelCaption(*p));
    // An arch never joins two levels, so a pick does not survive the change.
    m_context.pointer.ArchPending = 0;
    m_context.drawLevel(Erase);
    if (!p->Decomposed) {
        ElementSlot &slot = *m_context.diagram.SelectedSlot;
        list &level = *LevelHolding(*m_context.diagram.RootLevel, slot);
        p->Child = NewLevel(&level, p->ID);
        p->Decomposed = 1;
        m_context.history.recordDecomposition(level, int(&slot - level.ElementSlots.data()));
    }
    m_context.diagram.CurrentLevel = p->Child.get();
    m_context.drawLevel(Normal);
}

void LevelNavigator::upperLevel()
{
    m_context.drawLevel(Erase);
    DiagramState &d = m_context.diagram;
    if (d.CurrentLevel != d.RootLevel.get()) {
        d.CurrentLevel = d.CurrentLevel->Parent;
        // An arch never joins two levels; at the root the level stays, and so
        // does the pick.
        m_context.pointer.ArchPending = 0;
    }
    m_context.window.setLevelCaption(LevelCaption(*d.CurrentLevel));
    m_context.drawLevel(Normal);
}

void LevelNavigator::showLevel(list &level)
{
    // A drag or a pick belongs to the level it began on.
    m_context.history.commit();
    m_context.pointer.letGo();
    m_context.diagram.CurrentLevel = &level;
    m_context.window.setLevelCaption(LevelCaption(level));
    m_context.repaintLevel();
}

void LevelNavigator::pickElement(list &level, int slot)
{
    ElementSlot &picked = level.ElementSlots[slot];
    if (!picked.Used)
        return;
    DeselectAll(level);
    picked.Element->Selected = 1;
    m_context.diagram.SelectedSlot = &picked;
    showLevel(level);
}
