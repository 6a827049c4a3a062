/*
 * Shows a canvas through a percentage zoom and a scroll offset, and turns mouse events into
 * signals in canvas coordinates. The offset counts scaled pixels: a canvas coordinate times the
 * zoom, less the offset, is a view coordinate, and canvasPoint goes the other way. Scrolling ends
 * in setOffset and zooming in the two-argument setZoom; both clamp the offset to the shown size,
 * repaint and emit viewChanged. What a handler draws reaches the screen through a hook that runs
 * syncCanvas. In a left drag near an edge, a timer scrolls and repeats mouseMove, using the
 * m_pointer and m_held the mouse events left.
 */
#include "widgets/canvasview.h"

#include "canvas/canvas.h"
#include "widgets/handler.h"
#include "widgets/reduction.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

MouseButton buttonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    default:
        return MouseButton::Middle;
    }
}

// Floor division, so that a view pixel left of or above the canvas is not
// taken for its first column or row.
int floorDiv(qint64 a, qint64 b)
{
    // For b above zero. With a = -1 and b = 100 this gives -((1 + 99) / 100) = -1, where plain
    // division would give 0.
    return int(a >= 0 ? a / b : -((-a + b - 1) / b));
}

} // namespace

CanvasView::CanvasView(Canvas &canvas, QWidget *parent)
    : QWidget(parent), m_canvas(canvas)
{
    // Qt then clears nothing before paintEvent, which must fill its whole rectangle itself, beyond
    // the canvas too.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_hook = addAfterHandlerHook([this] { syncCanvas(); });
    m_autoScroll.setInterval(AutoScrollInterval);
    connect(&m_autoScroll, &QTimer::timeout, this, [this] { autoScrollStep(); });
}

CanvasView::~CanvasView()
{
    // The hook captures this, so left registered it would be called on a destroyed view after the
    // next handler.
    removeAfterHandlerHook(m_hook);
}

const QList<int> &CanvasView::zoomSteps()
{
    // Must stay ascending: the binary searches, zoomToFit and the range in setZoom rely on it.
    static const QList<int> steps{25, 33, 50, 67, 100, 150, 200, 300, 400};
    return steps;
}

void CanvasView::syncCanvas()
{
    const QRect changed = m_canvas.takeDirty();
    if (!changed.isEmpty())
        update(viewRect(changed));
}

QSize CanvasView::scaledSize() const
{
    // Rounds down, as ReduceImage does for its own limits; the two must agree. The 64-bit product
    // keeps a large canvas from overflowing.
    return {int(qint64(m_canvas.width()) * m_zoom / 100), int(qint64(m_canvas.height()) * m_zoom / 100)};
}

QRect CanvasView::viewRect(const QRect &r) const
{
    // Rounded outwards: a canvas pixel covers a part of a view pixel at
    // most zooms.
    const int left = floorDiv(qint64(r.left()) * m_zoom, 100);
    const int top = floorDiv(qint64(r.top()) * m_zoom, 100);
    // The end edge rounds up. At 67 %, canvas column 1 spans 0.67 to 1.34: left is 0 and right is
    // (134 + 99) / 100 = 2, so view columns 0 and 1 are repainted.
    const int right = floorDiv(qint64(r.right() + 1) * m_zoom + 99, 100);
    const int bottom = floorDiv(qint64(r.bottom() + 1) * m_zoom + 99, 100);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).translated(-m_offset);
}

QPoint CanvasView::viewPoint(QPoint p) const
{
    return QPoint(floorDiv(qint64(p.x()) * m_zoom, 100), floorDiv(qint64(p.y()) * m_zoom, 100)) - m_offset;
}

QPoint CanvasView::canvasPoint(QPoint p) const
{
    // Not limited to the canvas: a point beside it gives negative or too large coordinates, and
    // the mouse signals carry them on.
    const QPoint scaled = p + m_offset;
    return {floorDiv(qint64(scaled.x()) * 100, m_zoom), floorDiv(qint64(scaled.y()) * 100, m_zoom)};
}

QPoint CanvasView::clamped(QPoint offset) const
{
    const QSize shown = m_shown.isValid() ? m_shown : size();
    const QSize scaled = scaledSize();
    // The inner max keeps the upper bound at 0 or more, as std::clamp requires; a canvas smaller
    // than the shown part stays at offset 0. With 800 scaled and 500 shown, the range is 0 to 300.
    return {std::clamp(offset.x(), 0, std::max(0, scaled.width() - shown.width())),
        std::clamp(offset.y(), 0, std::max(0, scaled.height() - shown.height()))};
}

QRect CanvasView::shownRect() const
{
    return QRect(QPoint(0, 0), m_shown.isValid() ? m_shown : size());
}

void CanvasView::setOffset(QPoint offset)
{
    offset = clamped(offset);
    // Compared after clamping, so a scroll against the limit neither repaints nor signals.
    if (offset == m_offset)
        return;
    m_offset = offset;
    update();
    emit viewChanged();
}

