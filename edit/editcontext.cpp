#include "edit/editcontext.h"

#include "draw/draw.h"

void EditContext::drawLevel(DrawMode mode) const
{
    DrawLevel(canvas, level(), mode);
}

body *EditContext::selectedElement() const
{
    ElementSlot *slot = diagram.SelectedSlot;
    return slot && slot->Used ? slot->Element.get() : nullptr;
}
