/*
 * Moves and resizes an element's box and finds which part of it a point hits. X and Y place corner
 * 1, Length runs along x and Width along y. The corner numbers HitCorner returns are those
 * ResizeByCorner takes, and HitAlternative gets its zones from SwitchMarkY.
 */
#include "draw/geometry.h"

void MoveTo(body &element, int x, int y)
{
    element.X = x;
    element.Y = y;
}

void MoveBy(body &element, int dx, int dy)
{
    element.X += dx;
    element.Y += dy;
}

void ResizeByCorner(body &element, int dx, int dy, int corner, int &ResizeCorner)
{
    body &e = element;
    switch (corner) {
    case 1:
        // Both sides are tested before any field changes, so a refused step alters neither axis.
        // With Length 50, dx 10 moves X by 10 and leaves Length 40, which keeps the far edge
        // still; dx 50 would leave 0 and is refused.
        if (e.Length - dx > 0 && e.Width - dy > 0) {
            e.X += dx;
            e.Y += dy;
            e.Length -= dx;
            e.Width -= dy;
        } else {
            ResizeCorner = 0;
        }
        break;
    case 2:
        if (e.Length + dx > 0 && e.Width - dy > 0) {
            e.Y += dy;
            e.Length += dx;
            e.Width -= dy;
        } else {
            ResizeCorner = 0;
        }
        break;
    case 3:
        if (e.Length + dx > 0 && e.Width + dy > 0) {
            e.Length += dx;
            e.Width += dy;
        } else {
            ResizeCorner = 0;
        }
        break;
    case 4:
        if (e.Length - dx > 0 && e.Width + dy > 0) {
            e.X += dx;
            e.Length -= dx;
            e.Width += dy;
        } else {
            ResizeCorner = 0;
        }
        break;
    default:
        break;
    }
}

bool ContainsPoint(const body &e, int px, int py)
{
    return e.X < px && px < e.X + e.Length && e.Y < py && py < e.Y + e.Width;
}

namespace {

// Inside the open square of half side Spacing around (cx, cy).
bool nearCorner(int cx, int cy, int px, int py)
{
    return cx - Spacing < px && px < cx + Spacing && cy - Spacing < py && py < cy + Spacing;
}

} // namespace

int HitCorner(const body &e, int px, int py)
{
    const int X = e.X, Y = e.Y, L = e.Length, W = e.Width;
    // On a box small enough for the zones to overlap, the lowest corner number wins.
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
    // Marks lie 4 * Spacing apart, centred on 0: for n = 3 the offsets are -4, 0 and 4 times
    // Spacing.
    return Spacing * (4 * i + 2 - 2 * n);
}

int SwitchMarkY(const body &e, int i, int n)
{
    return e.Y + e.Width / 2 + SwitchMarkOffset(i, n);
}

std::optional<int> HitAlternative(const body &e, int px, int py)
{
    constexpr int S = Spacing;
    // Both sides are laid out for |SwitchNum| marks, also the side that
    // shows one mark.
    const int n = e.SwitchNum < 0 ? -e.SwitchNum : e.SwitchNum;
    const int cx = e.X + e.Length / 2;
    auto inZone = [&](int i) {
        const int y = SwitchMarkY(e, i, n);
        return y - S < py && py < y + S;
    };
    // The right side is searched first; a point exactly on cx belongs to neither side.
    for (int i = 0; i < n; ++i)
        if (cx < px && px < cx + 2 * S && inZone(i))
            return i;
    for (int i = 0; i < n; ++i)
        if (cx - 2 * S < px && px < cx && inZone(i))
            return i;
    return std::nullopt;
}
