#pragma once

#include "draw/surface.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QRect>

#include <vector>

// The canvas operations painted the plain way, pixel by pixel, with nothing
// cached but the glyph masks: the yardstick the fast canvas is held to.
class ReferenceSurface final : public draw::Surface
{
public:
    explicit ReferenceSurface(const QFont &font, int width = 1000, int height = 1000);

    const QImage &image() const { return m_image; }

    void setPenColor(QRgb c) override { m_pen = c | 0xff000000u; }
    void setFontColor(QRgb c) override { m_fontColor = c | 0xff000000u; }
    void MoveTo(int x, int y) override { m_penPos = QPoint(x, y); }
    void LineTo(int x, int y) override;
    void Polyline(const QPoint *points, int count) override;
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void TextOut(int x, int y, const QString &text) override;

private:
    struct Glyph
    {
        int advance = 0;
        QRect ink;
        std::vector<uint8_t> mask;
    };

    const Glyph &glyph(QChar ch);
    void plot(int x, int y, QRgb c);

    QImage m_image;
    QRgb m_pen = 0xff000000u;
    QRgb m_brush = 0xffffffffu;
    QRgb m_fontColor = 0xff000000u;
    QPoint m_penPos;
    QFont m_font;
    QHash<char16_t, Glyph> m_glyphs;
};
