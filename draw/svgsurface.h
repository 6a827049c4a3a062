#pragma once

#include "draw/vectorsurface.h"

#include <QByteArray>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QRectF>

namespace draw {

// The canvas operations written straight out as an SVG document, one unit
// a canvas pixel, placed as vectorgeometry.h says: the same lines,
// arcs, rectangles and texts with their opaque white cells, in the order
// they are drawn, so that later shapes cover earlier ones as on the canvas.
// Consecutive lines of one colour share a path and a row of one-character
// texts on the character grid becomes one text with a position per
// character, which keeps a large level's file small and its words
// searchable.
class SvgSurface final : public VectorSurface
{
public:
    // area: the part of the canvas the document shows; font: the canvas's,
    // whose character cells the texts keep.
    SvgSurface(const QRect &area, const QString &title, const QFont &font);

    void LineTo(int x, int y) override;
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void TextOut(int x, int y, const QString &text) override;

    // The whole document; nothing may be drawn after.
    QByteArray finish();

private:
    void flushPath();
    void flushText() override;
    void flush()
    {
        flushPath();
        flushText();
    }

    QByteArray m_out;
    int m_cellHeight, m_ascent;
    // The path being gathered and its colour.
    QByteArray m_path;
    QRgb m_pathColor = 0;
};

} // namespace draw
