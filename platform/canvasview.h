#pragma once

#include "platform/mousebutton.h"

#include <QWidget>

namespace platform {

class Canvas;

// Shows a canvas unscaled from its top-left corner and hands pointer events
// on in canvas coordinates. Repaints what changed after every handler.
class CanvasView : public QWidget
{
    Q_OBJECT
public:
    explicit CanvasView(Canvas &canvas, QWidget *parent = nullptr);
    ~CanvasView() override;

    // Schedules a repaint of the part of the canvas changed since last time.
    void syncCanvas();

signals:
    void mouseDown(platform::MouseButton button, int x, int y);
    void mouseMove(int x, int y);
    void mouseUp(platform::MouseButton button, int x, int y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Canvas &m_canvas;
    int m_hook;
};

} // namespace platform
