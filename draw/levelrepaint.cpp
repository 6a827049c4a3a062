#include "draw/levelrepaint.h"

#include "canvas/canvas.h"
#include "draw/draw.h"
#include "draw/surface.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int S = Spacing;
// Pieces an arch's line is covered by: short enough that a long slanted
// arch brings in only the figures near its line.
constexpr double StripLength = 32;

// A box with inclusive corners anywhere in 64 bits.
struct Box
{
    qint64 left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left || bottom < top; }
    void add(qint64 l, qint64 t, qint64 r, qint64 b)
    {
        if (empty()) {
            *this = {l, t, r, b};
            return;
        }
        left = std::min(left, l);
        top = std::min(top, t);
        right = std::max(right, r);
        bottom = std::max(bottom, b);
    }
    // The part on a canvas of w x h, grown by a pixel on each side.
    QRect onCanvas(int w, int h) const
    {
        if (empty())
            return {};
        const qint64 l = std::max<qint64>(left - 1, 0), t = std::max<qint64>(top - 1, 0);
        const qint64 r = std::min<qint64>(right + 1, w - 1), b = std::min<qint64>(bottom + 1, h - 1);
        if (l > r || t > b)
            return {};
        return QRect(QPoint(int(l), int(t)), QPoint(int(r), int(b)));
    }
};

// The box of every pixel a figure may write, read off the calls its painter makes.
class FootprintSurface final : public draw::Surface
{
public:
    explicit FootprintSurface(const platform::Canvas &canvas) : m_canvas(canvas) {}

    Box box;

    void setPenColor(QRgb) override {}
    void setFontColor(QRgb) override {}
    void MoveTo(int x, int y) override { m_pen = QPoint(x, y); }
    void LineTo(int x, int y) override
    {
        box.add(std::min(m_pen.x(), x), std::min(m_pen.y(), y), std::max(m_pen.x(), x), std::max(m_pen.y(), y));
        m_pen = QPoint(x, y);
    }
    void Arc(int x1, int y1, int x2, int y2, int, int, int, int) override { addBox(x1, y1, x2, y2); }
    void Rectangle(int x1, int y1, int x2, int y2) override { addBox(x1, y1, x2, y2); }
    void TextOut(int x, int y, const QString &text) override
    {
        const QRect r = m_canvas.textBounds(x, y, text);
        if (!r.isEmpty())
            box.add(r.left(), r.top(), r.right(), r.bottom());
    }

private:
    // A box whose right and bottom edges lie outside it.
    void addBox(qint64 x1, qint64 y1, qint64 x2, qint64 y2)
    {
        box.add(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) - 1, std::max(y1, y2) - 1);
    }

    const platform::Canvas &m_canvas;
    QPoint m_pen;
};

} // namespace

LevelRepaint::LevelRepaint(platform::Canvas &canvas, const list &level)
    : m_canvas(canvas), m_level(level), m_before(looksOf(level))
{ }

LevelRepaint::Looks LevelRepaint::looksOf(const list &level)
{
    Looks looks;
    looks.elements.resize(MaxElements);
    looks.arches.resize(MaxArches);
    for (int i = 0; i < MaxElements; ++i)
        if (const ElementSlot &slot = level.ElementSlots[i]; slot.Used)
            looks.elements[i] = LookOf(*slot.Element);
    for (int i = 0; i < MaxArches; ++i)
        if (const Arch &arch = level.ArchSlots[i]; arch.Used)
            looks.arches[i] = LookOf(arch);
    return looks;
}

void LevelRepaint::finish()
{
    const Looks now = looksOf(m_level);
    for (int i = 0; i < MaxElements; ++i) {
        const auto &was = m_before.elements[i], &is = now.elements[i];
        if (was == is && std::find(m_forced.begin(), m_forced.end(), i) == m_forced.end())
            continue;
        if (was)
            addElement(*was);
        if (is)
            addElement(*is);
    }
    for (int i = 0; i < MaxArches; ++i) {
        const auto &was = m_before.arches[i], &is = now.arches[i];
        if (was != is)
            addArch(was ? &*was : nullptr, is ? &*is : nullptr);
    }
    if (m_area.empty())
        return;
    // Measured after the footprints, which wrote no glyph they did not look at.
    m_reach = m_canvas.glyphReach();
    qint64 covered = 0;
    for (const QRect &r : m_area) {
        m_areaBox |= r;
        covered += qint64(r.width()) * r.height();
    }
    // Past a third of the canvas the clipping costs more than it saves.
    if (3 * covered > qint64(m_canvas.width()) * m_canvas.height())
        paintWhole(now);
    else
        paintClipped(now);
}

