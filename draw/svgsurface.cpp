#include "draw/svgsurface.h"

#include <QFontMetrics>
#include <QRawFont>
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

// Some readers (librsvg among them) take only the first of a text's places
// and set the rest by the font's own advance, a fraction of a pixel short of
// the canvas's hinted cell. The letter spacing makes up the difference for
// them; readers that take every place are not moved by it.
double letterSpacing(const QFont &font, int advance)
{
    const QRawFont raw = QRawFont::fromFont(font);
    const QList<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("M"));
    if (glyphs.isEmpty())
        return 0;
    const QList<QPointF> design = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    return design.isEmpty() ? 0 : std::round((advance - design[0].x()) * 1e4) / 1e4;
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

// Chords of a far arc stay this close to the curve, in canvas pixels.
constexpr double FarArcTolerance = 0.01;

} // namespace

SvgSurface::SvgSurface(const QRect &area, const QString &title, const QFont &font)
    : VectorSurface(font, QRectF(area).adjusted(-2, -2, 2, 2))
{
    const QFontMetrics metrics(font);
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
        + escaped(font.family()) + "\" font-size=\"" + QByteArray::number(font.pixelSize()) + "px\" letter-spacing=\""
        + number(letterSpacing(font, m_advance)) + "\">\n";
}

void SvgSurface::LineTo(int x, int y)
{
    // Cut down where it reaches far: readers lose their way on coordinates
    // of some 2^31.
    const QLineF stroke = strokeTo(x, y);
    if (stroke.isNull())
        return;
    flushText();
    if (!m_path.isEmpty() && m_pathColor != m_pen)
        flushPath();
    m_pathColor = m_pen;
    m_path += 'M' + number(stroke.x1()) + ' ' + number(stroke.y1()) + 'L' + number(stroke.x2()) + ' '
        + number(stroke.y2());
}

void SvgSurface::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    const QRectF box = FigureBox(x1, y1, x2, y2);
    const double rx = box.width() / 2, ry = box.height() / 2;
    if (rx < 0 || ry < 0)
        return;
    flush();
    const double cx = box.center().x(), cy = box.center().y();
    const QByteArray stroke = "\" stroke=\"" + colour(m_pen) + "\"/>\n";
    if (reachesFar(box)) {
        // The part of a far ellipse the document shows, as polylines.
        const auto pieces = ArcWithin(
            box, PixelCentre(x3, y3), PixelCentre(x4, y4), x3 == x4 && y3 == y4, m_area, FarArcTolerance);
        if (pieces.isEmpty())
            return;
        m_out += "<path d=\"";
        for (const QPolygonF &piece : pieces)
            for (qsizetype i = 0; i < piece.size(); ++i)
                m_out += (i == 0 ? 'M' : 'L') + number(piece[i].x()) + ' ' + number(piece[i].y());
        m_out += stroke;
        return;
    }
    if ((x3 == x4 && y3 == y4) || rx == 0 || ry == 0) {
        m_out += "<ellipse cx=\"" + number(cx) + "\" cy=\"" + number(cy) + "\" rx=\"" + number(rx) + "\" ry=\""
            + number(ry) + stroke;
        return;
    }
    // Where the rays from the centre through the two points meet the ellipse.
    auto onEllipse = [&](QPointF p, double &ex, double &ey, double &angle) {
        const double dx = p.x() - cx, dy = p.y() - cy;
        const double t = 1.0 / std::sqrt(dx * dx / (rx * rx) + dy * dy / (ry * ry));
        ex = cx + dx * t;
        ey = cy + dy * t;
        angle = std::atan2(-dy, dx); // counter-clockwise as seen on screen
    };
    double sx, sy, sa, ex, ey, ea;
    onEllipse(PixelCentre(x3, y3), sx, sy, sa);
    onEllipse(PixelCentre(x4, y4), ex, ey, ea);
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
    QRectF box = FigureBox(x1, y1, x2, y2);
    if (box.width() < 0 || box.height() < 0)
        return;
    if (!cutDown(box))
        return;
    flush();
    m_out += "<rect x=\"" + number(box.x()) + "\" y=\"" + number(box.y()) + "\" width=\"" + number(box.width())
        + "\" height=\"" + number(box.height()) + "\" fill=\"#ffffff\" stroke=\"" + colour(m_pen) + "\"/>\n";
}

void SvgSurface::TextOut(int x, int y, const QString &text)
{
    flushPath();
    VectorSurface::TextOut(x, y, text);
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
    const QString &text = m_row.text;
    if (text.isEmpty())
        return;
    const int n = int(text.size());
    const qint64 left = m_row.at.x(), advance = m_advance;
    const QRectF cells(qreal(left), m_row.at.y(), qreal(advance) * n, m_cellHeight);
    if (farOutside(cells)) {
        m_row.text.clear();
        return;
    }
    // The cells are opaque, as on the canvas. The row is one text, so that a
    // reader finds, selects and copies its words; a place per character,
    // blanks included, keeps each on its cell of the grid.
    m_out += "<rect x=\"" + QByteArray::number(m_row.at.x()) + "\" y=\"" + QByteArray::number(m_row.at.y())
        + "\" width=\"" + QByteArray::number(advance * n) + "\" height=\"" + QByteArray::number(m_cellHeight)
        + "\" fill=\"#ffffff\" stroke=\"none\"/>\n<text xml:space=\"preserve\" fill=\"" + colour(m_row.colour)
        + "\" stroke=\"none\" x=\"";
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            m_out += ' ';
        m_out += QByteArray::number(left + advance * i);
        // A character beyond the basic plane is two units on two cells but
        // one character of the text: one place, at its first cell.
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
            ++i;
    }
    m_out += "\" y=\"" + QByteArray::number(qint64(m_row.at.y()) + m_ascent) + "\">" + escaped(text) + "</text>\n";
    m_row.text.clear();
}

QByteArray SvgSurface::finish()
{
    flush();
    m_out += "</g>\n</svg>\n";
    return std::move(m_out);
}

} // namespace draw
