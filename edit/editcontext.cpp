#include "edit/editcontext.h"

#include "draw/draw.h"
#include "draw/geometry.h"
#include "platform/canvas.h"

void EditContext::drawLevel(DrawMode mode) const
{
    DrawLevel(canvas, level(), mode);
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
    std::vector<int> changed;
    for (int i = 0; i < MaxElements; ++i) {
        ElementSlot &slot = shown.ElementSlots[i];
        if (!slot.Used)
            continue;
        const int mark = selected(i) ? 1 : 0;
        if (slot.Element->Selected != mark)
            changed.push_back(i);
        slot.Element->Selected = mark;
    }
    if (changed.empty())
        return;
    // Erasing an element takes with it the pixels of the elements and arches
    // it crosses; painting the whole level back over them restores exactly
    // those, since a selected element covers the same pixels as one that is not.
    for (int i : changed)
        DrawElement(canvas, *shown.ElementSlots[i].Element, Erase);
    drawLevel(Normal);
}

std::vector<int> SelectedSlots(const list &level)
{
    std::vector<int> picked;
    for (int i = 0; i < MaxElements; ++i)
        if (level.ElementSlots[i].Used && level.ElementSlots[i].Element->Selected)
            picked.push_back(i);
    return picked;
}

QRect BoxOf(const body &element)
{
    // Places and sizes may lie anywhere in the int range.
    return QRect(QPoint(element.X, element.Y), QPoint(Saturated(qint64(element.X) + element.Length - 1),
                                                      Saturated(qint64(element.Y) + element.Width - 1)));
}

QRect BoxOf(const list &level, const std::vector<int> &picked)
{
    QRect box;
    for (int i : picked)
        box |= BoxOf(*level.ElementSlots[i].Element);
    return box;
}
