#pragma once

#include <QLineF>
#include <QList>
#include <QPoint>
#include <QPolygonF>
#include <QRectF>
#include <QRgb>
#include <QString>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

// Where a vector surface puts what the canvas paints: pixel (x, y) is the
// unit square at (x, y), so a one-pixel stroke runs through pixel middles.
namespace draw {

inline QPointF PixelCentre(int x, int y)
{
    return QPointF(x + 0.5, y + 0.5);
}

// The stroke of a canvas line: from the start pixel's near edge to the end
// pixel's near edge, since the canvas leaves the end pixel out. Null when
// the two pixels are one.
inline QLineF LineStroke(QPoint from, QPoint to)
{
    const QPointF a = PixelCentre(from.x(), from.y()), b = PixelCentre(to.x(), to.y());
    const QPointF step = b - a;
    const qreal length = std::hypot(step.x(), step.y());
    if (length == 0)
        return QLineF();
    const QPointF half = step / length * 0.5;
    return QLineF(a - half, b - half);
}

// The box of a canvas figure given by two corners in any order, through the
// middle of its outer pixels: the right and bottom edges lie outside the
// figure. Its width or height is negative when no pixel fits.
inline QRectF FigureBox(int x1, int y1, int x2, int y2)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    return QRectF(x1 + 0.5, y1 + 0.5, double(x2) - x1 - 1, double(y2) - y1 - 1);
}

// Figures reaching farther than this beyond the area a surface shows are cut
// down to that area: coordinates of some 2^31 lose their precision in a
// reader of the file and in the painter's own arc curves, and cost time.
// Nearer ones are drawn as they are.
inline constexpr qreal FarBeyond = 4096;

// The figure's bounds given by two opposite corners.
inline bool ReachesFar(QPointF corner, QPointF opposite, const QRectF &area)
{
    return std::min(corner.x(), opposite.x()) < area.left() - FarBeyond
        || std::max(corner.x(), opposite.x()) > area.right() + FarBeyond
        || std::min(corner.y(), opposite.y()) < area.top() - FarBeyond
        || std::max(corner.y(), opposite.y()) > area.bottom() + FarBeyond;
}

// The part of the stroke within the area, null when none.
inline QLineF ClippedStroke(const QLineF &stroke, const QRectF &area)
{
    // The stroke's parameter range [t0, t1] within each pair of sides.
    const QPointF d = stroke.p2() - stroke.p1();
    qreal t0 = 0, t1 = 1;
    auto within = [&](qreal from, qreal delta, qreal low, qreal high) {
        if (delta == 0)
            return low <= from && from <= high;
        qreal a = (low - from) / delta, b = (high - from) / delta;
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        return t0 < t1;
    };
    if (!within(stroke.x1(), d.x(), area.left(), area.right())
        || !within(stroke.y1(), d.y(), area.top(), area.bottom()))
        return QLineF();
    return QLineF(stroke.p1() + d * t0, stroke.p1() + d * t1);
}

// The pieces within the area of the arc that the canvas draws counter-
// clockwise, as seen on screen, on the ellipse inscribed in the box, from
// where the ray from its centre through `from` meets it to where the ray
// through `to` meets it (the whole ellipse when `whole`). Each piece is a
// polyline whose chords stay within `tolerance` of the ellipse.
inline QList<QPolygonF> ArcWithin(
    const QRectF &box, QPointF from, QPointF to, bool whole, const QRectF &area, qreal tolerance)
{
    constexpr qreal Turn = 2 * std::numbers::pi;
    const QPointF c = box.center();
    const qreal a = box.width() / 2, b = box.height() / 2;
    // Points by their eccentric angle, counter-clockwise on screen.
    auto at = [&](qreal t) { return QPointF(c.x() + a * std::cos(t), c.y() - b * std::sin(t)); };
    auto angleOf = [&](QPointF p) { return std::atan2((c.y() - p.y()) * a, (p.x() - c.x()) * b); };
    const qreal start = whole ? 0 : angleOf(from);
    qreal span = whole ? Turn : std::remainder(angleOf(to) - start, Turn);
    if (span <= 0)
        span += Turn;
    // Where the ellipse crosses the area's sides split the arc into pieces
    // wholly inside or wholly outside.
    QList<qreal> cuts{0, span};
    auto cut = [&](qreal t) {
        const qreal u = t - start - Turn * std::floor((t - start) / Turn);
        if (u > 0 && u < span)
            cuts << u;
    };
    for (qreal x : {area.left(), area.right()}) {
        if (a > 0 && std::abs(x - c.x()) <= a) {
            const qreal t = std::acos((x - c.x()) / a);
            cut(t);
            cut(-t);
        }
    }
    for (qreal y : {area.top(), area.bottom()}) {
        if (b > 0 && std::abs(c.y() - y) <= b) {
            const qreal t = std::asin((c.y() - y) / b);
            cut(t);
            cut(std::numbers::pi - t);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    // A chord over an angle step s strays at most max(a, b) s^2 / 8.
    const qreal step = std::sqrt(8 * tolerance / std::max({a, b, tolerance}));
    QList<QPolygonF> pieces;
    for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
        const qreal u0 = cuts[i], u1 = cuts[i + 1];
        if (u1 <= u0 || !area.contains(at(start + (u0 + u1) / 2)))
            continue;
        const int n = int(std::clamp(std::ceil((u1 - u0) / step), 1.0, 100000.0));
        QPolygonF piece;
        for (int k = 0; k <= n; ++k)
            piece << at(start + u0 + (u1 - u0) * k / n);
        if (!pieces.isEmpty() && pieces.last().last() == piece.first())
            pieces.last() << piece.mid(1);
        else
            pieces << piece;
    }
    return pieces;
}

// A row of one-character texts on the character grid, gathered so that a
// vector surface draws it at once.
struct TextRow
{
    QPoint at;
    QString text;
    QRgb colour = 0;

    // Adds text when it carries the row on by one cell in the same colour;
    // answers false, changing nothing, when it starts another row.
    bool extend(int x, int y, QRgb c, const QString &t, int advance)
    {
        if (text.isEmpty() || c != colour || y != at.y() || x != at.x() + qint64(advance) * text.size())
            return false;
        text += t;
        return true;
    }
    void start(int x, int y, QRgb c, const QString &t)
    {
        at = QPoint(x, y);
        text = t;
        colour = c;
    }
};

} // namespace draw