void LevelRepaint::addElement(const ElementLook &look)
{
    FootprintSurface footprint(m_canvas);
    DrawElement(footprint, look, Normal);
    const QRect r = footprint.box.onCanvas(m_canvas.width(), m_canvas.height());
    if (r.isEmpty())
        return;
    // A small step leaves the old and the new place overlapping: one piece.
    if (!m_area.empty() && m_area.back().intersects(r))
        m_area.back() |= r;
    else
        m_area.push_back(r);
}

void LevelRepaint::addArch(const ArchLook *was, const ArchLook *is)
{
    const int w = m_canvas.width(), h = m_canvas.height();
    for (const ArchLook *look : {was, is}) {
        if (!look)
            continue;
        FootprintSurface marker(m_canvas);
        marker.Rectangle(look->MarkerLeft, look->MarkerTop, look->MarkerRight, look->MarkerBottom);
        if (const QRect r = marker.box.onCanvas(w, h); !r.isEmpty())
            m_area.push_back(r);
    }
    // The old and the new line cut into as many strips each: a strip of one
    // that meets the same strip of the other joins it, as they mostly do
    // when one end moved a little, so that no figure is painted twice there.
    const std::vector<QRect> before = was ? strips(*was) : std::vector<QRect>();
    const std::vector<QRect> after = is ? strips(*is) : std::vector<QRect>();
    for (size_t j = 0; j < std::max(before.size(), after.size()); ++j) {
        const QRect a = j < before.size() ? before[j] : QRect(), b = j < after.size() ? after[j] : QRect();
        if (!a.isEmpty() && !b.isEmpty() && a.intersects(b)) {
            m_area.push_back(a | b);
            continue;
        }
        for (const QRect &r : {a, b})
            if (!r.isEmpty())
                m_area.push_back(r);
    }
}

std::vector<QRect> LevelRepaint::strips(const ArchLook &look) const
{
    const int w = m_canvas.width(), h = m_canvas.height();
    // The part of the line over the canvas (with a margin), in pieces along
    // it from its end to its start.
    const double ax = look.End.x(), ay = look.End.y();
    const double dx = double(look.Start.x()) - ax, dy = double(look.Start.y()) - ay;
    double t0 = 0, t1 = 1;
    const auto cut = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double t = q / p;
        if (p < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        return t0 <= t1;
    };
    const double m = 4;
    if (!cut(-dx, ax + m) || !cut(dx, w - 1 + m - ax) || !cut(-dy, ay + m) || !cut(dy, h - 1 + m - ay))
        return {};
    const double along = std::max(std::fabs(dx), std::fabs(dy)) * (t1 - t0);
    const int pieces = std::max(1, int(std::ceil(along / StripLength)));
    std::vector<QRect> out;
    out.reserve(pieces);
    for (int j = 0; j < pieces; ++j) {
        const double u0 = t0 + (t1 - t0) * j / pieces, u1 = t0 + (t1 - t0) * (j + 1) / pieces;
        const double x0 = ax + dx * u0, y0 = ay + dy * u0, x1 = ax + dx * u1, y1 = ay + dy * u1;
        Box strip;
        strip.add(qint64(std::floor(std::min(x0, x1))) - 1, qint64(std::floor(std::min(y0, y1))) - 1,
                  qint64(std::ceil(std::max(x0, x1))) + 1, qint64(std::ceil(std::max(y0, y1))) + 1);
        out.push_back(strip.onCanvas(w, h));
    }
    return out;
}

