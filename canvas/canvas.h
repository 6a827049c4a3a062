#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

namespace platform {

class ArcCache;
class GlyphCache;
struct Glyph;

// A retained bitmap with the classic GDI drawing operations. Every figure is
// painted pixel for pixel by the same rules whatever its colour, so painting
// a figure again in white removes it exactly. One-pixel solid pen, nothing
// antialiased, nothing scaled.
class Canvas
{
public:
    explicit Canvas(int width = 1000, int height = 1000);
    ~Canvas();
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    const QImage &image() const { return m_image; }
    QRgb pixel(int x, int y) const;

    void setPenColor(QRgb c) { m_pen = c | 0xff000000u; }
    void setBrushColor(QRgb c) { m_brush = c | 0xff000000u; }
    void setFontColor(QRgb c) { m_fontColor = c | 0xff000000u; }

    // Font by family and size in points (at 96 dpi).
    void setFont(const QString &family, int pointSize);
    const QFont &font() const { return m_font; }
    int textWidth(const QString &text) const;
    int textHeight() const;

    QPoint penPos() const { return m_penPos; }
    void MoveTo(int x, int y);
    // A line from the pen position to (x, y) whose last pixel is not painted;
    // the pen position moves to (x, y).
    void LineTo(int x, int y);
    // MoveTo the first point, then LineTo each following one.
    void Polyline(const QPoint *points, int count);
    // Outline in the pen colour, inside in the brush colour; the right and
    // bottom edges lie outside the figure.
    void Rectangle(int x1, int y1, int x2, int y2);
    // The ellipse inscribed in the box (right and bottom exclusive), drawn
    // counter-clockwise as seen on screen from where the ray from the centre
    // through (x3, y3) meets it to where the ray through (x4, y4) meets it.
    // Equal points draw the whole ellipse.
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    // The text's cells, top-left at (x, y), on an opaque brush-coloured
    // background, glyphs in the font colour.
    void TextOut(int x, int y, const QString &text);
    // Fills with the brush colour outwards from (x, y), four-connected,
    // until pixels of the border colour.
    void FloodFill(int x, int y, QRgb border);

    // Writes the whole bitmap as a Windows bitmap file, replacing it.
    // Throws platform::Error with the system's message on failure.
    void SaveToFile(const QString &path) const;

    // The part changed since the last call (empty when nothing changed).
    QRect takeDirty();

    // Until clearClip(), the figures reach only the pixels inside these
    // rectangles, which may overlap: a figure leaves there exactly what it
    // leaves when painted whole, and nothing elsewhere. FloodFill ignores it.
    void setClip(const std::vector<QRect> &rects);
    void clearClip();
    // Whether a figure within the box (inclusive corners) may change a pixel
    // the clip lets through.
    bool clipMeets(int left, int top, int right, int bottom) const;

    // The box of the pixels TextOut(x, y, text) may write, empty for none.
    QRect textBounds(int x, int y, const QString &text) const;
    // How far any glyph written so far reached beyond the 8 x 12 cell the
    // labels lay it out in, on any side.
    int glyphReach() const;

private:
    // Painting writes straight into the bitmap; a copy of image() handed out
    // earlier must keep what it saw, so take the pixels back first.
    void ownPixels()
    {
        if (!m_image.isDetached())
            m_bits = reinterpret_cast<QRgb *>(m_image.bits());
    }
    void line(int x0, int y0, int x1, int y1, QRgb c);
    // Figures within bounds b, inclusive and inside the bitmap.
    void lineIn(int x0, int y0, int x1, int y1, QRgb c, const QRect &b);
    void rectangleIn(int x1, int y1, int x2, int y2, const QRect &b);
    void paintGlyph(const Glyph &g, qint64 x, qint64 y);
    void paintGlyphIn(const Glyph &g, qint64 x, qint64 y, const QRect &b);
    // Calls paint with each bound the box (inclusive corners) may reach:
    // the whole bitmap, or each clip rectangle it meets.
    template<typename Paint>
    void eachBound(int x1, int y1, int x2, int y2, Paint paint)
    {
        if (!m_clipping) {
            paint(QRect(0, 0, m_w, m_h));
            return;
        }
        for (const QRect &b : m_clip)
            if (x1 <= b.right() && x2 >= b.left() && y1 <= b.bottom() && y2 >= b.top())
                paint(b);
    }
    // Bitmap indices of the arc's pixels; the box's right and bottom inclusive.
    std::vector<uint32_t> rasterArc(int x1, int y1, int right, int bottom, int x3, int y3, int x4, int y4) const;
    void markDirty(int x1, int y1, int x2, int y2);

    QImage m_image;
    QRgb *m_bits;
    int m_w, m_h, m_stride;
    QRgb m_pen = 0xff000000u;
    QRgb m_brush = 0xffffffffu;
    QRgb m_fontColor = 0xff000000u;
    QPoint m_penPos;
    QFont m_font;
    std::unique_ptr<GlyphCache> m_glyphs;
    std::unique_ptr<ArcCache> m_arcs;
    QRect m_dirty;
    std::vector<QRect> m_clip;
    bool m_clipping = false;
};

// Makes the whole bitmap white as the windows clear their surfaces: a fill
// from (1, 1) outward up to pure red, a colour no drawing uses. Leaves the
// brush white.
void ClearToWhite(Canvas &canvas);

// The font every canvas writes with: the label layout counts 8 pixels a
// character and 12 a line for it.
inline constexpr const char *CanvasFontName = "Courier New";
inline constexpr int CanvasFontSize = 10;

// A canvas made ready as the windows make theirs: the canvas font, all white.
void PrepareCanvas(Canvas &canvas);

// Colours as the diagram uses them.
constexpr QRgb clBlack = 0xff000000u;
constexpr QRgb clWhite = 0xffffffffu;
constexpr QRgb clRed = 0xffff0000u;
constexpr QRgb clBlue = 0xff0000ffu;

} // namespace platform
