#pragma once

#include "draw/surface.h"
#include "draw/vectorgeometry.h"

#include <QFont>
#include <QFontMetrics>
#include <QPoint>
#include <QRawFont>

class QPainter;

namespace draw {

// The canvas operations on any QPainter device, as vector shapes: lines,
// arcs, rectangles and texts with their opaque background, in the places,
// colours and font the canvas uses (see vectorgeometry.h).
class PainterSurface final : public Surface
{
public:
    // The painter's transformation places the diagram on its device.
    PainterSurface(QPainter &painter, const QFont &font);
    ~PainterSurface() override;

    void setPenColor(QRgb c) override;
    void setFontColor(QRgb c) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void TextOut(int x, int y, const QString &text) override;

private:
    // A row of texts drawn at once: far fewer changes of state for a PDF or
    // a printer than a text a character.
    void flushText();

    QPainter &m_painter;
    QFont m_font;
    QFontMetrics m_metrics;
    int m_advance;
    QRawFont m_rawFont;
    QRgb m_pen = 0xff000000u;
    QRgb m_fontColor = 0xff000000u;
    QPoint m_penPos;
    TextRow m_row;
};

} // namespace draw
