#include "draw/draw.h"
#include "draw/geometry.h"
#include "draw/surface.h"

#include "platform/canvas.h"

namespace {

constexpr int S = Spacing;

void cornerSquare(draw::Surface &surface, int px, int py)
{
    const QPoint square[] = {{px - S, py - S}, {px + S, py - S}, {px + S, py + S}, {px - S, py + S}, {px - S, py - S}};
    surface.Polyline(square, 5);
}

void line(draw::Surface &surface, int x1, int y1, int x2, int y2)
{
    surface.MoveTo(x1, y1);
    surface.LineTo(x2, y2);
}

// Rounded outline: half circles on the short sides joined by straight edges.
void roundedOutline(draw::Surface &surface, int X, int Y, int L, int W)
{
    if (W < L) {
        surface.Arc(X, Y, X + W, Y + W, X + W / 2, Y, X + W / 2, Y + W);
        surface.Arc(X + L - W, Y, X + L, Y + W, X + L - W / 2, Y + W, X + L - W / 2, Y);
        line(surface, X + W / 2, Y, X + L - W / 2, Y);
        line(surface, X + W / 2, Y + W, X + L - W / 2, Y + W);
    } else {
        surface.Arc(X, Y, X + L, Y + L, X + L, Y + L / 2, X, Y + L / 2);
        surface.Arc(X, Y + W - L, X + L, Y + W, X, Y + W - L / 2, X + L, Y + W - L / 2);
        line(surface, X + L, Y + L / 2, X + L, Y + W - L / 2);
        line(surface, X, Y + L / 2, X, Y + W - L / 2);
    }
}

void switchMarks(draw::Surface &surface, const body &e)
{
    const int inputs = e.SwitchNum <= 0 ? -e.SwitchNum : 1;
    const int outputs = e.SwitchNum > 0 ? e.SwitchNum : 1;
    const int cx = e.X + e.Length / 2;
    for (int i = 0; i < inputs; ++i) {
        const int y = SwitchMarkY(e, i, inputs);
        line(surface, cx - 2 * S, y, e.X - 2 * S, y);
        surface.Arc(cx - 2 * S, y - S, cx, y + S, 0, 0, 0, 0);
    }
    for (int i = 0; i < outputs; ++i) {
        const int y = SwitchMarkY(e, i, outputs);
        line(surface, cx + 2 * S, y, e.X + e.Length + 2 * S, y);
        surface.Arc(cx, y - S, cx + 2 * S, y + S, 0, 0, 0, 0);
    }
}

} // namespace

void DrawElement(draw::Surface &surface, const body &e, DrawMode mode)
{
    DrawElement(surface, e, mode, e.Selected != 0);
}

void DrawElement(draw::Surface &surface, const body &e, DrawMode mode, bool selected)
{
    const int X = e.X, Y = e.Y, L = e.Length, W = e.Width;

    QRgb c = selected ? platform::clBlue : platform::clBlack;
    if (mode == Erase)
        c = platform::clWhite;
    else if (mode == Highlight)
        c = platform::clRed;
    surface.setPenColor(c);
    surface.setFontColor(c);

    const QPoint corners[] = {{X, Y}, {X + L, Y}, {X + L, Y + W}, {X, Y + W}};
    for (const QPoint &corner : corners) {
        if (selected || mode == Erase) {
            cornerSquare(surface, corner.x(), corner.y());
        } else {
            // Wipes the squares of an earlier selection; leaves the pen black.
            surface.setPenColor(platform::clWhite);
            cornerSquare(surface, corner.x(), corner.y());
            surface.setPenColor(platform::clBlack);
        }
    }

    switch (e.Kind) {
    case Object: {
        const QPoint box[] = {corners[0], corners[1], corners[2], corners[3], corners[0]};
        surface.Polyline(box, 5);
        DrawLabel(surface, X, Y, L, W, e.ID + QLatin1Char(' ') + e.UpperName);
        break;
    }
    case Process: {
        roundedOutline(surface, X, Y, L, W);
        // (Y + (Y + W)) / 2, which differs from Y + W / 2 above the canvas.
        const int M = (2 * Y + W) / 2;
        line(surface, X, M, X + L, M);
        DrawLabel(surface, X, Y, L, W / 2, e.ID + QChar(0x043F) + QLatin1Char(' ') + e.UpperName);
        DrawLabel(surface, X, Y + W / 2, L, W / 2, e.LowerName);
        break;
    }
    case Switch:
        roundedOutline(surface, X, Y, L, W);
        switchMarks(surface, e);
        break;
    }
}

void DrawElement(platform::Canvas &canvas, const body &element, DrawMode mode)
{
    draw::CanvasSurface surface(canvas);
    DrawElement(surface, element, mode);
}
