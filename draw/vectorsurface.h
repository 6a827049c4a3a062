#pragma once

#include "draw/surface.h"
#include "draw/vectorgeometry.h"

#include <QFont>
#include <QFontMetrics>
#include <QLineF>
#include <QPoint>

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
    // font: the canvas's, whose character cells the texts keep.
    explicit VectorSurface(const QFont &font) : m_advance(QFontMetrics(font).horizontalAdvance(QLatin1Char('M'))) { }

    // The stroke of a line from the pen position to (x, y), where the pen
    // then stands.
    QLineF strokeTo(int x, int y)
    {
        const QLineF stroke = LineStroke(m_penPos, QPoint(x, y));
        m_penPos = QPoint(x, y);
        return stroke;
    }

    // Draws the gathered row, if any, and empties it.
    virtual void flushText() = 0;

    const int m_advance;
    QRgb m_pen = 0xff000000u;
    QRgb m_fontColor = 0xff000000u;
    TextRow m_row;

private:
    QPoint m_penPos;
};

} // namespace draw
