#include "draw/paintersurface.h"

#include <QGlyphRun>
#include <QPainter>
#include <QtMath>

namespace draw {

namespace {

constexpr QRgb Brush = 0xffffffffu; // the diagram's brush is always white

// The angle, in sixteenths of a degree counter-clockwise as seen on screen,
// of the ray from c through p.
int angleOf(QPointF c, QPointF p)
{
    return qRound(qRadiansToDegrees(std::atan2(c.y() - p.y(), p.x() - c.x())) * 16);
}

// What the painter's device shows, within its clip, in the diagram's
// coordinates, with room for the pen and antialiasing at its edges: two
// device pixels and two diagram pixels.
QRectF shownArea(const QPainter &painter)
{
    bool invertible = false;
    const QTransform back = painter.combinedTransform().inverted(&invertible);
    if (!invertible)
        return QRectF();
    const QRectF device(0, 0, painter.device()->width(), painter.device()->height());
    QRectF area = back.mapRect(device.adjusted(-2, -2, 2, 2));
    if (painter.hasClipping())
        area &= painter.clipBoundingRect();
    return area.isEmpty() ? QRectF() : area.adjusted(-2, -2, 2, 2);
}

// The canvas font as a vector device draws it: the same face and pixel size,
// outlines rather than the canvas's bitmap glyphs.
QFont vectorFont(const QFont &canvasFont)
{
    QFont f = canvasFont;
    f.setStyleStrategy(QFont::PreferDefault);
    return f;
}

} // namespace

PainterSurface::PainterSurface(QPainter &painter, const QFont &font)
    : VectorSurface(font, shownArea(painter)), m_painter(painter), m_font(vectorFont(font)), m_metrics(font),
      m_rawFont(QRawFont::fromFont(m_font))
{
    // Far arcs become polylines: chords a hundredth of a diagram pixel, or a
    // tenth of a device pixel, from the curve.
    const qreal devicePixel = 1 / std::sqrt(std::max(std::abs(painter.combinedTransform().determinant()), 1e-12));
    m_tolerance = std::min(0.01, devicePixel / 10);
    m_painter.save();
    m_painter.setFont(m_font);
    m_painter.setBrush(Qt::NoBrush);
}

PainterSurface::~PainterSurface()
{
    flushText();
    m_painter.restore();
}

void PainterSurface::LineTo(int x, int y)
{
    const QLineF stroke = strokeTo(x, y);
    if (stroke.isNull())
        return;
    flushText();
    m_painter.setPen(QPen(QColor::fromRgb(m_pen), 1.0, Qt::SolidLine, Qt::FlatCap));
    m_painter.drawLine(stroke);
}

void PainterSurface::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    const QRectF box = FigureBox(x1, y1, x2, y2);
    if (box.width() < 0 || box.height() < 0)
        return;
    flushText();
    m_painter.setPen(QPen(QColor::fromRgb(m_pen), 1.0, Qt::SolidLine, Qt::FlatCap));
    if (reachesFar(box)) {
        for (const QPolygonF &piece :
            ArcWithin(box, PixelCentre(x3, y3), PixelCentre(x4, y4), x3 == x4 && y3 == y4, m_area, m_tolerance))
            m_painter.drawPolyline(piece);
        return;
    }
    if (x3 == x4 && y3 == y4) {
        m_painter.drawEllipse(box);
        return;
    }
    const QPointF c = box.center();
    const int start = angleOf(c, PixelCentre(x3, y3)), end = angleOf(c, PixelCentre(x4, y4));
    int span = end - start;
    while (span <= 0)
        span += 360 * 16;
    m_painter.drawArc(box, start, span);
}

void PainterSurface::Rectangle(int x1, int y1, int x2, int y2)
{
    QRectF box = FigureBox(x1, y1, x2, y2);
    if (box.width() < 0 || box.height() < 0)
        return;
    if (!cutDown(box))
        return;
    flushText();
    m_painter.setPen(QPen(QColor::fromRgb(m_pen), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    m_painter.setBrush(QColor::fromRgb(Brush));
    m_painter.drawRect(box);
    m_painter.setBrush(Qt::NoBrush);
}

void PainterSurface::flushText()
{
    const QString &text = m_row.text;
    if (text.isEmpty())
        return;
    // Each character in its own cell of the grid, as the canvas has it.
    const QRectF cells(m_row.at.x(), m_row.at.y(), qreal(m_advance) * text.size(), m_metrics.height());
    if (farOutside(cells)) {
        m_row.text.clear();
        return;
    }
    m_painter.fillRect(cells, QColor::fromRgb(Brush));
    m_painter.setPen(QColor::fromRgb(m_row.colour));
    const qreal baseline = m_row.at.y() + m_metrics.ascent();
    // The glyphs placed at once, without laying out each character; a
    // character the face lacks goes through the painter's own fallback.
    const QList<quint32> glyphs = m_rawFont.glyphIndexesForString(text);
    if (glyphs.size() == text.size() && !glyphs.contains(0)) {
        QList<QPointF> positions;
        positions.reserve(glyphs.size());
        for (int i = 0; i < glyphs.size(); ++i)
            positions << QPointF(m_row.at.x() + qreal(m_advance) * i, baseline);
        QGlyphRun run;
        run.setRawFont(m_rawFont);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        m_painter.drawGlyphRun(QPointF(0, 0), run);
    } else {
        for (int i = 0; i < text.size(); ++i)
            m_painter.drawText(QPointF(m_row.at.x() + qreal(m_advance) * i, baseline), QString(text[i]));
    }
    m_row.text.clear();
}

} // namespace draw
