#pragma once

#include <QPoint>
#include <QRgb>
#include <QString>

namespace platform {
class Canvas;
}

namespace draw {

// The canvas operations the painters use. The painters go through this
// interface so that a test can record the exact calls; CanvasSurface passes
// them straight on to a canvas.
class Surface
{
public:
    virtual ~Surface() = default;

    virtual void setPenColor(QRgb c) = 0;
    virtual void setFontColor(QRgb c) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    // MoveTo the first point, then LineTo each following one.
    virtual void Polyline(const QPoint *points, int count);
    virtual void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual void TextOut(int x, int y, const QString &text) = 0;
    // Whether count characters of a label, laid out on its 8 x 12 grid from
    // (x, y), could change anything shown: a painter may skip them if not.
    virtual bool labelMayShow(int x, int y, int count) const;
};

class CanvasSurface final : public Surface
{
public:
    explicit CanvasSurface(platform::Canvas &canvas) : m_canvas(canvas) {}

    void setPenColor(QRgb c) override;
    void setFontColor(QRgb c) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polyline(const QPoint *points, int count) override;
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void TextOut(int x, int y, const QString &text) override;
    bool labelMayShow(int x, int y, int count) const override;

private:
    platform::Canvas &m_canvas;
};

} // namespace draw
