#pragma once

#include "draw/look.h"

#include <QRect>

#include <optional>
#include <vector>

namespace platform {
class Canvas;
}

// Shows a change to the level on the canvas by making what changed white
// and painting again, clipped to it, the figures that touch it, in the order
// DrawLevel paints them. On a canvas that shows the level and nothing else
// on white, as the windows keep theirs, it ends exactly as if the whole
// level had been erased before the change and painted after it; a change
// that reaches most of the canvas is painted that whole way.
class LevelRepaint
{
public:
    // Takes the looks of the level's figures before the change.
    LevelRepaint(platform::Canvas &canvas, const list &level);

    const list &level() const { return m_level; }
    // The element of this slot is painted again even if its look stays: it
    // was drawn in another colour since.
    void repaintSlot(int slot) { m_forced.push_back(slot); }
    // After the change: paints what it changed.
    void finish();

private:
    struct Looks
    {
        std::vector<std::optional<ElementLook>> elements;
        std::vector<std::optional<ArchLook>> arches;
    };
    static Looks looksOf(const list &level);

    void addElement(const ElementLook &look);
    void addArch(const ArchLook *was, const ArchLook *is);
    std::vector<QRect> strips(const ArchLook &look) const;
    void paintWhole(const Looks &now);
    void paintClipped(const Looks &now);
    // Gathers in m_clip the area's rectangles a box (inclusive corners)
    // meets; false for none.
    bool pickClip(qint64 left, qint64 top, qint64 right, qint64 bottom);
    // Clips the canvas to the rectangles the figure may reach; false for none.
    bool pickElement(const ElementLook &look);
    bool pickArch(const ArchLook &look);
    // Drops from m_clip the rectangles the arch's line and marker miss.
    void keepNearLine(const ArchLook &look);

    platform::Canvas &m_canvas;
    const list &m_level;
    Looks m_before;
    std::vector<int> m_forced;
    // What changed, within the canvas.
    std::vector<QRect> m_area;
    QRect m_areaBox;
    std::vector<QRect> m_clip;
    int m_reach = 0;
};
