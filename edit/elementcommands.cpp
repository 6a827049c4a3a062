#include "edit/elementcommands.h"

#include "history/modelhistory.h"
#include "model/levelpath.h"

#include <QStringList>

#include <algorithm>

namespace {

QString levelFullText()
{
    return QStringLiteral("На этом уровне уже %1 элементов: новый элемент не помещается.").arg(MaxElements);
}

} // namespace

// The number the next save gives it, unless an element of its kind on the
// level shows that number already (a deletion before it left its ID behind
// the save's numbering); then the number after the highest one shown, which
// no element of the kind has. Shown IDs never repeat within a kind.
QString NewElementID(const list &level, int slot)
{
    const ElementKind kind = level.ElementSlots[slot].Element->Kind;
    const int ordinal = Ordinal(level, slot);
    const QString id = ElementID(level.LevelID, ordinal);
    bool taken = false;
    int highest = 0;
    for (int i = 0; i < MaxElements; ++i) {
        const ElementSlot &s = level.ElementSlots[i];
        if (i == slot || !s.Used || s.Element->Kind != kind)
            continue;
        taken = taken || s.Element->ID == id;
        const QString &shown = s.Element->ID;
        highest = std::max(highest, QStringView(shown).sliced(shown.lastIndexOf(QLatin1Char('.')) + 1).toInt());
    }
    return taken ? ElementID(level.LevelID, highest + 1) : id;
}

void ElementCommands::create(ElementKind kind, int switchNum)
{
    // Every new element of a kind starts at the same place with the same size.
    struct Box
    {
        int x, y, length, width;
    };
    static constexpr Box process{100, 100, 150, 80}, object{200, 100, 120, 80}, switchBox{300, 100, 50, 100};
    const Box &box = kind == Process ? process : kind == Object ? object : switchBox;

    list &level = m_context.level();
    const auto i = FirstFreeSlot(level);
    if (!i) {
        // A full level stays as it is, selection included.
        m_context.window.tellUser(levelFullText());
        return;
    }
    m_context.change([&] {
        m_context.history.record(level, ChangeKind::Create, [&] {
            body &e = PlaceElement(level, *i, box.x, box.y, box.length, box.width, kind);
            if (kind == Switch)
                e.SwitchNum = switchNum; // a switch gets no ID
            else
                e.ID = NewElementID(level, *i);
        });
    });
    m_context.window.showCanvasRect(QRect(box.x, box.y, box.length, box.width));
}

void ElementCommands::newProcess()
{
    create(Process, 0);
}

void ElementCommands::newObject()
{
    create(Object, 0);
}

void ElementCommands::newSwitch(int switchNum)
{
    create(Switch, switchNum);
}

void ElementCommands::nameProcess(ElementSlot &slot, const QString &person, const QString &action)
{
    name(slot, [&](body &e) {
        e.UpperName = person;
        e.LowerName = action;
    });
}

void ElementCommands::nameObject(ElementSlot &slot, const QString &name)
{
    this->name(slot, [&](body &e) { e.UpperName = name; });
}

void ElementCommands::name(ElementSlot &slot, const std::function<void(body &)> &change)
{
    body *e = slot.Used ? slot.Element.get() : nullptr;
    // The dialog may have been opened for an element of another level.
    list *level = e ? LevelHolding(*m_context.diagram.RootLevel, slot) : nullptr;
    if (!level)
        return;
    m_context.change([&] { m_context.history.record(*level, ChangeKind::Name, [&] { change(*e); }); });
}

