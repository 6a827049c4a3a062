#include "draw/paintersurface.h"

#include "platform/canvas.h"

#include <QGlyphRun>
#include <QPainter>
#include <QtMath>

namespace draw {

namespace {

constexpr QRgb Brush = 0xffffffffu; // the diagram's brush is always white

QPointF centre(int x, int y)
{
    return QPointF(x + 0.5, y + 0.5);
}

// The angle, in sixteenths of a degree counter-clockwise as seen on screen,
// of the ray from c through p.
int angleOf(QPointF c, QPointF p)
{
    return qRound(qRadiansToDegrees(std::atan2(c.y() - p.y(), p.x() - c.x())) * 16);
}

} // namespace

QFont VectorFont(const QFont &canvasFont)
{
    QFont f = canvasFont;
    f.setStyleStrategy(QFont::PreferDefault);
    return f;
}

PainterSurface::PainterSurface(QPainter &painter, const QFont &font)
    : m_painter(painter), m_font(VectorFont(font)), m_metrics(font), m_rawFont(QRawFont::fromFont(m_font))
{
    m_painter.save();
    m_painter.setFont(m_font);
    m_painter.setBrush(Qt::NoBrush);
}

PainterSurface::~PainterSurface()
{
    flushText();
    m_painter.restore();
}

void PainterSurface::setPenColor(QRgb c)
{
    m_pen = c | 0xff000000u;
}

void PainterSurface::setFontColor(QRgb c)
{
    m_fontColor = c | 0xff000000u;
}

void PainterSurface::MoveTo(int x, int y)
{
    m_penPos = QPoint(x, y);
}

void PainterSurface::LineTo(int x, int y)
{
    // The canvas paints the pixels from the start up to, not including, the
    // end: the line runs from the start pixel's near edge to the end
    // pixel's near edge.
    flushText();
    const QPointF from = centre(m_penPos.x(), m_penPos.y()), to = centre(x, y);
    const QPointF step = to - from;
    const qreal length = std::hypot(step.x(), step.y());
    if (length > 0) {
        const QPointF half = step / length * 0.5;
        m_painter.setPen(QPen(QColor::fromRgb(m_pen), 1.0, Qt::SolidLine, Qt::FlatCap));
        m_painter.drawLine(QLineF(from - half, to - half));
    }
    m_penPos = QPoint(x, y);
}

void PainterSurface::Polyline(const QPoint *points, int count)
{
    if (count <= 0)
        return;
    MoveTo(points[0].x(), points[0].y());
    for (int i = 1; i < count; ++i)
        LineTo(points[i].x(), points[i].y());
}

void PainterSurface::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // The right and bottom edges lie outside the box, as on the canvas.
    const QRectF box(x1 + 0.5, y1 + 0.5, x2 - x1 - 1, y2 - y1 - 1);
    if (box.width() < 0 || box.height() < 0)
        return;
    flushText();
    m_painter.setPen(QPen(QColor::fromRgb(m_pen), 1.0, Qt::SolidLine, Qt::FlatCap));
    if (x3 == x4 && y3 == y4) {
        m_painter.drawEllipse(box);
        return;
    }
    const QPointF c = box.center();
    const int start = angleOf(c, centre(x3, y3)), end = angleOf(c, centre(x4, y4));
    int span = end - start;
    while (span <= 0)
        span += 360 * 16;
    m_painter.drawArc(box, start, span);
}

void PainterSurface::Rectangle(int x1, int y1, int x2, int y2)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    if (x2 - x1 < 1 || y2 - y1 < 1)
        return;
    flushText();
    m_painter.setPen(QPen(QColor::fromRgb(m_pen), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    m_painter.setBrush(QColor::fromRgb(Brush));
    m_painter.drawRect(QRectF(x1 + 0.5, y1 + 0.5, x2 - x1 - 1, y2 - y1 - 1));
    m_painter.setBrush(Qt::NoBrush);
}

void PainterSurface::TextOut(int x, int y, const QString &text)
{
    const int advance = m_metrics.horizontalAdvance(QLatin1Char('M'));
    const bool continues = !m_text.isEmpty() && m_textColor == m_fontColor && y == m_textAt.y()
        && x == m_textAt.x() + advance * int(m_text.size());
    if (!continues) {
        flushText();
        m_textAt = QPoint(x, y);
        m_textColor = m_fontColor;
    }
    m_text += text;
}

void PainterSurface::flushText()
{
    if (m_text.isEmpty())
        return;
    // Each character in its own cell of the grid, as the canvas has it.
    const int advance = m_metrics.horizontalAdvance(QLatin1Char('M'));
    m_painter.fillRect(QRectF(m_textAt.x(), m_textAt.y(), advance * m_text.size(), m_metrics.height()),
        QColor::fromRgb(Brush));
    m_painter.setPen(QColor::fromRgb(m_textColor));
    const qreal baseline = m_textAt.y() + m_metrics.ascent();
    // The glyphs placed at once, without laying out each character; a
    // character the face lacks goes through the painter's own fallback.
    const QList<quint32> glyphs = m_rawFont.glyphIndexesForString(m_text);
    if (glyphs.size() == m_text.size() && !glyphs.contains(0)) {
        QList<QPointF> positions;
        positions.reserve(glyphs.size());
        for (int i = 0; i < glyphs.size(); ++i)
            positions << QPointF(m_textAt.x() + advance * i, baseline);
        QGlyphRun run;
        run.setRawFont(m_rawFont);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        m_painter.drawGlyphRun(QPointF(0, 0), run);
    } else {
        for (int i = 0; i < m_text.size(); ++i)
            m_painter.drawText(QPointF(m_textAt.x() + advance * i, baseline), QString(m_text[i]));
    }
    m_text.clear();
}

} // namespace draw
