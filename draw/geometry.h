#pragma once

#include "model/model.h"

// Geometry of one element. None of these paints.

void MoveTo(body &element, int x, int y);
void MoveBy(body &element, int dx, int dy);

// Moves corner 1..4 by (dx, dy) while the opposite corner stays; refuses a
// step that would leave Length or Width at 0 or below, and then clears
// ResizeCorner.
void ResizeByCorner(body &element, int dx, int dy, int corner, int &ResizeCorner);

// 1 when the point lies strictly inside the element's box.
int ContainsPoint(const body &element, int px, int py);
// The corner (1..4) whose grab zone holds the point, 0 for none.
int HitCorner(const body &element, int px, int py);
// The switch alternative (0..3) whose mark zone holds the point, 10 for none.
int HitAlternative(const body &element, int px, int py);
