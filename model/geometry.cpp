/*
 * Moves and resizes elements, tells what a point hits, and finds the ends of arches. An element is
 * a box from (X, Y), reaching Length to the right and Width downwards. Sums are made in 64 bits
 * and then brought back to int in one of two ways: a resize refuses a result that does not fit,
 * and drawn points are clamped. MoveBy() alone wraps.
 */
#include "model/geometry.h"

#include <cmath>

void MoveTo(body &element, int x, int y)
{
    element.X = x;
    element.Y = y;
}

namespace {

// a + b modulo 2^32.
int wrapped(int a, int b)
{
    // Unsigned addition wraps where int addition would be undefined: INT_MAX moved by 1 becomes
    // INT_MIN, and moving by -1 brings INT_MAX back.
    return int(quint32(a) + quint32(b));
}

bool fitsInt(qint64 v)
{
    return v >= INT_MIN && v <= INT_MAX;
}

} // namespace

void MoveBy(body &element, int dx, int dy)
{
    element.X = wrapped(element.X, dx);
    element.Y = wrapped(element.Y, dy);
}

// Corners run clockwise from the top left. With X 100 and Length 50, moving corner 1 by dx 10
// gives X 110 and Length 40, so the right side stays at 150.
void ResizeByCorner(body &element, int dx, int dy, int corner, int &ResizeCorner)
{
    body &e = element;
    qint64 x = e.X, y = e.Y, length = e.Length, width = e.Width;
    switch (corner) {
    case 1:
        x += dx;
        y += dy;
        length -= dx;
        width -= dy;
        break;
    case 2:
        y += dy;
        length += dx;
        width -= dy;
        break;
    case 3:
        length += dx;
        width += dy;
        break;
    case 4:
        x += dx;
        length -= dx;
        width += dy;
        break;
    default:
        return;
    }
    // All four values are checked before one is written, so a refused step leaves the element
    // untouched. The 0 put in ResizeCorner is no corner, and passing it back in as corner changes
    // nothing.
    if (length > 0 && width > 0 && fitsInt(x) && fitsInt(y) && fitsInt(length) && fitsInt(width)) {
        e.X = int(x);
        e.Y = int(y);
        e.Length = int(length);
        e.Width = int(width);
    } else {
        ResizeCorner = 0;
    }
}

bool ContainsPoint(const body &e, int px, int py)
{
    // The sides themselves are outside: X 10 and Length 5 hold the points 11 to 14.
    return e.X < px && px < qint64(e.X) + e.Length && e.Y < py && py < qint64(e.Y) + e.Width;
}

namespace {

// Inside the open square of half side Spacing around (cx, cy).
bool nearCorner(qint64 cx, qint64 cy, int px, int py)
{
    return cx - Spacing < px && px < cx + Spacing && cy - Spacing < py && py < cy + Spacing;
}

// The height of a switch mark, unsaturated.
qint64 markY(const body &e, int i, int n)
{
    return qint64(e.Y) + e.Width / 2 + SwitchMarkOffset(i, n);
}

} // namespace

int HitCorner(const body &e, int px, int py)
{
    const qint64 X = e.X, Y = e.Y, L = e.Length, W = e.Width;
    // On a small element the zones overlap, and the lowest corner number wins.
    if (nearCorner(X, Y, px, py))
        return 1;
    if (nearCorner(X + L, Y, px, py))
        return 2;
    if (nearCorner(X + L, Y + W, px, py))
        return 3;
    if (nearCorner(X, Y + W, px, py))
        return 4;
    return 0;
}

int SwitchMarkOffset(int i, int n)
{
    // Two marks lie at -2 and +2 times Spacing, three at -4, 0 and +4 times.
    return Spacing * (4 * i + 2 - 2 * n);
}

int SwitchMarkY(const body &e, int i, int n)
{
    return Saturated(markY(e, i, n));
}

std::optional<int> HitAlternative(const body &e, int px, int py)
{
    constexpr int S = Spacing;
    // Both sides are laid out for |SwitchNum| marks, also the side that
    // shows one mark.
    const int n = DrawnAlternatives(e.SwitchNum);
    // The zones right of the middle are tried first, then those left of it; a point exactly on the
    // middle hits neither. The result gives the mark's number but not its side. Marks are 4 times
    // Spacing apart and their zones twice Spacing high, so no two on a side overlap.
    const qint64 cx = qint64(e.X) + e.Length / 2;
    auto inZone = [&](int i) {
        const qint64 y = markY(e, i, n);
        return y - S < py && py < y + S;
    };
    for (int i = 0; i < n; ++i)
        if (cx < px && px < cx + 2 * S && inZone(i))
            return i;
    for (int i = 0; i < n; ++i)
        if (cx - 2 * S < px && px < cx && inZone(i))
            return i;
    return std::nullopt;
}

QPoint ArchStart(const Arch &arch)
{
    const body &F = *arch.First;
    // The shift is added before clamping, so a negative shift can bring an end back into range.
    return QPoint(Saturated(qint64(F.X) + F.Length + arch.FirstShiftX),
        Saturated(qint64(F.Y) + F.Width / 2 + arch.FirstShiftY));
}

QPoint ArchEnd(const Arch &arch)
{
    const body &T = *arch.Second;
    return QPoint(Saturated(qint64(T.X) + arch.SecondShiftX), Saturated(qint64(T.Y) + T.Width / 2 + arch.SecondShiftY));
}

double DistanceToArch(const Arch &arch, int px, int py)
{
    const QPoint from = ArchEnd(arch), to = ArchStart(arch);
    const double ax = from.x(), ay = from.y();
    const double dx = double(to.x()) - ax, dy = double(to.y()) - ay;
    const double length2 = dx * dx + dy * dy;
    // The nearest point of the segment, its ends included.
    const double t = length2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length2, 0.0, 1.0) : 0.0;
    // For a line from (0, 0) to (10, 0) and the point (13, 4), t is clamped to 1 and the distance
    // is 5. When both ends coincide, t is 0 and this is the distance to that one point.
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}
