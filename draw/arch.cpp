/*
 * Draws an arch in two steps: LookOf works out all coordinates, and DrawArch paints the line and
 * then the marker from them alone.
 */
#include "draw/draw.h"
#include "draw/look.h"
#include "draw/surface.h"
#include "model/geometry.h"

#include "canvas/canvas.h"

ArchLook LookOf(const Arch &arch)
{
    const body &T = *arch.Second;
    // Summed in 64 bits so that it cannot overflow. With T.X = 100, T.Y = 40 and T.Width = 31, cy
    // is 55 and the marker spans 98 to 102 by 53 to 57.
    const qint64 cy = qint64(T.Y) + T.Width / 2;
    // The marker stays on the middle of T's left edge whatever the shifts.
    return {ArchStart(arch), ArchEnd(arch), Saturated(qint64(T.X) - 2), Saturated(cy - 2), Saturated(qint64(T.X) + 2),
        Saturated(cy + 2)};
}

void DrawArch(draw::Surface &surface, const ArchLook &arch, DrawMode mode)
{
    surface.setPenColor(mode == Erase ? platform::clWhite : platform::clBlack);
    surface.MoveTo(arch.End.x(), arch.End.y());
    surface.LineTo(arch.Start.x(), arch.Start.y());
    surface.Rectangle(arch.MarkerLeft, arch.MarkerTop, arch.MarkerRight, arch.MarkerBottom);
}

void DrawArch(draw::Surface &surface, const Arch &arch, DrawMode mode)
{
    DrawArch(surface, LookOf(arch), mode);
}
