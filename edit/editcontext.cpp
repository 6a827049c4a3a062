#include "edit/editcontext.h"

#include "draw/draw.h"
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