bool LevelRepaint::pickClip(qint64 left, qint64 top, qint64 right, qint64 bottom)
{
    if (right < m_areaBox.left() || left > m_areaBox.right() || bottom < m_areaBox.top() || top > m_areaBox.bottom())
        return false;
    m_clip.clear();
    for (const QRect &r : m_area)
        if (left <= r.right() && right >= r.left() && top <= r.bottom() && bottom >= r.top())
            m_clip.push_back(r);
    return !m_clip.empty();
}

bool LevelRepaint::pickElement(const ElementLook &e)
{
    // Labels keep to the box, each character within an 8 x 12 cell the
    // glyph reaches beyond by at most m_reach; corner squares reach S out,
    // switch marks 2 S sideways and up or down as far as their count takes them.
    qint64 up = std::max(S, m_reach) + 2, side = std::max(2 * S, m_reach) + 2;
    if (e.Kind == Switch)
        up += S * (2 * std::max(DrawnAlternatives(e.SwitchNum), 1) - 1);
    if (!pickClip(qint64(e.X) - side, qint64(e.Y) - up, qint64(e.X) + e.Length + side, qint64(e.Y) + e.Width + up))
        return false;
    m_canvas.setClip(m_clip);
    return true;
}

bool LevelRepaint::pickArch(const ArchLook &a)
{
    const qint64 left = std::min({a.Start.x(), a.End.x(), a.MarkerLeft, a.MarkerRight});
    const qint64 right = std::max({a.Start.x(), a.End.x(), a.MarkerLeft, a.MarkerRight});
    const qint64 top = std::min({a.Start.y(), a.End.y(), a.MarkerTop, a.MarkerBottom});
    const qint64 bottom = std::max({a.Start.y(), a.End.y(), a.MarkerTop, a.MarkerBottom});
    if (!pickClip(left, top, right, bottom))
        return false;
    // A slanted line's box meets far more of the area than the line does.
    if (m_clip.size() > 1 && a.Start.x() != a.End.x() && a.Start.y() != a.End.y())
        keepNearLine(a);
    if (m_clip.empty())
        return false;
    m_canvas.setClip(m_clip);
    return true;
}

void LevelRepaint::keepNearLine(const ArchLook &a)
{
    const double ax = a.End.x(), ay = a.End.y(), dx = double(a.Start.x()) - ax, dy = double(a.Start.y()) - ay;
    const double length = std::sqrt(dx * dx + dy * dy);
    std::erase_if(m_clip, [&](const QRect &r) {
        if (a.MarkerLeft <= r.right() && a.MarkerRight >= r.left() && a.MarkerTop <= r.bottom()
            && a.MarkerBottom >= r.top())
            return false;
        // The distance from the rectangle's centre to the line against a bound
        // of its half diagonal.
        const double cx = (r.left() + r.right()) / 2.0, cy = (r.top() + r.bottom()) / 2.0;
        return std::fabs((cx - ax) * dy - (cy - ay) * dx) > ((r.width() + r.height()) / 2.0 + 2) * length;
    });
}

void LevelRepaint::paintClipped(const Looks &now)
{
    draw::CanvasSurface surface(m_canvas);
    // Erasing every old figure leaves the area white where the level drew
    // and as it was elsewhere, which is white too: the canvas holds nothing
    // but the level's figures. So the area is made white at once.
    m_canvas.setPenColor(platform::clWhite);
    m_canvas.setBrushColor(platform::clWhite);
    for (const QRect &r : m_area)
        m_canvas.Rectangle(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    for (const auto &look : now.elements)
        if (look && pickElement(*look))
            DrawElement(surface, *look, Normal);
    for (const auto &look : now.arches)
        if (look && pickArch(*look))
            DrawArch(surface, *look, Normal);
    m_canvas.clearClip();
}

void LevelRepaint::paintWhole(const Looks &now)
{
    draw::CanvasSurface surface(m_canvas);
    const auto paint = [&](const Looks &looks, DrawMode mode) {
        for (const auto &look : looks.elements)
            if (look)
                DrawElement(surface, *look, mode);
        for (const auto &look : looks.arches)
            if (look)
                DrawArch(surface, *look, mode);
    };
    paint(m_before, Erase);
    paint(now, Normal);
}
