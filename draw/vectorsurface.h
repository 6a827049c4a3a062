#pragma once

#include "draw/surface.h"
#include "draw/vectorgeometry.h"

#include <QFont>
#include <QFontMetrics>
#include <QLineF>
#include <QPoint>
#include <QRectF>

namespace draw {

// What the vector surfaces keep alike: the pen and font colours, the pen
// position, and the row of one-character texts gathered until the row ends
// or something else is drawn.
class VectorSurface : public Surface
{
public:
    void setPenColor(QRgb c) final { m_pen = c | 0xff000000u; }
    void setFontColor(QRgb c) final { m_fontColor = c | 0xff000000u; }
    void MoveTo(int x, int y) final { m_penPos = QPoint(x, y); }
    void TextOut(int x, int y, const QString &text) override
    {
        if (!m_row.extend(x, y, m_fontColor, text, m_advance)) {
            flushText();
            m_row.start(x, y, m_fontColor, text);
        }
    }

protected:
    // font: the canvas's, whose character cells the texts keep; area: what
    // the surface shows, in the diagram's coordinates, margins included.
    VectorSurface(const QFont &font, const QRectF &area)
        : m_advance(QFontMetrics(font).horizontalAdvance(QLatin1Char('M'))), m_area(area)
    {
    }

    // The stroke of a line from the pen position to (x, y), where the pen
    // then stands; cut down to the area when it reaches far beyond it.
    QLineF strokeTo(int x, int y)
    {
        QLineF stroke = LineStroke(m_penPos, QPoint(x, y));
        m_penPos = QPoint(x, y);
        if (ReachesFar(stroke.p1(), stroke.p2(), m_area))
            stroke = ClippedStroke(stroke, m_area);
        return stroke;
    }

    bool reachesFar(const QRectF &box) const { return ReachesFar(box.topLeft(), box.bottomRight(), m_area); }

    // A rectangle's box as drawn: cut down to the area when it reaches far
    // beyond it, keeping its edges beyond what is shown; false when nothing
    // of it is left.
    bool cutDown(QRectF &box) const
    {
        if (!reachesFar(box))
            return true;
        box &= m_area;
        return !box.isEmpty();
    }

    // A row's cells lie far beyond the area with none of them in it.
    bool farOutside(const QRectF &cells) const { return reachesFar(cells) && !cells.intersects(m_area); }

    // Draws the gathered row, if any, and empties it.
    virtual void flushText() = 0;

    const int m_advance;
    const QRectF m_area;
    QRgb m_pen = 0xff000000u;
    QRgb m_fontColor = 0xff000000u;
    TextRow m_row;

private:
    QPoint m_penPos;
};

} // namespace draw
