#include "draw/svgsurface.h"

#include <QFontMetrics>
#include <QtMath>

#include <cmath>

namespace draw {

namespace {

QByteArray number(double v)
{
    // Nearly every coordinate is a whole or a half pixel: no need for the
    // general conversion.
    const double twice = v * 2;
    if (twice == std::floor(twice) && std::abs(twice) < 1e9) {
        const long long halves = (long long)twice;
        QByteArray text = QByteArray::number(halves / 2);
        if (halves % 2 != 0) {
            if (halves < 0 && halves / 2 == 0)
                text.prepend('-');
            text += ".5";
        }
        return text;
    }
    return QByteArray::number(v, 'g', 10);
}

QByteArray colour(QRgb c)
{
    return '#' + QByteArray::number(c & 0xffffffu, 16).rightJustified(6, '0');
}

QByteArray escaped(QString text)
{
    // XML holds no control characters, no U+FFFE or U+FFFF and no half of a
    // surrogate pair; a name may.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (ch.unicode() < 0x20 || ch.unicode() == 0xfffe || ch.unicode() == 0xffff || ch.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text.toHtmlEscaped().toUtf8();
}

} // namespace

SvgSurface::SvgSurface(const QRect &area, const QString &title, const QFont &font)
{
    const QFontMetrics metrics(font);
    m_advance = metrics.horizontalAdvance(QLatin1Char('M'));
    m_cellHeight = metrics.height();
    m_ascent = metrics.ascent();
    m_out.reserve(1 << 16);
    m_out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\""
        + QByteArray::number(area.width()) + "\" height=\"" + QByteArray::number(area.height()) + "\" viewBox=\""
        + QByteArray::number(area.x()) + ' ' + QByteArray::number(area.y()) + ' ' + QByteArray::number(area.width())
        + ' ' + QByteArray::number(area.height()) + "\">\n<title>" + escaped(title)
        + "</title>\n"
          "<rect x=\""
        + QByteArray::number(area.x()) + "\" y=\"" + QByteArray::number(area.y()) + "\" width=\""
        + QByteArray::number(area.width()) + "\" height=\"" + QByteArray::number(area.height())
        + "\" fill=\"#ffffff\" stroke=\"none\"/>\n"
          "<g fill=\"none\" stroke-width=\"1\" font-family=\""
        + escaped(font.family()) + "\" font-size=\"" + QByteArray::number(font.pixelSize())
        + "px\">\n";
}

void SvgSurface::setPenColor(QRgb c)
{
    m_pen = c | 0xff000000u;
}

void SvgSurface::setFontColor(QRgb c)
{
    m_fontColor = c | 0xff000000u;
}

void SvgSurface::MoveTo(int x, int y)
{
    m_penPos = QPoint(x, y);
}

void SvgSurface::LineTo(int x, int y)
{
    // The canvas paints from the start pixel up to, not including, the end
    // pixel: from the start pixel's near edge to the end pixel's near edge,
    // through the middle of the pixels.
    const double fx = m_penPos.x() + 0.5, fy = m_penPos.y() + 0.5, tx = x + 0.5, ty = y + 0.5;
    const double dx = tx - fx, dy = ty - fy, length = std::hypot(dx, dy);
    m_penPos = QPoint(x, y);
    if (length == 0)
        return;
    flushText();
    if (!m_path.isEmpty() && m_pathColor != m_pen)
        flushPath();
    m_pathColor = m_pen;
    const double hx = dx / length * 0.5, hy = dy / length * 0.5;
    m_path += 'M' + number(fx - hx) + ' ' + number(fy - hy) + 'L' + number(tx - hx) + ' ' + number(ty - hy);
}

void SvgSurface::Polyline(const QPoint *points, int count)
{
    if (count <= 0)
        return;
    MoveTo(points[0].x(), points[0].y());
    for (int i = 1; i < count; ++i)
        LineTo(points[i].x(), points[i].y());
}

void SvgSurface::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // The ellipse through the middle of the box's outer pixels; the right
    // and bottom edges lie outside the box, as on the canvas.
    const double rx = (x2 - x1 - 1) / 2.0, ry = (y2 - y1 - 1) / 2.0;
    if (rx < 0 || ry < 0)
        return;
    flush();
    const double cx = x1 + 0.5 + rx, cy = y1 + 0.5 + ry;
    const QByteArray stroke = "\" stroke=\"" + colour(m_pen) + "\"/>\n";
    if ((x3 == x4 && y3 == y4) || rx == 0 || ry == 0) {
        m_out += "<ellipse cx=\"" + number(cx) + "\" cy=\"" + number(cy) + "\" rx=\"" + number(rx) + "\" ry=\""
            + number(ry) + stroke;
        return;
    }
    // Where the rays from the centre through the two points meet the ellipse.
    auto onEllipse = [&](double px, double py, double &ex, double &ey, double &angle) {
        const double dx = px - cx, dy = py - cy;
        const double t = 1.0 / std::sqrt(dx * dx / (rx * rx) + dy * dy / (ry * ry));
        ex = cx + dx * t;
        ey = cy + dy * t;
        angle = std::atan2(-dy, dx); // counter-clockwise as seen on screen
    };
    double sx, sy, sa, ex, ey, ea;
    onEllipse(x3 + 0.5, y3 + 0.5, sx, sy, sa);
    onEllipse(x4 + 0.5, y4 + 0.5, ex, ey, ea);
    double span = ea - sa;
    while (span <= 0)
        span += 2 * M_PI;
    // Both rays the same: the canvas draws the whole ellipse.
    if (span > 2 * M_PI - 1e-9) {
        m_out += "<ellipse cx=\"" + number(cx) + "\" cy=\"" + number(cy) + "\" rx=\"" + number(rx) + "\" ry=\""
            + number(ry) + stroke;
        return;
    }
    // Counter-clockwise on screen is the negative sweep in SVG's y-down frame.
    m_out += "<path d=\"M" + number(sx) + ' ' + number(sy) + 'A' + number(rx) + ' ' + number(ry) + " 0 "
        + (span > M_PI ? "1" : "0") + " 0 " + number(ex) + ' ' + number(ey) + stroke;
}

