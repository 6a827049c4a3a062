#include "draw/draw.h"
#include "draw/geometry.h"
#include "draw/surface.h"

#include "platform/canvas.h"

void DrawArch(draw::Surface &surface, const Arch &arch, DrawMode mode)
{
    surface.setPenColor(mode == Erase ? platform::clWhite : platform::clBlack);
    const body &T = *arch.Second;
    const QPoint start = ArchStart(arch), end = ArchEnd(arch);
    surface.MoveTo(end.x(), end.y());
    surface.LineTo(start.x(), start.y());
    const qint64 cy = qint64(T.Y) + T.Width / 2;
    // The marker stays on the middle of T's left edge whatever the shifts.
    surface.Rectangle(Saturated(qint64(T.X) - 2), Saturated(cy - 2), Saturated(qint64(T.X) + 2), Saturated(cy + 2));
}
