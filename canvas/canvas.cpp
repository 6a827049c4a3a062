#include "canvas/canvas.h"

#include "core/error.h"

#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace platform {

// One glyph rendered once, without antialiasing. What TextOut writes is
// worked out here once, over the glyph's area (its character cell joined with
// its ink), relative to the cell's top-left corner: ink takes the font
// colour, the rest of the cell the brush colour, and pixels outside the cell
// that carry no ink stay as they are.
struct Glyph
{
    int advance = 0;
    QRect area;                 // empty when the glyph paints nothing
    std::vector<QRgb> inkBits;  // per area pixel: all ones on ink
    std::vector<QRgb> keepBits; // per area pixel: all ones where the pixel stays
    bool opaque = false;        // the ink lies within the cell: every area pixel is written
};

class GlyphCache
{
public:
    explicit GlyphCache(const QFont &font) : m_font(font), m_metrics(font), m_height(m_metrics.height()) {}

    // The height of every character cell.
    int height() const { return m_height; }
    // How far the glyphs rendered so far reach beyond an 8 x 12 cell.
    int reach() const { return m_reach; }

    const Glyph &glyph(QChar ch)
    {
        // Latin and Cyrillic, which nearly every label is made of, skip the hash.
        const char16_t code = ch.unicode();
        if (code < m_common.size() && m_common[code])
            return *m_common[code];
        auto it = m_glyphs.find(code);
        if (it == m_glyphs.end())
            it = m_glyphs.emplace(code, render(ch)).first;
        if (code < m_common.size())
            m_common[code] = &it->second; // map nodes never move
        return it->second;
    }

private:
    Glyph render(QChar ch)
    {
        Glyph g;
        g.advance = m_metrics.horizontalAdvance(ch);
        const int pad = m_metrics.height();
        QImage img(g.advance + 2 * pad, m_metrics.height() + 2 * pad, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::TextAntialiasing, false);
            p.setFont(m_font);
            p.setPen(Qt::black);
            p.drawText(pad, pad + m_metrics.ascent(), QString(ch));
        }
        auto isInk = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < img.width() && y < img.height() && (img.pixel(x, y) & 0xffffff) != 0xffffff;
        };
        int x1 = img.width(), y1 = img.height(), x2 = -1, y2 = -1;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                if (isInk(x, y)) {
                    x1 = std::min(x1, x);
                    x2 = std::max(x2, x);
                    y1 = std::min(y1, y);
                    y2 = std::max(y2, y);
                }
            }
        }
        const QRect cell(0, 0, g.advance, m_height);
        const QRect ink = x2 < 0 ? QRect() : QRect(QPoint(x1 - pad, y1 - pad), QPoint(x2 - pad, y2 - pad));
        g.area = cell | ink;
        if (g.area.isEmpty())
            return g;
        m_reach = std::max({m_reach, -g.area.left(), -g.area.top(), g.area.right() - 7, g.area.bottom() - 11});
        g.inkBits.resize(size_t(g.area.width()) * g.area.height());
        g.keepBits.resize(g.inkBits.size());
        size_t i = 0;
        for (int y = g.area.top(); y <= g.area.bottom(); ++y) {
            for (int x = g.area.left(); x <= g.area.right(); ++x, ++i) {
                const bool inInk = ink.contains(x, y) && isInk(x + pad, y + pad);
                const bool inCell = y >= cell.top() && y <= cell.bottom() && x >= cell.left() && x <= cell.right();
                g.inkBits[i] = inInk ? ~0u : 0u;
                g.keepBits[i] = inInk || inCell ? 0u : ~0u;
            }
        }
        g.opaque = std::all_of(g.keepBits.begin(), g.keepBits.end(), [](QRgb keep) { return keep == 0; });
        return g;
    }

    QFont m_font;
    QFontMetrics m_metrics;
    int m_height;
    int m_reach = 0;
    std::unordered_map<char16_t, Glyph> m_glyphs;
    std::array<const Glyph *, 0x500> m_common{};
};

// Rasterising an arc is the dear part of a diagram, and a repaint draws the
// same arcs again and again: every element that did not move. The pixels of
// an arc are kept by its arguments, in two generations so that the arcs in
// use stay while those of old positions are dropped.
class ArcCache
{
public:
    using Key = std::array<int, 8>;