void CanvasView::setShownSize(QSize size)
{
    m_shown = size;
    // A larger shown part lowers the highest offset: at 1000 scaled, growing from 500 to 600 pulls
    // an offset of 500 back to 400.
    setOffset(m_offset);
}

void CanvasView::setZoom(int percent, QPoint at)
{
    const QList<int> &steps = zoomSteps();
    percent = std::clamp(percent, steps.front(), steps.back());
    if (percent == m_zoom)
        return;
    // The canvas point under at stays under it.
    const QPointF canvasAt = QPointF(at + m_offset) * 100.0 / m_zoom;
    // canvasAt needs the old zoom and clamped() the new one, so the assignment stands between
    // them. From 100 to 200 % at x = 100 with offset 0, canvas point 100 moves to 200 and the
    // offset becomes 100.
    m_zoom = percent;
    const QPoint wanted = (canvasAt * m_zoom / 100.0).toPoint() - at;
    // Not through setOffset, which would stay silent when the zoom changes but the offset does
    // not.
    m_offset = clamped(wanted);
    update();
    emit viewChanged();
}

void CanvasView::setZoom(int percent)
{
    setZoom(percent, QPoint(0, 0));
}

void CanvasView::zoomIn()
{
    const QList<int> &steps = zoomSteps();
    // The first step above the zoom, which may lie between steps: 120 goes to 150. At 400 there is
    // none.
    const auto next = std::upper_bound(steps.begin(), steps.end(), m_zoom);
    if (next != steps.end())
        setZoom(*next, zoomCentre());
}

void CanvasView::zoomOut()
{
    const QList<int> &steps = zoomSteps();
    // The step before the first one not below the zoom: 120 goes to 100, and 100 to 67.
    const auto below = std::lower_bound(steps.begin(), steps.end(), m_zoom);
    if (below != steps.begin())
        setZoom(*(below - 1), zoomCentre());
}

QPoint CanvasView::zoomCentre() const
{
    const QRect shown = shownRect();
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    return shown.contains(pointer) ? pointer : shown.center();
}

std::optional<QPoint> CanvasView::pointerOnCanvas() const
{
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    if (!isVisible() || !shownRect().contains(pointer))
        return std::nullopt;
    return canvasPoint(pointer);
}

void CanvasView::scrollIntoView(const QRect &canvasRect)
{
    const QRect r = viewRect(canvasRect);
    const QRect shown = shownRect();
    // Each way: the far side first, so that a rectangle larger than the
    // shown part shows its top-left corner.
    auto shift = [](int low, int high, int shownLength) {
        // With 100 pixels shown, 120 to 139 shifts by 40 and ends at the far edge; 120 to 259
        // would shift by 160 and lose its start, so it shifts by 120. A range already in sight
        // gives 0.
        int d = 0;
        if (high >= shownLength)
            d = high - shownLength + 1;
        if (low - d < 0)
            d = low;
        return d;
    };
    setOffset(m_offset + QPoint(shift(r.left(), r.right(), shown.width()), shift(r.top(), r.bottom(), shown.height())));
}

void CanvasView::scrollToMiddle(const QRect &canvasRect)
{
    setOffset(m_offset + viewRect(canvasRect).center() - shownRect().center());
}

void CanvasView::zoomToFit()
{
    const QSize shown = m_shown.isValid() ? m_shown : size();
    const int fit = std::min(qint64(shown.width()) * 100 / m_canvas.width(), qint64(shown.height()) * 100 / m_canvas.height());
    // Stays the smallest step when even that does not fit. A fit of 60 picks 50.
    int step = zoomSteps().front();
    for (int s : zoomSteps())
        if (s <= fit)
            step = s;
    setZoom(step);
}

void CanvasView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect r = event->rect();
    // The whole scaled canvas in view coordinates; adding m_offset to a part of it gives scaled
    // coordinates.
    const QRect image = QRect(QPoint(0, 0), scaledSize()).translated(-m_offset);
    const QRect onCanvas = r & image;
    if (!onCanvas.isEmpty()) {
        if (m_zoom == 100) {
            p.drawImage(onCanvas.topLeft(), m_canvas.image(), onCanvas.translated(m_offset));
        } else if (m_zoom < 100) {
            // Averaged, not sampled: a sample would drop whole rows and
            // columns of the canvas, and the one-pixel lines on them.
            p.drawImage(onCanvas.topLeft(), ReduceImage(m_canvas.image(), m_zoom, onCanvas.translated(m_offset)));
        } else {
            // Nearest pixels, so that every canvas pixel shows as a crisp
            // square.
            p.setClipRect(onCanvas);
            // Before the scale, so that the offset counts view pixels and is not itself enlarged.
            p.translate(-m_offset);
            p.scale(m_zoom / 100.0, m_zoom / 100.0);
            // One canvas pixel more on each side covers squares cut by the edge; the clip drops
            // the excess.
            const QRect source = QRect(canvasPoint(onCanvas.topLeft()), canvasPoint(onCanvas.bottomRight()))
                                     .adjusted(-1, -1, 1, 1)
                                     .intersected(m_canvas.image().rect());
            p.drawImage(source.topLeft(), m_canvas.image(), source);
            // The fill below works in view coordinates outside the clip, so both must be undone.
            p.resetTransform();
            p.setClipping(false);
        }
    }
    // Whatever lies beyond the bitmap shows the window colour.
    const QRegion rest = QRegion(r).subtracted(QRegion(image));
    for (const QRect &part : rest)
        p.fillRect(part, palette().window());
}

