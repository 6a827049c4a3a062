#pragma once

#include "canvas/canvas.h"
#include "dbdesign/conceptuallayout.h"

#include <QWidget>

#include <memory>

struct DiagramState;
class QScrollArea;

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

    // The surface, made at its first use.
    platform::Canvas &canvas();
    const ConceptualState &state() const { return m_state; }

    // Clears the surface and draws the designed tables as they are now: at
    // start-up, and again on each "Show DB Model".
    void FormCreate();

    // The drawing surface, scrolled in the window; made with the surface.
    platform::CanvasView *Image1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void paint(const ConceptualPicture &picture);

    const DiagramState &m_model;
    // A window that may never open: its 2000 x 2000 pixels are made and
    // painted only when they are first wanted, holding the drawing they
    // would hold had they been there from the start.
    std::unique_ptr<platform::Canvas> m_surface;
    ConceptualPicture m_drawn;
    QScrollArea *m_scroll;
    ConceptualState m_state;
};
