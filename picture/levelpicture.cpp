/*
 * Paints a level on a canvas of its own and finds which part of it to show. The LevelPicture
 * constructor does the painting and the pixel scan once; area() and image() then use that result,
 * so later changes to the level do not show in it.
 */
#include "picture/levelpicture.h"

#include "canvas/canvas.h"
#include "draw/draw.h"

#include <memory>

namespace {

void collect(const list &level, QList<const list *> &levels)
{
    levels << &level;
    for (const ElementSlot &slot : level.ElementSlots)
        if (slot.Used && slot.Element->Decomposed && slot.Element->Child)
            collect(*slot.Element->Child, levels);
}

// The smallest rectangle holding every pixel that is not white.
QRect paintedPart(const QImage &image)
{
    const int w = image.width(), h = image.height();
    // Starts inside out, so the first painted row sets every edge; right stays -1 when all is
    // white.
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        // Reads four bytes a pixel, so the image must have a 32-bit format. The masks below leave
        // alpha out.
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int first = 0;
        while (first < w && (row[first] & 0xffffffu) == 0xffffffu)
            ++first;
        if (first == w)
            continue;
        // Needs no lower bound: the pixel at first is not white and stops the scan.
        int last = w - 1;
        while ((row[last] & 0xffffffu) == 0xffffffu)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

QList<const list *> LevelsDepthFirst(const list &root)
{
    // Holds plain pointers into the tree, valid only while its levels live.
    QList<const list *> levels;
    collect(root, levels);
    return levels;
}

LevelPicture::LevelPicture(const list &level) : m_canvas(std::make_unique<platform::Canvas>())
{
    platform::PrepareCanvas(*m_canvas);
    DrawLevelPicture(*m_canvas, level);
    const QRect painted = paintedPart(m_canvas->image());
    // Painted columns 5 to 100 widen to -5 to 110 and are cut to 0 to 110 on a canvas wide enough.
    if (painted.isNull())
        m_area = QRect(0, 0, 2 * PictureMargin, 2 * PictureMargin);
    else
        m_area = painted.adjusted(-PictureMargin, -PictureMargin, PictureMargin, PictureMargin)
                     .intersected(QRect(0, 0, m_canvas->width(), m_canvas->height()));
}

LevelPicture::~LevelPicture() = default;

QImage LevelPicture::image() const
{
    return m_canvas->image().copy(m_area);
}
