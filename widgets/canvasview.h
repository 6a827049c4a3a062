#pragma once

#include "core/mousebutton.h"

#include <QTimer>
#include <QWidget>

#include <optional>

namespace platform {

class Canvas;

// Shows a canvas from a scroll offset at a zoom, and hands pointer events on
// in canvas coordinates. At offset (0, 0) and 100 % it shows the bitmap
// unscaled from its top-left corner. Repaints what changed after every
// handler. The canvas itself is never scaled: only its display is.
class CanvasView : public QWidget
{
    Q_OBJECT
public:
    explicit CanvasView(Canvas &canvas, QWidget *parent = nullptr);
    ~CanvasView() override;

    // Schedules a repaint of the part of the canvas changed since last time.
    void syncCanvas();

    // The zoom steps, in per cent.
    static const QList<int> &zoomSteps();
    int zoom() const { return m_zoom; }
    // Sets the zoom (clamped to the steps' range), keeping the canvas
    // point under the view point at still where it can.
    void setZoom(int percent, QPoint at);
    void setZoom(int percent);
    // One step in or out around the pointer when it is over the shown
    // part, else around the middle of that part.
    void zoomIn();
    void zoomOut();
    // The largest step that shows the whole canvas in the shown part.
    void zoomToFit();

    // The view pixel shown at the view's top-left corner.
    QPoint offset() const { return m_offset; }
    // Scrolls, clamped to what keeps the canvas filling the shown part.
    void setOffset(QPoint offset);
    // The size of the part of the view that shows the canvas: the scroll
    // bars lie over the rest. Until it is set, the wheel is left to the
    // view's parent.
    void setShownSize(QSize size);
    QSize shownSize() const { return m_shown; }
    // The canvas at the current zoom, in view pixels.
    QSize scaledSize() const;

    // Where a canvas point is shown in the view, and the canvas point a
    // view point shows.
    QPoint viewPoint(QPoint canvasPoint) const;
    QPoint canvasPoint(QPoint viewPoint) const;

    // The modifier keys held at the last press: the press signal keeps the
    // form of the classic handler.
    Qt::KeyboardModifiers pressModifiers() const { return m_pressModifiers; }
    // The canvas point under the pointer while the pointer is over the
    // shown part.
    std::optional<QPoint> pointerOnCanvas() const;
    // Scrolls a canvas rectangle into the shown part: as little as it takes,
    // or to its middle.
    void scrollIntoView(const QRect &canvasRect);
    void scrollToMiddle(const QRect &canvasRect);

    // While the left button is held with the pointer this close to an edge
    // of the shown part (or past it), the view scrolls that way by
    // AutoScrollStep view pixels every AutoScrollInterval ms, and the
    // pointer's move is sent again at its new canvas point.
    static constexpr int AutoScrollMargin = 20;
    static constexpr int AutoScrollStep = 10;
    static constexpr int AutoScrollInterval = 20;

signals:
    void mouseDown(platform::MouseButton button, int x, int y);
    void mouseMove(int x, int y);
    void mouseUp(platform::MouseButton button, int x, int y);
    // The offset or the zoom changed.
    void viewChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The view rectangle a canvas rectangle covers.
    QRect viewRect(const QRect &canvasRect) const;
    QPoint clamped(QPoint offset) const;
    QRect shownRect() const;
    // Where zoomIn and zoomOut zoom around.
    QPoint zoomCentre() const;
    // The way an edge the pointer is near scrolls, per axis -1, 0 or 1.
    QPoint autoScrollWay() const;
    void followPointer();
    void autoScrollStep();

    Canvas &m_canvas;
    int m_hook;
    int m_zoom = 100;
    QPoint m_offset;
    QSize m_shown;
    Qt::KeyboardModifiers m_pressModifiers;
    // The pointer while the left button is held, in view pixels.
    bool m_held = false;
    QPoint m_pointer;
    QTimer m_autoScroll;
};

} // namespace platform
