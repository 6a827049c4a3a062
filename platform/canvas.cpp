/*
 * Draws lines, rectangles, arcs, text and flood fills straight into the pixels of a 32-bit image
 * and saves that image as a bitmap. The drawing methods clip to the image, write through one raw
 * pointer with the current pen, brush and font colours, and add the box they touched to a pending
 * dirty rectangle, which takeDirty hands over and resets. Lines start from a pen position that
 * MoveTo sets and LineTo carries on. Text is copied from glyph masks rendered once per character,
 * and choosing a font discards the masks of the last one.
 */
#include "platform/canvas.h"

#include "platform/error.h"

#include <QFontMetrics>
#include <QHash>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

// One glyph rendered once, without antialiasing, as a mask of ink pixels
// relative to the top-left corner of its character cell.
struct Glyph
{
    int advance = 0;
    QRect ink;                  // relative to the cell's top-left corner
    std::vector<uint8_t> mask;  // ink.width() x ink.height(), 1 = ink
};

// Renders a character when it is first asked for and keeps the result. The key is one UTF-16 unit,
// and the font is fixed for the life of the cache, so a new font needs a new cache.
class GlyphCache
{
public:
    explicit GlyphCache(const QFont &font) : m_font(font), m_metrics(font) {}

    int height() const { return m_metrics.height(); }

    // The reference holds only until the next insertion, which may move the entries; callers
    // finish with one glyph before they ask for another.
    const Glyph &glyph(QChar ch)
    {
        auto it = m_glyphs.find(ch.unicode());
        if (it == m_glyphs.end())
            it = m_glyphs.insert(ch.unicode(), render(ch));
        return *it;
    }

private:
    Glyph render(QChar ch) const
    {
        Glyph g;
        g.advance = m_metrics.horizontalAdvance(ch);
        // A margin of one cell height on each side catches ink that leaves the cell. An advance of
        // 8 and a height of 16 give an image of 40 x 48.
        const int pad = m_metrics.height();
        QImage img(g.advance + 2 * pad, m_metrics.height() + 2 * pad, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The painter must end before the pixels are read back, hence the inner block.
            QPainter p(&img);
            p.setRenderHint(QPainter::TextAntialiasing, false);
            p.setFont(m_font);
            p.setPen(Qt::black);
            p.drawText(pad, pad + m_metrics.ascent(), QString(ch));
        }
        // The bounds start inside out, so that the first ink pixel sets all four; x2 still at -1
        // afterwards means that there was none.
        int x1 = img.width(), y1 = img.height(), x2 = -1, y2 = -1;
        for (int y = 0; y < img.height(); ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                if ((row[x] & 0xffffff) != 0xffffff) {
                    x1 = std::min(x1, x);
                    x2 = std::max(x2, x);
                    y1 = std::min(y1, y);
                    y2 = std::max(y2, y);
                }
            }
        }
        // A character without ink, such as a space, keeps its advance with a null rectangle and an
        // empty mask.
        if (x2 < 0)
            return g;
        // Without the margin the position is relative to the cell and may be negative: with a pad
        // of 16, ink starting at column 15 gets a left edge of -1.
        g.ink = QRect(QPoint(x1 - pad, y1 - pad), QPoint(x2 - pad, y2 - pad));
        g.mask.resize(size_t(g.ink.width()) * g.ink.height());
        for (int y = 0; y < g.ink.height(); ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y1 + y));
            for (int x = 0; x < g.ink.width(); ++x)
                g.mask[size_t(y) * g.ink.width() + x] = (row[x1 + x] & 0xffffff) != 0xffffff;
        }
        return g;
    }

    QFont m_font;
    QFontMetrics m_metrics;
    QHash<char16_t, Glyph> m_glyphs;
};

Canvas::Canvas(int width, int height)
    : m_image(width, height, QImage::Format_RGB32)
{
    m_image.fill(Qt::white);
    m_bits = reinterpret_cast<QRgb *>(m_image.bits());
    m_w = width;
    m_h = height;
    // Counted in pixels, not bytes, so that y * m_stride + x indexes a pixel from m_bits.
    m_stride = int(m_image.bytesPerLine() / sizeof(QRgb));
    setFont(QStringLiteral("Courier New"), 10);
}

