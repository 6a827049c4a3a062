/*
 * Links a canvas to the window system in both directions. Mouse events leave as signals in canvas
 * coordinates; once a handler has run, the hook collects the canvas's dirty area and schedules its
 * repaint, and paintEvent copies that part from the image.
 */
#include "platform/canvasview.h"

#include "platform/canvas.h"
#include "platform/handler.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

namespace {

MouseButton buttonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    // Any further button, such as a side button, also reports as Middle.
    default:
        return MouseButton::Middle;
    }
}

} // namespace

CanvasView::CanvasView(Canvas &canvas, QWidget *parent)
    : QWidget(parent), m_canvas(canvas)
{
    // Qt no longer clears the background, so paintEvent must cover its whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_hook = addAfterHandlerHook([this] { syncCanvas(); });
}

CanvasView::~CanvasView()
{
    // The hook captures this and must not outlive the widget.
    removeAfterHandlerHook(m_hook);
}

void CanvasView::syncCanvas()
{
    // Taking the area also resets it, so a second view of the same canvas would miss it.
    const QRect changed = m_canvas.takeDirty();
    if (!changed.isEmpty())
        update(changed);
}

void CanvasView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect r = event->rect();
    const QRect onCanvas = r & m_canvas.image().rect();
    if (!onCanvas.isEmpty())
        p.drawImage(onCanvas.topLeft(), m_canvas.image(), onCanvas);
    // Whatever lies beyond the bitmap shows the window colour.
    const QRegion rest = QRegion(r).subtracted(QRegion(m_canvas.image().rect()));
    for (const QRect &part : rest)
        p.fillRect(part, palette().window());
}

void CanvasView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    emit mouseDown(buttonOf(event->button()), pos.x(), pos.y());
}

void CanvasView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    emit mouseMove(pos.x(), pos.y());
}

void CanvasView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    emit mouseUp(buttonOf(event->button()), pos.x(), pos.y());
}

} // namespace platform