    template<typename Raster>
    const std::vector<uint32_t> &pixels(const Key &key, Raster raster)
    {
        if (auto it = m_current.find(key); it != m_current.end())
            return it->second;
        if (m_current.size() >= GenerationSize) {
            m_previous = std::move(m_current);
            m_current.clear();
        }
        if (auto it = m_previous.find(key); it != m_previous.end()) {
            auto moved = m_current.emplace(key, std::move(it->second)).first;
            m_previous.erase(it);
            return moved->second;
        }
        return m_current.emplace(key, raster()).first->second;
    }

private:
    static constexpr size_t GenerationSize = 2048;

    struct Hash
    {
        size_t operator()(const Key &key) const
        {
            size_t h = 0;
            for (int v : key)
                h = h * 1000003u ^ size_t(uint32_t(v));
            return h;
        }
    };
    std::unordered_map<Key, std::vector<uint32_t>, Hash> m_current, m_previous;
};

Canvas::Canvas(int width, int height)
    : m_image(width, height, QImage::Format_RGB32)
{
    m_image.fill(Qt::white);
    m_bits = reinterpret_cast<QRgb *>(m_image.bits());
    m_w = width;
    m_h = height;
    m_stride = int(m_image.bytesPerLine() / sizeof(QRgb));
    m_arcs = std::make_unique<ArcCache>();
    setFont(QString::fromLatin1(CanvasFontName), CanvasFontSize);
}

Canvas::~Canvas() = default;

QRgb Canvas::pixel(int x, int y) const
{
    return m_image.pixel(x, y);
}

void Canvas::setFont(const QString &family, int pointSize)
{
    QFont f(family);
    f.setPixelSize(int(std::lround(pointSize * 96.0 / 72.0)));
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    // Glyphs rendered for the same font stay good.
    if (m_glyphs && f == m_font)
        return;
    m_font = f;
    m_glyphs = std::make_unique<GlyphCache>(m_font);
}

int Canvas::textWidth(const QString &text) const
{
    int w = 0;
    for (QChar ch : text)
        w += m_glyphs->glyph(ch).advance;
    return w;
}

int Canvas::textHeight() const
{
    return m_glyphs->height();
}

void Canvas::markDirty(int x1, int y1, int x2, int y2)
{
    ownPixels();
    // Inclusive corners; clipped to the bitmap.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, m_w - 1);
    y2 = std::min(y2, m_h - 1);
    if (x1 > x2 || y1 > y2)
        return;
    if (m_dirty.isNull())
        m_dirty.setCoords(x1, y1, x2, y2);
    else
        m_dirty.setCoords(std::min(x1, m_dirty.left()), std::min(y1, m_dirty.top()), std::max(x2, m_dirty.right()),
                          std::max(y2, m_dirty.bottom()));
}

QRect Canvas::takeDirty()
{
    return std::exchange(m_dirty, QRect());
}

void Canvas::setClip(const std::vector<QRect> &rects)
{
    const QRect bitmap(0, 0, m_w, m_h);
    m_clip.clear();
    for (const QRect &r : rects)
        if (const QRect b = r & bitmap; !b.isEmpty())
            m_clip.push_back(b);
    m_clipping = true;
}

void Canvas::clearClip()
{
    m_clip.clear();
    m_clipping = false;
}

QRect Canvas::textBounds(int x, int y, const QString &text) const
{
    QRect bounds;
    qint64 at = x;
    for (QChar ch : text) {
        const Glyph &g = m_glyphs->glyph(ch);
        if (!g.area.isEmpty()) {
            // Clamped: only what may lie on the bitmap matters.
            const auto clamp = [](qint64 v) { return int(std::clamp<qint64>(v, -(1 << 24), 1 << 24)); };
            bounds |= QRect(QPoint(clamp(at + g.area.left()), clamp(qint64(y) + g.area.top())),
                            QPoint(clamp(at + g.area.right()), clamp(qint64(y) + g.area.bottom())));
        }
        at += g.advance;
    }
    return bounds;
}

bool Canvas::clipMeets(int left, int top, int right, int bottom) const
{
    if (!m_clipping)
        return true;
    for (const QRect &b : m_clip)
        if (left <= b.right() && right >= b.left() && top <= b.bottom() && bottom >= b.top())
            return true;
    return false;
}

int Canvas::glyphReach() const
{
    return m_glyphs->reach();
}

void Canvas::MoveTo(int x, int y)
{
    m_penPos = QPoint(x, y);
}