// Defined here because the owning pointer can delete a GlyphCache only where that type is
// complete.
Canvas::~Canvas() = default;

QRgb Canvas::pixel(int x, int y) const
{
    return m_image.pixel(x, y);
}

// Points become pixels at a fixed 96 per inch, whatever the screen: 10 points are 13.33, rounded
// to 13.
void Canvas::setFont(const QString &family, int pointSize)
{
    QFont f(family);
    f.setPixelSize(int(std::lround(pointSize * 96.0 / 72.0)));
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    m_font = f;
    m_glyphs = std::make_unique<GlyphCache>(m_font);
}

// Adds up the same advances by which TextOut steps, so it measures the cells; ink that overhangs
// the last one is not counted.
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
    // Inclusive corners; clipped to the bitmap.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, m_w - 1);
    y2 = std::min(y2, m_h - 1);
    if (x1 > x2 || y1 > y2)
        return;
    // The union is a bounding box: two small changes in opposite corners mark the whole bitmap.
    m_dirty |= QRect(QPoint(x1, y1), QPoint(x2, y2));
}

QRect Canvas::takeDirty()
{
    return std::exchange(m_dirty, QRect());
}

void Canvas::MoveTo(int x, int y)
{
    m_penPos = QPoint(x, y);
}

// From (0,0) to (3,1) this plots (0,0), (1,0) and (2,1) and leaves (3,1) to whatever line goes on
// from there. A line of no length plots nothing.
void Canvas::line(int x0, int y0, int x1, int y1, QRgb c)
{
    // Both ends on one outer side of the bitmap: nothing of it is visible.
    if ((x0 < 0 && x1 < 0) || (y0 < 0 && y1 < 0) || (x0 >= m_w && x1 >= m_w) || (y0 >= m_h && y1 >= m_h))
        return;
    markDirty(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    // Bresenham, the end pixel excluded.
    const long long dx = std::llabs(qint64(x1) - x0), dy = -std::llabs(qint64(y1) - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    long long err = dx + dy;
    int x = x0, y = y0;
    while (x != x1 || y != y1) {
        plot(x, y, c);
        const long long e2 = 2 * err;
        // Both tests use the e2 taken before either step, so one turn of the loop can move in x
        // and y together, which makes a diagonal step.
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

void Canvas::LineTo(int x, int y)
{
    line(m_penPos.x(), m_penPos.y(), x, y, m_pen);
    m_penPos = QPoint(x, y);
}

// Leaves the pen position at the last point, whose pixel stays unpainted. To close an outline the
// first point must be repeated at the end; a single point only moves the pen position.
void Canvas::Polyline(const QPoint *points, int count)
{
    if (count <= 0)
        return;
    MoveTo(points[0].x(), points[0].y());
    for (int i = 1; i < count; ++i)
        LineTo(points[i].x(), points[i].y());
}

// Takes the corners in any order, outlines in the pen colour and fills the inside with the brush.
// Corners (0,0) and (4,3) cover columns 0 to 3 and rows 0 to 2, which leaves two pixels inside.
void Canvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    --x2;
    --y2; // right and bottom edges are exclusive
    if (x2 < x1 || y2 < y1)
        return;
    // Only the loop limits are clipped. The border tests below use the unclipped edges, so a side
    // that lies off the bitmap is not drawn along the bitmap's own edge.
    const int cx1 = std::max(x1, 0), cx2 = std::min(x2, m_w - 1);
    const int cy1 = std::max(y1, 0), cy2 = std::min(y2, m_h - 1);
    if (cx1 > cx2 || cy1 > cy2)
        return;
    markDirty(x1, y1, x2, y2);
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
    // Positive when b points counter-clockwise from a: (1,0) and (0,1) give 1.
    return ax * by - ay * bx;
}

// Is the direction v within the counter-clockwise sweep from s to e?
inline bool inSweep(double vx, double vy, double sx, double sy, double ex, double ey, bool reflex)
{
    // Both ends count as inside. For the half turn from (1,0) to (-1,0), the direction (0,1) gives
    // 1 and 1 and is in, while (0,-1) gives -1 and is out.
    if (!reflex)
        return cross(sx, sy, vx, vy) >= 0 && cross(vx, vy, ex, ey) >= 0;
    // More than a half turn: v is in unless it lies strictly inside the
    // remaining sweep from e to s.
    return !(cross(ex, ey, vx, vy) > 0 && cross(vx, vy, sx, sy) > 0);
}

} // namespace

// Draws the outline of the ellipse in the box, counter-clockwise from the ray through (x3,y3) to
// the ray through (x4,y4). Those points give directions only and need not lie on the ellipse. The
// pen position is neither used nor moved.
void Canvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    const int right = x2 - 1, bottom = y2 - 1; // exclusive edges
    if (right < x1 || bottom < y1)
        return;
    if (right < 0 || bottom < 0 || x1 >= m_w || y1 >= m_h)
        return;

    const double cx = (x1 + right) / 2.0, cy = (y1 + bottom) / 2.0;
    const double a = (right - x1) / 2.0, b = (bottom - y1) / 2.0;

    // Ray directions in "y up" coordinates, so that counter-clockwise on the
    // screen is the mathematical positive sense.
    const double sx = x3 - cx, sy = cy - y3;
    const double ex = x4 - cx, ey = cy - y4;
    // Rays in the same direction mean the full ellipse, not an empty arc.
    const bool whole = (x3 == x4 && y3 == y4) || (cross(sx, sy, ex, ey) == 0 && sx * ex + sy * ey > 0);
    // Opposite rays make exactly a half turn, which the plain test covers.
    const bool reflex = cross(sx, sy, ex, ey) < 0;

    const QRgb c = m_pen;
    auto put = [&](int px, int py) {
        // As unsigned, a negative coordinate becomes a huge one, so a single comparison checks
        // both ends of the range.
        if (unsigned(px) >= unsigned(m_w) || unsigned(py) >= unsigned(m_h))
            return;
        if (!whole && !inSweep(px - cx, cy - py, sx, sy, ex, ey, reflex))
            return;
        m_bits[size_t(py) * m_stride + px] = c;
    };

    markDirty(x1, y1, right, bottom);

    // Columns where the outline is flatter than 45 degrees, then rows where it
    // is steeper, so that the outline is one pixel thick and connected.
    const double diag = std::sqrt(a * a + b * b);
    // The slope reaches 45 degrees at a * a / diag from the centre. For a circle of radius 10
    // centred on 10 that is 7.07; with the half pixel and outward rounding, columns 2 to 18 are
    // walked, so this pass meets the one over the rows.
    const double colReach = diag > 0 ? a * a / diag + 0.5 : a + 0.5;
    const double rowReach = diag > 0 ? b * b / diag + 0.5 : b + 0.5;

    const int colFrom = std::max(x1, int(std::floor(cx - colReach))), colTo = std::min(right, int(std::ceil(cx + colReach)));
    for (int x = std::max(colFrom, 0); x <= std::min(colTo, m_w - 1); ++x) {
        // A box one pixel wide has a radius of 0, which must not be divided by.
        const double t = a > 0 ? (x - cx) / a : 0.0;
        if (std::fabs(t) > 1.0)
            continue;
        const double dy = b * std::sqrt(std::max(0.0, 1.0 - t * t));
        // Floor after adding a half rounds negative positions the same way as positive ones, where
        // a cast alone would cut towards zero.
        put(x, int(std::floor(cy - dy + 0.5)));
        put(x, int(std::floor(cy + dy + 0.5)));
    }
    const int rowFrom = std::max(y1, int(std::floor(cy - rowReach))), rowTo = std::min(bottom, int(std::ceil(cy + rowReach)));
    for (int y = std::max(rowFrom, 0); y <= std::min(rowTo, m_h - 1); ++y) {
        const double t = b > 0 ? (y - cy) / b : 0.0;
        if (std::fabs(t) > 1.0)
            continue;
        const double dx = a * std::sqrt(std::max(0.0, 1.0 - t * t));
        put(int(std::floor(cx - dx + 0.5)), y);
        put(int(std::floor(cx + dx + 0.5)), y);
    }
}

// (x, y) is the top-left corner of the first cell, not the baseline. Cells are painted from left
// to right with their background, so a cell covers ink that the character before it pushed into
// its area.
void Canvas::TextOut(int x, int y, const QString &text)
{
    const int h = m_glyphs->height();
    for (QChar ch : text) {
        const Glyph &g = m_glyphs->glyph(ch);
        const QRect cell(x, y, g.advance, h);
        const QRect ink = g.ink.translated(x, y);
        // Ink may reach outside the cell, so both are walked; null ink leaves just the cell.
        const QRect area = cell | ink;
        const QRect clipped = area & QRect(0, 0, m_w, m_h);
        if (!clipped.isEmpty()) {
            markDirty(clipped.left(), clipped.top(), clipped.right(), clipped.bottom());
            for (int py = clipped.top(); py <= clipped.bottom(); ++py) {
                QRgb *row = m_bits + size_t(py) * m_stride;
                const bool inkRow = py >= ink.top() && py <= ink.bottom();
                const uint8_t *maskRow = inkRow ? g.mask.data() + size_t(py - ink.top()) * g.ink.width() : nullptr;
                const bool cellRow = py >= cell.top() && py <= cell.bottom();
                for (int px = clipped.left(); px <= clipped.right(); ++px) {
                    const bool isInk = maskRow && px >= ink.left() && px <= ink.right() && maskRow[px - ink.left()];
                    if (isInk)
                        row[px] = m_fontColor;
                    else if (cellRow && px >= cell.left() && px <= cell.right())
                        row[px] = m_brush;
                }
            }
        }
        x += g.advance;
    }
}

void Canvas::FloodFill(int x, int y, QRgb border)
{
    // Pixels are compared whole, top byte included, so the border colour gets the opaque one:
    // 0x0000ff becomes 0xff0000ff.
    border |= 0xff000000u;
    if (unsigned(x) >= unsigned(m_w) || unsigned(y) >= unsigned(m_h))
        return;
    auto at = [&](int px, int py) -> QRgb & { return m_bits[size_t(py) * m_stride + px]; };
    if (at(x, y) == border)
        return;
    // A pixel belongs to the fill when it is four-connected to the start
    // through pixels that are not of the border colour, whatever their colour.
    std::vector<uint8_t> seen(size_t(m_w) * m_h, 0);
    // Holds one starting pixel for each open run still to be filled, not one for each pixel.
    std::vector<QPoint> stack{QPoint(x, y)};
    int minX = x, maxX = x, minY = y, maxY = y;
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        int py = p.y();
        // A run can be queued from the row above and from the row below; whichever entry comes
        // later is dropped here.
        if (seen[size_t(py) * m_w + p.x()])
            continue;
        int left = p.x(), right = p.x();
        while (left > 0 && at(left - 1, py) != border && !seen[size_t(py) * m_w + left - 1])
            --left;
        while (right < m_w - 1 && at(right + 1, py) != border && !seen[size_t(py) * m_w + right + 1])
            ++right;
        for (int px = left; px <= right; ++px) {
            at(px, py) = m_brush;
            // The brush may differ from the border colour, so painted pixels would still look
            // open; without this mark the fill would not end.
            seen[size_t(py) * m_w + px] = 1;
        }
        minX = std::min(minX, left);
        maxX = std::max(maxX, right);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
        for (int ny : {py - 1, py + 1}) {
            if (ny < 0 || ny >= m_h)
                continue;
            // Queues only the first pixel of each open stretch: under a run from 0 to 8 with
            // columns 2, 3 and 6 open, that is 2 and 6.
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

// Data goes to a temporary file that replaces the target only on commit, so a failed save leaves
// an existing file as it was.
void Canvas::SaveToFile(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    QImageWriter writer(&file, "bmp");
    // Commit is tried only after the image was encoded. If the writer reports no error of its own,
    // the failure came from the file, and its message is used.
    if (!writer.write(m_image) || !file.commit())
        throw Error(QStringLiteral("Cannot write file \"%1\". %2")
                        .arg(path, writer.error() != QImageWriter::UnknownError ? writer.errorString() : file.errorString()));
}

} // namespace platform
