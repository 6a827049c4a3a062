#pragma once

#include "model/model.h"

#include <QPoint>
#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <optional>

// Geometry of one element. None of these paints.

// Coordinates, sizes and shifts may lie anywhere in the int range, so their
// sums are worked out in 64 bits; where such a sum must become an int again
// it takes the nearest one, the end of the range it ran past.
inline int Saturated(qint64 v)
{
    return int(std::clamp<qint64>(v, INT_MIN, INT_MAX));
}

void MoveTo(body &element, int x, int y);
// Wraps around the int range, so that moving back restores the element.
void MoveBy(body &element, int dx, int dy);

// Moves corner 1..4 by (dx, dy) while the opposite corner stays; refuses a
// step that would leave Length or Width at 0 or below, or carry the element
// beyond the int range, and then clears ResizeCorner.
void ResizeByCorner(body &element, int dx, int dy, int corner, int &ResizeCorner);

// The point lies strictly inside the element's box.
bool ContainsPoint(const body &element, int px, int py);
// The corner (1..4) whose grab zone holds the point, 0 for none.
int HitCorner(const body &element, int px, int py);
// The switch alternative (0..3) whose mark zone holds the point.
std::optional<int> HitAlternative(const body &element, int px, int py);

// The n marks of one side of a switch lie 4·Spacing apart, centred on its
// half height. How far below the half height mark i of them lies (above it
// when negative), and the height of that mark on the canvas, Saturated.
int SwitchMarkOffset(int i, int n);
int SwitchMarkY(const body &element, int i, int n);

// Where the canvas draws an arch: from the middle of First's right side to
// the middle of Second's left side, each end moved by its shift; Saturated.
// Pictures and exchange files take an arch's ends from here.
QPoint ArchStart(const Arch &arch);
QPoint ArchEnd(const Arch &arch);
// How far the point lies from the arch's line, in pixels.
double DistanceToArch(const Arch &arch, int px, int py);
