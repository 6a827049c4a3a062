#include "edit/levelnavigator.h"

#include "model/levelcaption.h"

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
        p->Child = NewLevel(m_context.diagram.CurrentLevel, p->ID);
        p->Decomposed = 1;
    }
    m_context.diagram.CurrentLevel = p->Child.get();
    m_context.drawLevel(Normal);
}

void LevelNavigator::upperLevel()
{
    QString caption = m_context.window.levelCaption();
    m_context.drawLevel(Erase);
    DiagramState &d = m_context.diagram;
    if (d.CurrentLevel != d.RootLevel.get()) {
        d.CurrentLevel = d.CurrentLevel->Parent;
        // An arch never joins two levels; at the root the level stays, and so
        // does the pick.
        m_context.pointer.ArchPending = 0;
    }
    // The caption holds the path of the level: its last part goes.
    const qsizetype dot = caption.lastIndexOf(QLatin1Char('.'));
    caption = dot >= 0 ? caption.left(dot) : RootLevelCaption();
    m_context.window.setLevelCaption(caption);
    m_context.drawLevel(Normal);
}