void ElementCommands::deleteProcess()
{
    const body *e = m_context.selectedElement();
    // A decomposed process owns its child level, which must keep its owner.
    if (e && e->Decomposed) {
        m_context.window.tellUser(
            QStringLiteral("Процесс %1 не удаляется: у него есть дочерняя диаграмма.").arg(e->ID));
        return;
    }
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

body *ElementCommands::takeShownPick()
{
    DiagramState &d = m_context.diagram;
    auto &shown = m_context.level().ElementSlots;
    ElementSlot *picked = nullptr;
    for (ElementSlot &slot : shown) {
        if (!slot.Used || !slot.Element->Selected)
            continue;
        // The menus' pick first, should more than one be marked.
        if (!picked || &slot == d.SelectedSlot)
            picked = &slot;
    }
    if (!picked)
        return nullptr;
    d.SelectedSlot = picked;
    return picked->Element.get();
}

void ElementCommands::deleteShownPick()
{
    if (SelectedSlots(m_context.level()).size() > 1)
        return deletePicked(ChangeKind::Delete);
    const body *e = takeShownPick();
    if (!e)
        return;
    switch (e->Kind) {
    case Process:
        return deleteProcess();
    case Object:
        return deleteObject();
    case Switch:
        return deleteSwitch();
    }
}

void ElementCommands::deleteSelected()
{
    if (m_context.selectedElement())
        removeElements({m_context.diagram.SelectedSlot}, ChangeKind::Delete);
}

void ElementCommands::deletePicked(ChangeKind kind)
{
    list &level = m_context.level();
    std::vector<ElementSlot *> going;
    QStringList kept;
    for (int i : SelectedSlots(level)) {
        ElementSlot &slot = level.ElementSlots[i];
        // A decomposed process owns its child level, which must keep its owner.
        if (slot.Element->Decomposed)
            kept << slot.Element->ID;
        else
            going.push_back(&slot);
    }
    removeElements(going, kind);
    if (kept.size() == 1)
        m_context.window.tellUser(
            QStringLiteral("Процесс %1 не удаляется: у него есть дочерняя диаграмма.").arg(kept.front()));
    else if (kept.size() > 1)
        m_context.window.tellUser(QStringLiteral("Процессы %1 не удаляются: у них есть дочерние диаграммы.")
                                      .arg(kept.join(QStringLiteral(", "))));
}

void ElementCommands::removeElements(const std::vector<ElementSlot *> &going, ChangeKind kind)
{
    if (going.empty())
        return;
    // The Delete key works while a button is held and while an arch start
    // is pending: the pointer lets go of the elements that go, and a drag
    // or shift does not go on outside the step just recorded.
    InteractionState &s = m_context.pointer;
    for (const ElementSlot *slot : going) {
        const body *e = slot->Element.get();
        if (s.ArchFirst == e) {
            s.ArchPending = 0;
            s.ArchFirst = nullptr;
        }
        if (s.ArchSecond == e)
            s.ArchSecond = nullptr;
    }
    s.Dragging = 0;
    s.ResizeCorner = 0;
    s.Panning = 0;
    s.GroupDragging = 0;
    m_context.change([&] {
        m_context.history.record(m_context.level(), kind, [&] {
            for (ElementSlot *slot : going) {
                const body *e = slot->Element.get();
                for (Arch &a : m_context.level().ArchSlots)
                    if (a.Used && (a.First == e || a.Second == e))
                        a.Used = 0;
                forgetTable(*slot);
                m_context.window.elementDeleted(*slot);
                slot->Used = 0;
                slot->Element.reset();
            }
        });
    });
}

void ElementCommands::deleteArch(int archSlot)
{
    list &level = m_context.level();
    if (archSlot < 0 || archSlot >= MaxArches || !level.ArchSlots[archSlot].Used)
        return;
    m_context.change(
        [&] { m_context.history.record(level, ChangeKind::ArchDelete, [&] { level.ArchSlots[archSlot].Used = 0; }); });
}

void ElementCommands::selectAll()
{
    list &level = m_context.level();
    m_context.select([&](int i) { return level.ElementSlots[i].Used != 0; });
    DiagramState &d = m_context.diagram;
    const std::vector<int> picked = SelectedSlots(level);
    const bool pickShown = d.SelectedSlot && d.SelectedSlot->Used && d.SelectedSlot->Element->Selected;
    if (!pickShown && !picked.empty())
        d.SelectedSlot = &level.ElementSlots[picked.front()];
}

void ElementCommands::endGroup()
{
    list &level = m_context.level();
    if (SelectedSlots(level).size() < 2)
        return;
    // The menus' pick stays picked, as after a plain press beside it.
    const ElementSlot *pick = m_context.diagram.SelectedSlot;
    m_context.select([&](int i) { return &level.ElementSlots[i] == pick; });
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
