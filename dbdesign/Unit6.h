#pragma once

#include "dbdesign/conceptuallayout.h"
#include "platform/canvas.h"

#include <QWidget>

struct DiagramState;

namespace platform {
class CanvasView;
}

// "Концептуальная Модель БД": the conceptual model of the designed tables,
// drawn on a surface larger than the window, which scrolls over it.
class TForm6 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm6(const DiagramState &model, QWidget *parent = nullptr);

    platform::Canvas &canvas() { return m_surface; }
    const ConceptualState &state() const { return m_state; }

    // Clears the surface and draws the designed tables as they are now: at
    // start-up, and again on each "Show DB Model".
    void FormCreate();

    platform::CanvasView *Image1; // the drawing surface, scrolled in the window

private:
    void paint(const ConceptualPicture &picture);

    const DiagramState &m_model;
    platform::Canvas m_surface{2000, 2000};
    ConceptualState m_state;
};
