#pragma once

#include "draw/vectorsurface.h"

#include <QFont>
#include <QFontMetrics>
#include <QPoint>
#include <QRawFont>
#include <QRectF>

class QPainter;

namespace draw {

// The canvas operations on any QPainter device, as vector shapes: lines,
// arcs, rectangles and texts with their opaque background, in the places,
// colours and font the canvas uses (see vectorgeometry.h).
class PainterSurface final : public VectorSurface
{
public:
    // The painter's transformation places the diagram on its device; it and
    // the painter's clip stay as they are while the surface draws. Figures
    // reaching far beyond what the device shows are cut down to it.
    PainterSurface(QPainter &painter, const QFont &font);
    ~PainterSurface() override;

    void LineTo(int x, int y) override;
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;

private:
    // A row of texts drawn at once: far fewer changes of state for a PDF or
    // a printer than a text a character.
    void flushText() override;

    QPainter &m_painter;
    QFont m_font;
    QFontMetrics m_metrics;
    QRawFont m_rawFont;
    qreal m_tolerance;
};

} // namespace draw
