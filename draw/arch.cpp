#include "draw/draw.h"
#include "draw/geometry.h"
#include "draw/surface.h"

#include "platform/canvas.h"

void DrawArch(draw::Surface &surface, const Arch &arch, DrawMode mode)
{
    surface.setPenColor(mode == Erase ? platform::clWhite : platform::clBlack);
    const ArchLine line = LineOf(arch);
    surface.MoveTo(line.from.x(), line.from.y());
    surface.LineTo(line.to.x(), line.to.y());
    // The marker stays on the middle of T's left edge whatever the shifts.
    const body &T = *arch.Second;
    const qint64 cy = qint64(T.Y) + T.Width / 2;
    surface.Rectangle(Saturated(qint64(T.X) - 2), Saturated(cy - 2), Saturated(qint64(T.X) + 2), Saturated(cy + 2));
}
