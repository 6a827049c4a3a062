/*
 * Carries the picked elements of the shown level to the system clipboard and back. Copying writes
 * the clip in the program's own format and as plain text, while pasting reads only the former. A
 * paste checks format, content, free slots and the limits of the whole model in that order, and
 * touches the level only once they have passed. The placing is then one recorded step, in which
 * elements go in before the arches that point at them.
 */
#include "edit/clipboardcommands.h"

#include "draw/draw.h"
#include "edit/elementcommands.h"
#include "history/modelhistory.h"
#include "model/geometry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// A pasted tree follows the numbering of the place it lands on, as a save
// would number it; a pasted switch has no ID, as a new one has none.
void renumber(list &level, const QString &levelId)
{
    level.LevelID = levelId;
    const std::array<int, MaxElements> ordinals = KindOrdinals(level);
    for (int i = 0; i < MaxElements; ++i) {
        ElementSlot &slot = level.ElementSlots[i];
        if (!slot.Used)
            continue;
        body &e = *slot.Element;
        if (e.Kind == Switch)
            e.ID.clear();
        else
            e.ID = ElementID(levelId, ordinals[i]);
        // The child level's IDs build on the one just set, so a parent is numbered before its
        // children.
        if (e.Child)
            renumber(*e.Child, e.ID);
    }
}

int freeSlots(const list &level)
{
    int n = 0;
    for (const ElementSlot &slot : level.ElementSlots)
        n += slot.Used ? 0 : 1;
    return n;
}

int freeArches(const list &level)
{
    int n = 0;
    for (const Arch &a : level.ArchSlots)
        n += a.Used ? 0 : 1;
    return n;
}

QRect boxOf(const Clip &clip)
{
    // Uniting with a null QRect gives the other one, so the first element sets the box and the
    // canvas origin does not widen it.
    QRect box;
    for (const auto &e : clip.elements)
        box |= BoxOf(*e);
    return box;
}

} // namespace

void ClipboardCommands::copy()
{
    const list &level = m_context.level();
    const std::vector<int> picked = SelectedSlots(level);
    if (picked.empty())
        return;
    const Clip clip = ClipOf(level, picked);
    auto *data = new QMimeData;
    data->setData(ClipMimeType(), EncodeClip(clip));
    data->setText(ClipText(clip));
    // The clipboard takes ownership of data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

void ClipboardCommands::cut()
{
    if (SelectedSlots(m_context.level()).empty())
        return;
    // Copying comes first, while the elements are still on the level. A decomposed process is
    // copied too, yet deletePicked keeps it and tells the user.
    copy();
    m_elements.deletePicked(ChangeKind::Cut);
}

void ClipboardCommands::paste(std::optional<QPoint> at)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(ClipMimeType())) {
        m_context.window.tellUser(QStringLiteral("В буфере обмена нет элементов модели: вставлять нечего."));
        return;
    }
    std::optional<Clip> clip = DecodeClip(data->data(ClipMimeType()));
    if (!clip) {
        m_context.window.tellUser(
            QStringLiteral("В буфере обмена не элементы модели, а что-то другое под их форматом: ничего не вставлено."));
        return;
    }
    list &level = m_context.level();
    const int elements = int(clip->elements.size()), arches = int(clip->arches.size());
    if (elements > freeSlots(level) || arches > freeArches(level)) {
        m_context.window.tellUser(QStringLiteral("Вставка не помещается на этот уровень: нужно мест для %1 элементов "
                                                 "и %2 дуг, а свободно для %3 и %4 (на уровне их по %5).")
                                      .arg(elements)
                                      .arg(arches)
                                      .arg(freeSlots(level))
                                      .arg(freeArches(level))
                                      .arg(MaxElements));
        return;
    }
    if (const QString why = PasteRefusal(*clip, level, *m_context.diagram.RootLevel); !why.isEmpty()) {
        m_context.window.tellUser(why);
        return;
    }
    // With a target of (300, 200) and a clip box starting at (100, 150), every element moves by
    // (200, 50), so their layout is kept.
    const QPoint shift = at ? *at - boxOf(*clip).topLeft() : QPoint(20, 20);
    std::vector<int> taken;
    m_context.change([&] {
        // A drag or a pick of an arch end in progress lets go: the pick moves
        // to what was pasted.
        m_context.pointer.letGo();
        m_context.history.record(level, ChangeKind::Paste, [&] { taken = place(*clip, shift); });
    });
    m_context.window.showCanvasRect(BoxOf(level, taken));
}

std::vector<int> ClipboardCommands::place(Clip &clip, QPoint shift)
{
    list &level = m_context.level();
    DeselectAll(level);
    std::vector<int> taken;
    for (std::unique_ptr<body> &element : clip.elements) {
        // paste() has counted the free slots beforehand, so the optional is read without a test.
        const int i = *FirstFreeSlot(level);
        body &e = *element;
        // Summed in 64 bits, because an X of 2147483640 plus 20 would overflow an int.
        MoveTo(e, Saturated(qint64(e.X) + shift.x()), Saturated(qint64(e.Y) + shift.y()));
        e.Selected = 1;
        SetHolder(e, &level);
        level.ElementSlots[i].Element = std::move(element);
        level.ElementSlots[i].Used = 1;
        // The slot is filled by now, since NewElementID reads the kind through it. The reference e
        // stays valid after the move, which hands over the pointer and not the body.
        if (e.Kind == Switch)
            e.ID.clear();
        else
            e.ID = NewElementID(level, i);
        if (e.Child)
            renumber(*e.Child, e.ID);
        taken.push_back(i);
    }
    for (const ClipArch &c : clip.arches) {
        Arch &a = level.ArchSlots[*FirstFreeArch(level)];
        // Arch ends are places in the clip: if its elements landed in slots 2 and 5, an arch from
        // 0 to 1 joins those two.
        a.First = level.ElementSlots[taken[c.first]].Element.get();
        a.Second = level.ElementSlots[taken[c.second]].Element.get();
        a.FirstShiftX = c.FirstShiftX;
        a.FirstShiftY = c.FirstShiftY;
        a.SecondShiftX = c.SecondShiftX;
        a.SecondShiftY = c.SecondShiftY;
        a.Used = 1;
    }
    m_context.diagram.SelectedSlot = &level.ElementSlots[taken.front()];
    return taken;
}
