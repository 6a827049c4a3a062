/*
 * Draws lines, rectangles, arcs and text pixel by pixel into an in-memory RGB32 image that starts
 * out white. The shapes and the finished text go through plot(), which clips to the image, so
 * figures may lie partly or wholly outside it. LineTo() starts at a stored pen position and moves
 * it, so the order of calls matters, and Polyline() is built on it. QPainter is used only to
 * rasterise single characters, which are cached as masks and then copied by TextOut().
 */
#include "referencesurface.h"

#include "../common/referenceline.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

ReferenceSurface::ReferenceSurface(const QFont &font, int width, int height)
    : m_image(width, height, QImage::Format_RGB32)
    , m_font(font)
{
    m_image.fill(Qt::white);
}

void ReferenceSurface::plot(int x, int y, QRgb c)
{
    if (x >= 0 && y >= 0 && x < m_image.width() && y < m_image.height())
        m_image.setPixel(x, y, c);
}

void ReferenceSurface::LineTo(int x1, int y1)
{
    ReferenceLine(m_penPos, QPoint(x1, y1), [&](long long x, long long y) { plot(int(x), int(y), m_pen); });
    m_penPos = QPoint(x1, y1);
}

void ReferenceSurface::Polyline(const QPoint *points, int count)
{
    if (count <= 0)
        return;
    MoveTo(points[0].x(), points[0].y());
    for (int i = 1; i < count; ++i)
        LineTo(points[i].x(), points[i].y());
}

// The right and bottom edges are exclusive: corners 0,0 and 3,3 cover pixels 0 to 2 each way, with
// the brush only at 1,1. Equal x or equal y values draw nothing.
void ReferenceSurface::Rectangle(int x1, int y1, int x2, int y2)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            plot(x, y, (y == y1 || y == y2 - 1 || x == x1 || x == x2 - 1) ? m_pen : m_brush);
}

namespace {

double cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// Vectors have y pointing up, so the sweep runs counterclockwise from s to e. A sweep over 180
// degrees is tested as the complement of the smaller one from e to s; the strict comparisons there
// keep both end rays inside.
bool inSweep(double vx, double vy, double sx, double sy, double ex, double ey, bool reflex)
{
    if (!reflex)
        return cross(sx, sy, vx, vy) >= 0 && cross(vx, vy, ex, ey) >= 0;
    return !(cross(ex, ey, vx, vy) > 0 && cross(vx, vy, sx, sy) > 0);
}

} // namespace

void ReferenceSurface::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    const int right = x2 - 1, bottom = y2 - 1;
    if (right < x1 || bottom < y1)
        return;
    const double cx = (x1 + right) / 2.0, cy = (y1 + bottom) / 2.0;
    const double a = (right - x1) / 2.0, b = (bottom - y1) / 2.0;
    const double sx = x3 - cx, sy = cy - y3;
    const double ex = x4 - cx, ey = cy - y4;
    // End points on the same ray from the centre give the full ellipse, even at different
    // distances.
    const bool whole = (x3 == x4 && y3 == y4) || (cross(sx, sy, ex, ey) == 0 && sx * ex + sy * ey > 0);
    const bool reflex = cross(sx, sy, ex, ey) < 0;
    auto put = [&](int px, int py) {
        if (whole || inSweep(px - cx, cy - py, sx, sy, ex, ey, reflex))
            plot(px, py, m_pen);
    };
    // Every column where the outline is flatter than 45 degrees, then every
    // row where it is steeper.
    const double diag = std::sqrt(a * a + b * b);
    // At an offset of a*a/diag from the centre the outline slopes at 45 degrees. The extra half
    // pixel makes both passes meet without a gap: a = b = 10 gives about 7.57.
    const double colReach = diag > 0 ? a * a / diag + 0.5 : a + 0.5;
    const double rowReach = diag > 0 ? b * b / diag + 0.5 : b + 0.5;
    for (int x = std::max(x1, int(std::floor(cx - colReach))); x <= std::min(right, int(std::ceil(cx + colReach))); ++x) {
        // A box one pixel wide has a = 0, which must not be divided by.
        const double t = a > 0 ? (x - cx) / a : 0.0;
        if (std::fabs(t) > 1.0)
            continue;
        const double dy = b * std::sqrt(std::max(0.0, 1.0 - t * t));
        put(x, int(std::floor(cy - dy + 0.5)));
        put(x, int(std::floor(cy + dy + 0.5)));
    }
    for (int y = std::max(y1, int(std::floor(cy - rowReach))); y <= std::min(bottom, int(std::ceil(cy + rowReach))); ++y) {
        const double t = b > 0 ? (y - cy) / b : 0.0;
        if (std::fabs(t) > 1.0)
            continue;
        const double dx = a * std::sqrt(std::max(0.0, 1.0 - t * t));
        put(int(std::floor(cx - dx + 0.5)), y);
        put(int(std::floor(cx + dx + 0.5)), y);
    }
}

const ReferenceSurface::Glyph &ReferenceSurface::glyph(QChar ch)
{
    // The key is the character alone, so cached entries hold for one font only.
    auto it = m_glyphs.find(ch.unicode());
    if (it != m_glyphs.end())
        return *it;
    const QFontMetrics metrics(m_font);
    Glyph g;
    g.advance = metrics.horizontalAdvance(ch);
    // A margin of one font height catches ink that overhangs the character cell.
    const int pad = metrics.height();
    QImage img(g.advance + 2 * pad, metrics.height() + 2 * pad, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        // Without antialiasing a pixel is either ink or background, as the mask needs.
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setFont(m_font);
        p.setPen(Qt::black);
        p.drawText(pad, pad + metrics.ascent(), QString(ch));
    }
    QRect ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xffffff) != 0xffffff)
                ink |= QRect(x, y, 1, 1);
    if (!ink.isNull()) {
        // Relative to the cell's top left corner, so coordinates can be negative. A blank
        // character keeps a null rectangle and an empty mask.
        g.ink = ink.translated(-pad, -pad);
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x)
                g.mask.push_back((img.pixel(x, y) & 0xffffff) != 0xffffff);
    }
    return *m_glyphs.insert(ch.unicode(), g);
}

void ReferenceSurface::TextOut(int x, int y, const QString &text)
{
    const int h = QFontMetrics(m_font).height();
    for (QChar ch : text) {
        const Glyph &g = glyph(ch);
        // The cell is opaque in the brush colour; ink may reach beyond it.
        const QRect cell(x, y, g.advance, h);
        const QRect ink = g.ink.translated(x, y);
        const QRect area = cell | ink;
        for (int py = area.top(); py <= area.bottom(); ++py) {
            for (int px = area.left(); px <= area.right(); ++px) {
                if (ink.contains(px, py) && g.mask[size_t(py - ink.top()) * ink.width() + (px - ink.left())])
                    plot(px, py, m_fontColor);
                else if (cell.contains(px, py))
                    plot(px, py, m_brush);
            }
        }
        // The next cell is painted later and covers ink overhanging into it.
        x += g.advance;
    }
}
