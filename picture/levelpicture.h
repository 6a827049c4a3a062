#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <memory>

struct list;

namespace platform {
class Canvas;
}

// Blank space kept around the painted part of a level in every picture.
constexpr int PictureMargin = 10;

// A level, then the child levels of its decomposed processes in slot
// order, each followed by its own children.
QList<const list *> LevelsDepthFirst(const list &root);

// A level painted alone on a fresh canvas as the editor paints it, every
// element in its normal colours.
class LevelPicture
{
public:
    explicit LevelPicture(const list &level);
    ~LevelPicture();

    // The painted part of the canvas and the margin around it, within the
    // canvas; an empty level is just its margins.
    QRect area() const { return m_area; }
    // The canvas cut to the area.
    QImage image() const;
    const platform::Canvas &canvas() const { return *m_canvas; }

private:
    std::unique_ptr<platform::Canvas> m_canvas;
    QRect m_area;
};
