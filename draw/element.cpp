/*
 * Paints one element from a body or from its look, through a template that reads the same fields
 * of either. paintElement picks the colour, draws or wipes the corner squares, then draws the
 * outline and contents for the element's Kind; the DrawElement overloads differ only in what they
 * hand to it. Erase repeats the same figures in white, so a figure whose place depended on the
 * mode would leave pixels behind.
 */
#include "draw/draw.h"
#include "draw/look.h"
#include "draw/surface.h"
#include "model/geometry.h"

#include "canvas/canvas.h"

namespace {

constexpr int S = Spacing;

// The figures' corners are worked out in 64 bits and Saturated as they
// reach the surface: an element may lie anywhere in the int range.
QPoint point(qint64 x, qint64 y)
{
    return QPoint(Saturated(x), Saturated(y));
}

void cornerSquare(draw::Surface &surface, qint64 px, qint64 py)
{
    // The first corner comes again as the fifth point because a polyline does not close itself.
    const QPoint square[] = {point(px - S, py - S), point(px + S, py - S), point(px + S, py + S), point(px - S, py + S),
        point(px - S, py - S)};
    surface.Polyline(square, 5);
}

void line(draw::Surface &surface, qint64 x1, qint64 y1, qint64 x2, qint64 y2)
{
    surface.MoveTo(Saturated(x1), Saturated(y1));
    surface.LineTo(Saturated(x2), Saturated(y2));
}

void arc(draw::Surface &surface, qint64 x1, qint64 y1, qint64 x2, qint64 y2, qint64 x3, qint64 y3, qint64 x4, qint64 y4)
{
    surface.Arc(Saturated(x1), Saturated(y1), Saturated(x2), Saturated(y2), Saturated(x3), Saturated(y3), Saturated(x4),
        Saturated(y4));
}

// Rounded outline: half circles on the short sides joined by straight edges.
void roundedOutline(draw::Surface &surface, qint64 X, qint64 Y, qint64 L, qint64 W)
{
    // The shorter side is the diameter of the caps. With X = 0, L = 100 and W = 40 the arc boxes
    // span 0 to 40 and 60 to 100, and the straight edges run from 20 to 80. The order of an arc's
    // start and end points picks its half: top to bottom gives the left cap, bottom to top the
    // right one, and swapping them would draw the inner halves.
    if (W < L) {
        arc(surface, X, Y, X + W, Y + W, X + W / 2, Y, X + W / 2, Y + W);
        arc(surface, X + L - W, Y, X + L, Y + W, X + L - W / 2, Y + W, X + L - W / 2, Y);
        line(surface, X + W / 2, Y, X + L - W / 2, Y);
        line(surface, X + W / 2, Y + W, X + L - W / 2, Y + W);
    } else {
        arc(surface, X, Y, X + L, Y + L, X + L, Y + L / 2, X, Y + L / 2);
        arc(surface, X, Y + W - L, X + L, Y + W, X, Y + W - L / 2, X + L, Y + W - L / 2);
        line(surface, X + L, Y + L / 2, X + L, Y + W - L / 2);
        line(surface, X, Y + L / 2, X, Y + W - L / 2);
    }
}

template<typename Element>
void switchMarks(draw::Surface &surface, const Element &e)
{
    // A count from outside may be in the billions: never more marks than a
    // load accepts.
    const int n = DrawnAlternatives(e.SwitchNum);
    // The sign of SwitchNum picks the side with the n marks: outputs when it is above zero, inputs
    // when it is zero or below. The other side gets a single mark.
    const int inputs = e.SwitchNum <= 0 ? n : 1;
    const int outputs = e.SwitchNum > 0 ? n : 1;
    const qint64 X = e.X, cx = X + e.Length / 2;
    for (int i = 0; i < inputs; ++i) {
        // Marks are spread about the middle height of the element, each placed by its index and
        // the number on its side.
        const qint64 y = Saturated(qint64(e.Y) + e.Width / 2 + SwitchMarkOffset(i, inputs));
        line(surface, cx - 2 * S, y, X - 2 * S, y);
        arc(surface, cx - 2 * S, y - S, cx, y + S, 0, 0, 0, 0);
    }
    // Mirrors the inputs about cx. The two arc boxes meet at cx, and the lines end 2 * S outside
    // the element: with X = 100 and Length = 80, cx is 140 and an output line runs from 140 + 2 *
    // S to 180 + 2 * S.
    for (int i = 0; i < outputs; ++i) {
        const qint64 y = Saturated(qint64(e.Y) + e.Width / 2 + SwitchMarkOffset(i, outputs));
        line(surface, cx + 2 * S, y, X + e.Length + 2 * S, y);
        arc(surface, cx, y - S, cx + 2 * S, y + S, 0, 0, 0, 0);
    }
}

// A body or its look: the same fields by the same names.
template<typename Element>
void paintElement(draw::Surface &surface, const Element &e, DrawMode mode, bool selected)
{
    const qint64 X = e.X, Y = e.Y, L = e.Length, W = e.Width;

    // The mode overrides the selection's colour, but selected still decides below whether the
    // corner squares are drawn or wiped.
    QRgb c = selected ? platform::clBlue : platform::clBlack;
    if (mode == Erase)
        c = platform::clWhite;
    else if (mode == Highlight)
        c = platform::clRed;
    surface.setPenColor(c);
    surface.setFontColor(c);

    // The squares come before the outline because they straddle its corners: wiping them
    // afterwards would cut white gaps into the edges.
    const std::pair<qint64, qint64> corners[] = {{X, Y}, {X + L, Y}, {X + L, Y + W}, {X, Y + W}};
    for (const auto &[cx, cy] : corners) {
        // Erase covers the squares even when the element is not selected now, as they may remain
        // from an earlier selection.
        if (selected || mode == Erase) {
            cornerSquare(surface, cx, cy);
        } else {
            // Wipes the squares of an earlier selection; leaves the pen black.
            surface.setPenColor(platform::clWhite);
            cornerSquare(surface, cx, cy);
            surface.setPenColor(platform::clBlack);
        }
    }

    switch (e.Kind) {
    case Object: {
        const QPoint box[] = {point(X, Y), point(X + L, Y), point(X + L, Y + W), point(X, Y + W), point(X, Y)};
        surface.Polyline(box, 5);
        DrawLabel(surface, e.X, e.Y, e.Length, e.Width, e.ID + QLatin1Char(' ') + e.UpperName);
        break;
    }
    case Process: {
        roundedOutline(surface, X, Y, L, W);
        // (Y + (Y + W)) / 2, which differs from Y + W / 2 above the canvas.
        const qint64 M = (2 * Y + W) / 2;
        // With Y = -5 and W = 5, M is -5 / 2 = -2 while Y + W / 2 is -3, since integer division
        // drops the fraction towards zero.
        line(surface, X, M, X + L, M);
        DrawLabel(surface, e.X, e.Y, e.Length, e.Width / 2, e.ID + QChar(0x043F) + QLatin1Char(' ') + e.UpperName);
        DrawLabel(surface, e.X, Saturated(Y + W / 2), e.Length, e.Width / 2, e.LowerName);
        break;
    }
    // A switch shows its marks and no label.
    case Switch:
        roundedOutline(surface, X, Y, L, W);
        switchMarks(surface, e);
        break;
    }
}

} // namespace

ElementLook LookOf(const body &e)
{
    return {e, e.Selected};
}

void DrawElement(draw::Surface &surface, const body &e, DrawMode mode)
{
    paintElement(surface, e, mode, e.Selected != 0);
}

void DrawElement(draw::Surface &surface, const body &e, DrawMode mode, bool selected)
{
    paintElement(surface, e, mode, selected);
}

void DrawElement(draw::Surface &surface, const ElementLook &look, DrawMode mode)
{
    paintElement(surface, look, mode, look.Selected != 0);
}

void DrawElement(platform::Canvas &canvas, const body &element, DrawMode mode)
{
    draw::CanvasSurface surface(canvas);
    DrawElement(surface, element, mode);
}
