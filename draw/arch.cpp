#include "draw/draw.h"
#include "draw/geometry.h"
#include "draw/surface.h"

#include "platform/canvas.h"

void DrawArch(draw::Surface &surface, const Arch &arch, DrawMode mode)
{
    surface.setPenColor(mode == Erase ? platform::clWhite : platform::clBlack);
    const body &F = *arch.First;
    const body &T = *arch.Second;
    // Shifts may be anything in the int range: the ends are Saturated.
    const qint64 cy = qint64(T.Y) + T.Width / 2;
    surface.MoveTo(Saturated(qint64(T.X) + arch.SecondShiftX), Saturated(cy + arch.SecondShiftY));
    surface.LineTo(
        Saturated(qint64(F.X) + F.Length + arch.FirstShiftX), Saturated(qint64(F.Y) + F.Width / 2 + arch.FirstShiftY));
    // The marker stays on the middle of T's left edge whatever the shifts.
    surface.Rectangle(Saturated(qint64(T.X) - 2), Saturated(cy - 2), Saturated(qint64(T.X) + 2), Saturated(cy + 2));
}
