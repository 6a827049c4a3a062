/*
 * Paints the shown level and changes it on behalf of the editing commands. A change is bracketed
 * by a LevelRepaint, made before the model is touched and finished afterwards, and selecting takes
 * the same path. The other functions turn selection marks and pointers into slots, elements and
 * boxes.
 */
#include "edit/editcontext.h"

#include "canvas/canvas.h"
#include "draw/draw.h"
#include "draw/levelrepaint.h"
#include "model/geometry.h"

void EditContext::drawLevel(DrawMode mode) const
{
    DrawLevel(canvas, level(), mode);
}

void EditContext::change(const std::function<void()> &change) const
{
    // Made before the change runs, since it holds how the level looked until then.
    LevelRepaint repaint = beginChange();
    change();
    repaint.finish();
}

LevelRepaint EditContext::beginChange() const
{
    LevelRepaint repaint(canvas, level());
    // The red first end of an arch turns black as the change is shown.
    if (const std::optional<int> red = highlightedSlot())
        repaint.repaintSlot(*red);
    return repaint;
}

std::optional<int> EditContext::highlightedSlot() const
{
    if (!pointer.ArchPending || !pointer.ArchFirst)
        return std::nullopt;
    const list &shown = level();
    // Compared by address, so an arch start that lies on another level finds no slot here.
    for (int i = 0; i < MaxElements; ++i)
        if (shown.ElementSlots[i].Used && shown.ElementSlots[i].Element.get() == pointer.ArchFirst)
            return i;
    return std::nullopt;
}

void EditContext::repaintLevel() const
{
    // The brush stays white, as the painters expect it.
    canvas.setPenColor(platform::clWhite);
    canvas.setBrushColor(platform::clWhite);
    canvas.Rectangle(0, 0, canvas.width(), canvas.height());
    drawLevel(Normal);
}

body *EditContext::selectedElement() const
{
    ElementSlot *slot = diagram.SelectedSlot;
    return slot && slot->Used ? slot->Element.get() : nullptr;
}

void EditContext::select(const std::function<bool(int slot)> &selected) const
{
    list &shown = level();
    // Marks are set without a history record, so selecting alone adds no step to it.
    change([&] {
        for (int i = 0; i < MaxElements; ++i)
            if (ElementSlot &slot = shown.ElementSlots[i]; slot.Used)
                slot.Element->Selected = selected(i) ? 1 : 0;
    });
}

std::vector<int> SelectedSlots(const list &level)
{
    std::vector<int> picked;
    for (int i = 0; i < MaxElements; ++i)
        if (level.ElementSlots[i].Used && level.ElementSlots[i].Element->Selected)
            picked.push_back(i);
    return picked;
}

// QRect counts its bottom-right corner as inside, hence the minus one: X 100 with Length 150
// covers 100 to 249.
QRect BoxOf(const body &element)
{
    // Places and sizes may lie anywhere in the int range.
    return QRect(QPoint(element.X, element.Y), QPoint(Saturated(qint64(element.X) + element.Length - 1),
                                                      Saturated(qint64(element.Y) + element.Width - 1)));
}

QRect BoxOf(const list &level, const std::vector<int> &picked)
{
    // Each slot given must hold an element; with no slots the box stays null.
    QRect box;
    for (int i : picked)
        box |= BoxOf(*level.ElementSlots[i].Element);
    return box;
}