void Canvas::line(int x0, int y0, int x1, int y1, QRgb c)
{
    if (x0 == x1 && y0 == y1)
        return;
    eachBound(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1),
              [&](const QRect &b) { lineIn(x0, y0, x1, y1, c, b); });
}

void Canvas::lineIn(int x0, int y0, int x1, int y1, QRgb c, const QRect &b)
{
    const int bl = b.left(), bt = b.top(), br = b.right(), bb = b.bottom();
    // Both ends on one outer side of the bounds: nothing of it is visible.
    if ((x0 < bl && x1 < bl) || (y0 < bt && y1 < bt) || (x0 > br && x1 > br) || (y0 > bb && y1 > bb))
        return;
    // Level and upright lines, most of a diagram, as plain runs: the same
    // pixels Bresenham gives them.
    if (y0 == y1) {
        const int from = std::max(x0 < x1 ? x0 : x1 + 1, bl), to = std::min(x0 < x1 ? x1 - 1 : x0, br);
        if (from > to)
            return;
        markDirty(from, y0, to, y0);
        QRgb *row = m_bits + size_t(y0) * m_stride;
        for (int x = from; x <= to; ++x)
            row[x] = c;
        return;
    }
    if (x0 == x1) {
        const int from = std::max(y0 < y1 ? y0 : y1 + 1, bt), to = std::min(y0 < y1 ? y1 - 1 : y0, bb);
        if (from > to)
            return;
        markDirty(x0, from, x0, to);
        for (int y = from; y <= to; ++y)
            m_bits[size_t(y) * m_stride + x0] = c;
        return;
    }
    // Bresenham, the end pixel excluded, walked only within the bounds.
    // The error term depends on nothing but the steps taken along each axis,
    // so the walk can start at the first step whose pixel lies in the bounds
    // with the error term it would have had there, and stop after the last.
    // Along the major axis u, step t (0 <= t < major) paints the pixel whose
    // minor coordinate has moved floor((2 minor t + major) / (2 major)) times.
    const qint64 dx = std::llabs(qint64(x1) - x0), dy = std::llabs(qint64(y1) - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const bool flat = dx >= dy;
    const qint64 major = flat ? dx : dy, minor = flat ? dy : dx;
    // The steps t along an axis from p0 in direction s that stay within [from, to].
    auto within = [](int p0, int s, int from, int to, qint64 &lo, qint64 &hi) {
        lo = s > 0 ? qint64(from) - p0 : qint64(p0) - to;
        hi = s > 0 ? qint64(to) - p0 : qint64(p0) - from;
    };
    qint64 tlo, thi, mlo, mhi;
    within(flat ? x0 : y0, flat ? sx : sy, flat ? bl : bt, flat ? br : bb, tlo, thi);
    within(flat ? y0 : x0, flat ? sy : sx, flat ? bt : bl, flat ? bb : br, mlo, mhi);
    // The first step whose minor coordinate has moved m times, kept within
    // [0, major]. The product reaches 2^65: 128-bit.
    auto firstStep = [&](qint64 m) {
        const __int128 num = __int128(major) * (2 * m - 1), den = 2 * __int128(minor);
        const __int128 t = num >= 0 ? (num + den - 1) / den : -(-num / den);
        return qint64(std::clamp<__int128>(t, 0, major));
    };
    tlo = std::max({tlo, qint64(0), firstStep(mlo)});
    thi = std::min({thi, major - 1, firstStep(mhi + 1) - 1});
    if (tlo > thi)
        return;
    const auto movedAt = [&](qint64 t) { return qint64((2 * __int128(minor) * t + major) / (2 * __int128(major))); };
    const qint64 i = flat ? tlo : movedAt(tlo), j = flat ? movedAt(tlo) : tlo; // steps along x and y
    const qint64 iEnd = flat ? thi : movedAt(thi), jEnd = flat ? movedAt(thi) : thi;
    int x = int(x0 + sx * i), y = int(y0 + sy * j);
    const int xEnd = int(x0 + sx * iEnd), yEnd = int(y0 + sy * jEnd);
    markDirty(std::min(x, xEnd), std::min(y, yEnd), std::max(x, xEnd), std::max(y, yEnd));
    // Within a few times 2^32 wherever the walk goes.
    long long err = qint64(__int128(dx) * (1 + j) - __int128(dy) * (1 + i));
    for (qint64 t = tlo; t <= thi; ++t) {
        m_bits[size_t(y) * m_stride + x] = c;
        const long long e2 = 2 * err;
        if (e2 >= -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void Canvas::LineTo(int x, int y)
{
    line(m_penPos.x(), m_penPos.y(), x, y, m_pen);
    m_penPos = QPoint(x, y);
}

void Canvas::Polyline(const QPoint *points, int count)
{
    if (count <= 0)
        return;
    MoveTo(points[0].x(), points[0].y());
    for (int i = 1; i < count; ++i)
        LineTo(points[i].x(), points[i].y());
}

void Canvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    if (x2 == x1 || y2 == y1)
        return;
    --x2;
    --y2; // right and bottom edges are exclusive
    eachBound(x1, y1, x2, y2, [&](const QRect &b) { rectangleIn(x1, y1, x2, y2, b); });
}

void Canvas::rectangleIn(int x1, int y1, int x2, int y2, const QRect &b)
{
    const int cx1 = std::max(x1, b.left()), cx2 = std::min(x2, b.right());
    const int cy1 = std::max(y1, b.top()), cy2 = std::min(y2, b.bottom());
    if (cx1 > cx2 || cy1 > cy2)
        return;
    markDirty(cx1, cy1, cx2, cy2);
    for (int y = cy1; y <= cy2; ++y) {
        QRgb *row = m_bits + size_t(y) * m_stride;
        const bool edgeRow = (y == y1 || y == y2);
        for (int x = cx1; x <= cx2; ++x)
            row[x] = (edgeRow || x == x1 || x == x2) ? m_pen : m_brush;
    }
}

namespace {

// z-component of the cross product of two vectors in "y up" coordinates.
inline double cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// Is the direction v within the counter-clockwise sweep from s to e?
inline bool inSweep(double vx, double vy, double sx, double sy, double ex, double ey, bool reflex)
{
    if (!reflex)
        return cross(sx, sy, vx, vy) >= 0 && cross(vx, vy, ex, ey) >= 0;
    // More than a half turn: v is in unless it lies strictly inside the
    // remaining sweep from e to s.
    return !(cross(ex, ey, vx, vy) > 0 && cross(vx, vy, sx, sy) > 0);
}

} // namespace

void Canvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    if (x2 == x1 || y2 == y1)
        return;
    const int right = x2 - 1, bottom = y2 - 1; // exclusive edges
    if (right < 0 || bottom < 0 || x1 >= m_w || y1 >= m_h)
        return;

    const auto &pixels = m_arcs->pixels({x1, y1, x2, y2, x3, y3, x4, y4},
                                        [&] { return rasterArc(x1, y1, right, bottom, x3, y3, x4, y4); });
    const QRgb c = m_pen;
    if (!m_clipping) {
        markDirty(x1, y1, right, bottom);
        for (uint32_t i : pixels)
            m_bits[i] = c;
        return;
    }
    // The pixels come in bitmap order: those on a bound's rows are one run.
    const uint32_t stride = uint32_t(m_stride);
    eachBound(x1, y1, right, bottom, [&](const QRect &b) {
        markDirty(std::max(x1, b.left()), std::max(y1, b.top()), std::min(right, b.right()), std::min(bottom, b.bottom()));
        auto it = std::lower_bound(pixels.begin(), pixels.end(), uint32_t(b.top()) * stride);
        const auto end = std::lower_bound(it, pixels.end(), uint32_t(b.bottom() + 1) * stride);
        const uint32_t left = uint32_t(b.left()), width = uint32_t(b.width());
        for (; it != end; ++it)
            if ((*it % stride) - left < width)
                m_bits[*it] = c;
    });
}

std::vector<uint32_t> Canvas::rasterArc(int x1, int y1, int right, int bottom, int x3, int y3, int x4, int y4) const
{
    // In double, as these sums and differences may leave the int range.
    const double cx = (double(x1) + right) / 2, cy = (double(y1) + bottom) / 2;
    const double a = (double(right) - x1) / 2, b = (double(bottom) - y1) / 2;

    // Ray directions in "y up" coordinates, so that counter-clockwise on the
    // screen is the mathematical positive sense.
    const double sx = x3 - cx, sy = cy - y3;
    const double ex = x4 - cx, ey = cy - y4;
    const bool whole = (x3 == x4 && y3 == y4) || (cross(sx, sy, ex, ey) == 0 && sx * ex + sy * ey > 0);
    // Opposite rays make exactly a half turn, which the plain test covers.
    const bool reflex = cross(sx, sy, ex, ey) < 0;

    std::vector<uint32_t> pixels;
    auto put = [&](int px, int py) {
        if (unsigned(px) >= unsigned(m_w) || unsigned(py) >= unsigned(m_h))
            return;
        if (!whole && !inSweep(px - cx, cy - py, sx, sy, ex, ey, reflex))
            return;
        pixels.push_back(uint32_t(size_t(py) * m_stride + px));
    };

    // Columns where the outline is flatter than 45 degrees, then rows where it
    // is steeper, so that the outline is one pixel thick and connected.
    const double diag = std::sqrt(a * a + b * b);
    const double colReach = diag > 0 ? a * a / diag + 0.5 : a + 0.5;
    const double rowReach = diag > 0 ? b * b / diag + 0.5 : b + 0.5;

    // The bounds are clipped to the bitmap before they become ints: those of
    // a box at the ends of the int range do not fit one.
    const auto span = [](double from, double to, int size) {
        return std::pair(int(std::clamp(from, 0.0, double(size))), int(std::clamp(to, -1.0, size - 1.0)));
    };
    const auto [colFrom, colTo]
        = span(std::max<double>(x1, std::floor(cx - colReach)), std::min<double>(right, std::ceil(cx + colReach)), m_w);
    for (int x = colFrom; x <= colTo; ++x) {
        const double t = a > 0 ? (x - cx) / a : 0.0;
        if (std::fabs(t) > 1.0)
            continue;
        const double dy = b * std::sqrt(std::max(0.0, 1.0 - t * t));
        put(x, int(std::floor(cy - dy + 0.5)));
        put(x, int(std::floor(cy + dy + 0.5)));
    }
    const auto [rowFrom, rowTo] = span(
        std::max<double>(y1, std::floor(cy - rowReach)), std::min<double>(bottom, std::ceil(cy + rowReach)), m_h);
    for (int y = rowFrom; y <= rowTo; ++y) {
        const double t = b > 0 ? (y - cy) / b : 0.0;
        if (std::fabs(t) > 1.0)
            continue;
        const double dx = a * std::sqrt(std::max(0.0, 1.0 - t * t));
        put(int(std::floor(cx - dx + 0.5)), y);
        put(int(std::floor(cx + dx + 0.5)), y);
    }
    // Columns and rows meet on many pixels; each is written once.
    std::sort(pixels.begin(), pixels.end());
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    return pixels;
}

namespace {

// Four pixels at once; GCC and Clang map it onto the machine's vector unit.
typedef QRgb Pixels4 __attribute__((vector_size(16)));

inline Pixels4 load4(const QRgb *p)
{
    Pixels4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(QRgb *p, Pixels4 v)
{
    std::memcpy(p, &v, sizeof v);
}

} // namespace

void Canvas::paintGlyph(const Glyph &g, qint64 x, qint64 y)
{
    if (!m_clipping) {
        paintGlyphIn(g, x, y, QRect(0, 0, m_w, m_h));
        return;
    }
    // Beyond the int range the glyph lies off the bitmap.
    const qint64 left = x + g.area.left(), top = y + g.area.top();
    const qint64 right = x + g.area.right(), bottom = y + g.area.bottom();
    if (right < 0 || bottom < 0 || left >= m_w || top >= m_h)
        return;
    eachBound(int(left), int(top), int(right), int(bottom), [&](const QRect &b) { paintGlyphIn(g, x, y, b); });
}

void Canvas::paintGlyphIn(const Glyph &g, qint64 x, qint64 y, const QRect &b)
{
    // 64-bit until clipped: a text far off the bitmap may lie beyond the int range.
    const qint64 areaLeft = x + g.area.left(), areaTop = y + g.area.top();
    const qint64 cutLeft = std::max<qint64>(areaLeft, b.left()), cutRight = std::min<qint64>(x + g.area.right(), b.right());
    const qint64 cutTop = std::max<qint64>(areaTop, b.top()), cutBottom = std::min<qint64>(y + g.area.bottom(), b.bottom());
    if (cutLeft > cutRight || cutTop > cutBottom)
        return;
    const int left = int(cutLeft), right = int(cutRight), top = int(cutTop), bottom = int(cutBottom);
    markDirty(left, top, right, bottom);

    const QRgb font = m_fontColor, brush = m_brush;
    const int areaWidth = g.area.width(), n = right - left + 1;
    const size_t first = size_t(top - areaTop) * areaWidth + size_t(left - areaLeft);
    const QRgb *ink = g.inkBits.data() + first;
    const QRgb *keep = g.keepBits.data() + first;
    QRgb *row = m_bits + size_t(top) * m_stride + left;
    for (int py = top; py <= bottom; ++py, ink += areaWidth, keep += areaWidth, row += m_stride) {
        if (!g.opaque) {
            for (int i = 0; i < n; ++i)
                row[i] = (row[i] & keep[i]) | (font & ink[i]) | (brush & ~(ink[i] | keep[i]));
        } else if (n == 8) {
            // A whole cell of the diagram font: brush where there is no ink,
            // font colour where there is.
            const Pixels4 b = {brush, brush, brush, brush}, d = b ^ font;
            store4(row, b ^ (d & load4(ink)));
            store4(row + 4, b ^ (d & load4(ink + 4)));
        } else {
            for (int i = 0; i < n; ++i)
                row[i] = brush ^ ((brush ^ font) & ink[i]);
        }
    }
}

void Canvas::TextOut(int x, int y, const QString &text)
{
    qint64 at = x; // a long text may run past the int range
    for (QChar ch : text) {
        const Glyph &g = m_glyphs->glyph(ch);
        if (!g.area.isEmpty())
            paintGlyph(g, at, y);
        at += g.advance;
    }
}

void ClearToWhite(Canvas &canvas)
{
    canvas.setBrushColor(clWhite);
    canvas.FloodFill(1, 1, clRed);
}

void PrepareCanvas(Canvas &canvas)
{
    canvas.setFont(QString::fromLatin1(CanvasFontName), CanvasFontSize);
    ClearToWhite(canvas);
}

void Canvas::FloodFill(int x, int y, QRgb border)
{
    ownPixels();
    border |= 0xff000000u;
    if (unsigned(x) >= unsigned(m_w) || unsigned(y) >= unsigned(m_h))
        return;
    auto at = [&](int px, int py) -> QRgb & { return m_bits[size_t(py) * m_stride + px]; };
    if (at(x, y) == border)
        return;
    // Without a pixel of the border colour every pixel is connected to the
    // start: clearing a whole surface this way needs no walk.
    bool bordered = false;
    for (int py = 0; py < m_h && !bordered; ++py) {
        const QRgb *row = m_bits + size_t(py) * m_stride;
        bordered = std::find(row, row + m_w, border) != row + m_w;
    }
    if (!bordered) {
        for (int py = 0; py < m_h; ++py)
            std::fill_n(m_bits + size_t(py) * m_stride, m_w, m_brush);
        markDirty(0, 0, m_w - 1, m_h - 1);
        return;
    }
    // A pixel belongs to the fill when it is four-connected to the start
    // through pixels that are not of the border colour, whatever their colour.
    std::vector<uint8_t> seen(size_t(m_w) * m_h, 0);
    std::vector<QPoint> stack{QPoint(x, y)};
    int minX = x, maxX = x, minY = y, maxY = y;
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        int py = p.y();
        if (seen[size_t(py) * m_w + p.x()])
            continue;
        int left = p.x(), right = p.x();
        while (left > 0 && at(left - 1, py) != border && !seen[size_t(py) * m_w + left - 1])
            --left;
        while (right < m_w - 1 && at(right + 1, py) != border && !seen[size_t(py) * m_w + right + 1])
            ++right;
        for (int px = left; px <= right; ++px) {
            at(px, py) = m_brush;
            seen[size_t(py) * m_w + px] = 1;
        }
        minX = std::min(minX, left);
        maxX = std::max(maxX, right);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
        for (int ny : {py - 1, py + 1}) {
            if (ny < 0 || ny >= m_h)
                continue;
            bool inRun = false;
            for (int px = left; px <= right; ++px) {
                const bool open = at(px, ny) != border && !seen[size_t(ny) * m_w + px];
                if (open && !inRun)
                    stack.emplace_back(px, ny);
                inRun = open;
            }
        }
    }
    markDirty(minX, minY, maxX, maxY);
}

void Canvas::SaveToFile(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    QImageWriter writer(&file, "bmp");
    if (!writer.write(m_image) || !file.commit())
        throw Error(QStringLiteral("Cannot write file \"%1\". %2")
                        .arg(path, writer.error() != QImageWriter::UnknownError ? writer.errorString() : file.errorString()));
}

} // namespace platform
