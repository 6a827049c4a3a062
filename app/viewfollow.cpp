#include "app/viewfollow.h"

#include "platform/canvasview.h"

#include <QCursor>

void ScrollToShow(platform::CanvasView &view, const QRect &canvasRect)
{
    if (!canvasRect.isValid())
        return;
    const QSize size = view.shownSize().isValid() ? view.shownSize() : view.size();
    const QRect shown(view.offset(), size);
    // Where the rectangle lies among the view's pixels at its offset.
    const QRect wanted(view.viewPoint(canvasRect.topLeft()) + view.offset(),
        view.viewPoint(canvasRect.bottomRight()) + view.offset());
    if (shown.contains(wanted))
        return;
    QPoint offset = shown.topLeft();
    // Each direction moves as little as shows the rectangle, its top-left
    // corner first when it is larger than the shown part.
    if (wanted.right() > shown.right())
        offset.rx() += wanted.right() - shown.right();
    if (wanted.left() < offset.x())
        offset.setX(wanted.left());
    if (wanted.bottom() > shown.bottom())
        offset.ry() += wanted.bottom() - shown.bottom();
    if (wanted.top() < offset.y())
        offset.setY(wanted.top());
    view.setOffset(offset);
}

std::optional<QPoint> PointerOnCanvas(const platform::CanvasView &view)
{
    const QPoint at = view.mapFromGlobal(QCursor::pos());
    const QSize size = view.shownSize().isValid() ? view.shownSize() : view.size();
    if (!QRect(QPoint(0, 0), size).contains(at) || !view.isVisible())
        return std::nullopt;
    return view.canvasPoint(at);
}
