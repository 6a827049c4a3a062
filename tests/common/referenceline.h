#pragma once

#include <QPoint>

#include <cstdlib>

// Plain Bresenham over every step from `from` to `to`, the end pixel
// excluded, as the canvas paints a line: the reference the canvas's faster
// walks are held against. Steps in 64 bits, so ends anywhere in the int
// range neither overflow nor wrap.
template<typename Plot> void ReferenceLine(QPoint from, QPoint to, Plot plot)
{
    const long long x1 = to.x(), y1 = to.y();
    const long long dx = std::llabs(x1 - from.x()), dy = -std::llabs(y1 - from.y());
    const int sx = from.x() < x1 ? 1 : -1, sy = from.y() < y1 ? 1 : -1;
    long long err = dx + dy, x = from.x(), y = from.y();
    while (x != x1 || y != y1) {
        plot(x, y);
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}
