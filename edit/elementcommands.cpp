#include "edit/elementcommands.h"

namespace {

QString levelFullText()
{
    return QStringLiteral("На этом уровне уже %1 элементов: новый элемент не помещается.").arg(MaxElements);
}

} // namespace

QString NewElementID(const list &level, int kind)
{
    int count = 0;
    for (const ElementSlot &slot : level.ElementSlots)
        if (slot.Used && slot.Element->Kind == kind)
            ++count;
    // Only the root has no parent; its elements carry the bare number.
    if (!level.Parent)
        return level.LevelID + QString::number(count);
    return level.LevelID + QLatin1Char('.') + QString::number(count);
}

body *ElementCommands::place(int x, int y, int length, int width, int kind)
{
    list &level = m_context.level();
    const auto i = FirstFreeSlot(level);
    if (!i) {
        // A full level stays as it is, selection included.
        m_context.window.tellUser(levelFullText());
        return nullptr;
    }
    DeselectAll(level);
    ElementSlot &slot = level.ElementSlots[*i];
    slot.Element = std::make_unique<body>();
    slot.Used = 1;
    body &e = *slot.Element;
    SetupElement(e, x, y, length, width, kind);
    e.Selected = 1;
    return &e;
}

void ElementCommands::newProcess()
{
    body *e = place(100, 100, 150, 80, Process);
    if (!e)
        return;
    e->ID = NewElementID(m_context.level(), Process);
    m_context.drawLevel(Normal);
}

void ElementCommands::newObject()
{
    body *e = place(200, 100, 120, 80, Object);
    if (!e)
        return;
    e->ID = NewElementID(m_context.level(), Object);
    m_context.drawLevel(Normal);
}

void ElementCommands::newSwitch(int switchNum)
{
    body *e = place(300, 100, 50, 100, Switch);
    if (!e)
        return;
    e->SwitchNum = switchNum;
    m_context.drawLevel(Normal);
}

void ElementCommands::nameProcess(const QString &person, const QString &action)
{
    body *e = m_context.selectedElement();
    if (!e)
        return;
    m_context.drawLevel(Erase);
    e->UpperName = person;
    e->LowerName = action;
    m_context.drawLevel(Normal);
}

void ElementCommands::nameObject(const QString &name)
{
    body *e = m_context.selectedElement();
    if (!e)
        return;
    m_context.drawLevel(Erase);
    e->UpperName = name;
    m_context.drawLevel(Normal);
}

void ElementCommands::deleteProcess()
{
    const body *e = m_context.selectedElement();
    // A decomposed process owns its child level, which must keep its owner.
    if (e && e->Decomposed)
        return;
    deleteSelected();
}

void ElementCommands::deleteObject()
{
    deleteSelected();
}

void ElementCommands::deleteSwitch()
{
    deleteSelected();
}

void ElementCommands::deleteSelected()
{
    const body *e = m_context.selectedElement();
    if (!e)
        return;
    m_context.drawLevel(Erase);
    for (Arch &a : m_context.level().ArchSlots)
        if (a.Used && (a.First == e || a.Second == e))
            a.Used = 0;
    ElementSlot &slot = *m_context.diagram.SelectedSlot;
    forgetTable(slot);
    slot.Used = 0;
    slot.Element.reset();
    m_context.drawLevel(Normal);
}

void ElementCommands::forgetTable(const ElementSlot &slot)
{
    // The slot may later hold another element; the table list must not
    // lead to it.
    DiagramState &d = m_context.diagram;
    int kept = 0;
    for (int j = 0; j < d.TableCount; ++j)
        if (d.TableSlots[j] != &slot)
            d.TableSlots[kept++] = d.TableSlots[j];
    for (int j = kept; j < d.TableCount; ++j)
        d.TableSlots[j] = nullptr;
    d.TableCount = kept;
}
