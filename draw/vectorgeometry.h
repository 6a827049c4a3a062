#pragma once

#include <QLineF>
#include <QPoint>
#include <QRectF>
#include <QRgb>
#include <QString>

#include <cmath>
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
    return QRectF(x1 + 0.5, y1 + 0.5, x2 - x1 - 1, y2 - y1 - 1);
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
        if (text.isEmpty() || c != colour || y != at.y() || x != at.x() + advance * int(text.size()))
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
