#include "draw/draw.h"
#include "draw/surface.h"

#include "platform/canvas.h"

void DrawArch(draw::Surface &surface, const Arch &arch, DrawMode mode)
{
    surface.setPenColor(mode == Erase ? platform::clWhite : platform::clBlack);
    const body &F = *arch.First;
    const body &T = *arch.Second;
    surface.MoveTo(T.X + arch.SecondShiftX, T.Y + T.Width / 2 + arch.SecondShiftY);
    surface.LineTo(F.X + F.Length + arch.FirstShiftX, F.Y + F.Width / 2 + arch.FirstShiftY);
    // The marker stays on the middle of T's left edge whatever the shifts.
    const int cy = T.Y + T.Width / 2;
    surface.Rectangle(T.X - 2, cy - 2, T.X + 2, cy + 2);
}