void CanvasView::mousePressEvent(QMouseEvent *event)
{
    m_pointer = event->position().toPoint();
    m_held = event->buttons() & Qt::LeftButton;
    const QPoint pos = canvasPoint(m_pointer);
    // Set before the signal, for slots that read pressModifiers() while it is being emitted.
    m_pressModifiers = event->modifiers();
    emit mouseDown(buttonOf(event->button()), pos.x(), pos.y());
    // Only the handler of this press may see them.
    m_pressModifiers = Qt::NoModifier;
}

void CanvasView::mouseMoveEvent(QMouseEvent *event)
{
    m_pointer = event->position().toPoint();
    m_held = event->buttons() & Qt::LeftButton;
    const QPoint pos = canvasPoint(m_pointer);
    emit mouseMove(pos.x(), pos.y());
    followPointer();
}

void CanvasView::mouseReleaseEvent(QMouseEvent *event)
{
    m_held = event->buttons() & Qt::LeftButton;
    // Before the signal, so that once the left button is up no scroll step runs while a mouseUp
    // handler keeps an event loop open.
    followPointer();
    const QPoint pos = canvasPoint(event->position().toPoint());
    emit mouseUp(buttonOf(event->button()), pos.x(), pos.y());
}

QPoint CanvasView::autoScrollWay() const
{
    const QRect shown = shownRect();
    // For a length of 300, 0 to 19 and anything negative give -1, 280 and beyond give 1.
    auto way = [](int at, int length) {
        if (at < AutoScrollMargin)
            return -1;
        if (at >= length - AutoScrollMargin)
            return 1;
        return 0;
    };
    return {way(m_pointer.x(), shown.width()), way(m_pointer.y(), shown.height())};
}

void CanvasView::followPointer()
{
    if (m_held && !autoScrollWay().isNull()) {
        // Starting a running timer again would reset its interval, and quick moves could put off
        // the step for ever.
        if (!m_autoScroll.isActive())
            m_autoScroll.start();
    } else {
        m_autoScroll.stop();
    }
}

void CanvasView::autoScrollStep()
{
    const QPoint way = autoScrollWay();
    if (!m_held || way.isNull())
        return m_autoScroll.stop();
    const QPoint before = m_offset;
    setOffset(m_offset + way * AutoScrollStep);
    // At the limit no move is repeated, but the timer runs on, for the pointer may still turn to
    // another edge.
    if (m_offset == before)
        return;
    // The pointer now lies over another canvas point: what the drag does
    // with a move, it does again there.
    const QPoint pos = canvasPoint(m_pointer);
    emit mouseMove(pos.x(), pos.y());
}

void CanvasView::changeEvent(QEvent *event)
{
    // A window left with the button held never hears of its release.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        m_held = false;
        m_autoScroll.stop();
    }
    QWidget::changeEvent(event);
}

void CanvasView::wheelEvent(QWheelEvent *event)
{
    // A view with no scroll bars of its own (one inside a scroll area)
    // leaves the wheel to what holds it.
    if (!m_shown.isValid()) {
        event->ignore();
        return;
    }
    const QPoint delta = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        // The searches leave out one end step, so the result can always be dereferenced: at 400 it
        // is 400 and at 25 it is 25, which setZoom ignores.
        if (delta.y() > 0)
            setZoom(*std::upper_bound(zoomSteps().begin(), zoomSteps().end() - 1, m_zoom), event->position().toPoint());
        else if (delta.y() < 0)
            setZoom(*(std::lower_bound(zoomSteps().begin() + 1, zoomSteps().end(), m_zoom) - 1),
                event->position().toPoint());
        event->accept();
        return;
    }
    // A notch scrolls as many lines as the desktop says, 20 pixels a line.
    const int step = QApplication::wheelScrollLines() * 20;
    const bool sideways = (event->modifiers() & Qt::ShiftModifier) || delta.x() != 0;
    // A notch is 120 units: with 3 lines, turning it away from the user gives -120 * 60 / 120 =
    // -60, towards the top.
    const int amount = -(sideways && delta.x() != 0 ? delta.x() : delta.y()) * step / 120;
    setOffset(m_offset + (sideways ? QPoint(amount, 0) : QPoint(0, amount)));
    event->accept();
}

} // namespace platform
