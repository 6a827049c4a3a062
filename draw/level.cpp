/*
 * Paints the used slots of a level, elements before arches. The Canvas overloads only wrap the
 * canvas in a CanvasSurface and pass it to the Surface overloads, so both routes paint alike.
 */
#include "draw/draw.h"
#include "draw/surface.h"

void DrawLevel(draw::Surface &surface, const list &level, DrawMode mode)
{
    // Elements first, so that arch lines lie over element outlines.
    for (const ElementSlot &slot : level.ElementSlots)
        if (slot.Used)
            DrawElement(surface, *slot.Element, mode);
    for (const Arch &arch : level.ArchSlots)
        if (arch.Used)
            DrawArch(surface, arch, mode);
}

// Differs from DrawLevel in Normal mode only by the extra false given to DrawElement; arches get
// the same call.
void DrawLevelPicture(draw::Surface &surface, const list &level)
{
    for (const ElementSlot &slot : level.ElementSlots)
        if (slot.Used)
            DrawElement(surface, *slot.Element, Normal, false);
    for (const Arch &arch : level.ArchSlots)
        if (arch.Used)
            DrawArch(surface, arch, Normal);
}

void DrawLevelPicture(platform::Canvas &canvas, const list &level)
{
    draw::CanvasSurface surface(canvas);
    DrawLevelPicture(surface, level);
}

void DrawLevel(platform::Canvas &canvas, const list &level, DrawMode mode)
{
    draw::CanvasSurface surface(canvas);
    DrawLevel(surface, level, mode);
}