void SvgSurface::Rectangle(int x1, int y1, int x2, int y2)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    if (x2 - x1 < 1 || y2 - y1 < 1)
        return;
    flush();
    m_out += "<rect x=\"" + number(x1 + 0.5) + "\" y=\"" + number(y1 + 0.5) + "\" width=\"" + QByteArray::number(x2 - x1 - 1)
        + "\" height=\"" + QByteArray::number(y2 - y1 - 1) + "\" fill=\"#ffffff\" stroke=\"" + colour(m_pen) + "\"/>\n";
}

void SvgSurface::TextOut(int x, int y, const QString &text)
{
    flushPath();
    const bool continues = !m_text.isEmpty() && m_textColor == m_fontColor && y == m_textAt.y()
        && x == m_textAt.x() + m_advance * int(m_text.size());
    if (!continues) {
        flushText();
        m_textAt = QPoint(x, y);
        m_textColor = m_fontColor;
    }
    m_text += text;
}

void SvgSurface::flushPath()
{
    if (m_path.isEmpty())
        return;
    m_out += "<path stroke=\"" + colour(m_pathColor) + "\" d=\"" + m_path + "\"/>\n";
    m_path.clear();
}

void SvgSurface::flushText()
{
    if (m_text.isEmpty())
        return;
    const int n = int(m_text.size());
    // The cells are opaque, as on the canvas, and every character has its
    // own place on the grid: readers differ in what they do with a list of
    // places for one text.
    m_out += "<rect x=\"" + QByteArray::number(m_textAt.x()) + "\" y=\"" + QByteArray::number(m_textAt.y())
        + "\" width=\"" + QByteArray::number(m_advance * n) + "\" height=\"" + QByteArray::number(m_cellHeight)
        + "\" fill=\"#ffffff\" stroke=\"none\"/>\n<g fill=\"" + colour(m_textColor) + "\" stroke=\"none\">";
    const QByteArray y = "\" y=\"" + QByteArray::number(m_textAt.y() + m_ascent) + "\">";
    for (int i = 0; i < n; ++i) {
        if (m_text[i].isSpace())
            continue;
        // A character beyond the basic plane is two units; they stay together.
        const int units = m_text[i].isHighSurrogate() && i + 1 < n && m_text[i + 1].isLowSurrogate() ? 2 : 1;
        m_out += "<text x=\"" + QByteArray::number(m_textAt.x() + m_advance * i) + y + escaped(m_text.mid(i, units))
            + "</text>";
        i += units - 1;
    }
    m_out += "</g>\n";
    m_text.clear();
}

QByteArray SvgSurface::finish()
{
    flush();
    m_out += "</g>\n</svg>\n";
    return std::move(m_out);
}

} // namespace draw
