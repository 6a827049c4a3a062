/*
 * Gives surfaces their default behaviour and an adapter onto a platform canvas. By default a
 * polyline is broken into MoveTo and LineTo calls, and no label is skipped. CanvasSurface
 * overrides both, so the canvas receives a polyline whole and is asked whether a label meets its
 * clip. It holds only a reference, so the canvas must outlive it.
 */
#include "draw/surface.h"

#include "canvas/canvas.h"

#include <algorithm>
#include <climits>

namespace draw {

void Surface::Polyline(const QPoint *points, int count)
{
    // With no points the pen stays where it was; a single point moves it and draws nothing.
    if (count <= 0)
        return;
    MoveTo(points[0].x(), points[0].y());
    for (int i = 1; i < count; ++i)
        LineTo(points[i].x(), points[i].y());
}

bool Surface::labelMayShow(int, int, int) const
{
    return true;
}

bool CanvasSurface::labelMayShow(int x, int y, int count) const
{
    // A glyph reaches past its cell by at most the canvas's reach.
    const int reach = m_canvas.glyphReach();
    // For x = 10 and count = 3 the cells span 10 to 33 (10 + 24 - 1), then widen by the reach. The
    // sums run in 64 bits and are pinned to int afterwards, so a label near INT_MAX cannot wrap
    // round.
    const auto clamp = [](qint64 v) { return int(std::clamp<qint64>(v, INT_MIN, INT_MAX)); };
    return m_canvas.clipMeets(clamp(qint64(x) - reach), clamp(qint64(y) - reach),
                              clamp(qint64(x) + 8 * qint64(count) - 1 + reach), clamp(qint64(y) + 11 + reach));
}

void CanvasSurface::setPenColor(QRgb c)
{
    m_canvas.setPenColor(c);
}

void CanvasSurface::setFontColor(QRgb c)
{
    m_canvas.setFontColor(c);
}

void CanvasSurface::MoveTo(int x, int y)
{
    m_canvas.MoveTo(x, y);
}

void CanvasSurface::LineTo(int x, int y)
{
    m_canvas.LineTo(x, y);
}

void CanvasSurface::Polyline(const QPoint *points, int count)
{
    m_canvas.Polyline(points, count);
}

void CanvasSurface::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    m_canvas.Arc(x1, y1, x2, y2, x3, y3, x4, y4);
}

void CanvasSurface::Rectangle(int x1, int y1, int x2, int y2)
{
    m_canvas.Rectangle(x1, y1, x2, y2);
}

void CanvasSurface::TextOut(int x, int y, const QString &text)
{
    m_canvas.TextOut(x, y, text);
}

} // namespace draw
