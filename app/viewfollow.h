#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

namespace platform {
class CanvasView;
}

// Scrolls the view, when it must, so that the canvas rectangle is shown; as
// much of it as the shown part holds, from its top-left corner.
void ScrollToShow(platform::CanvasView &view, const QRect &canvasRect);
// The canvas point under the pointer while the pointer is over the shown
// part of the canvas.
std::optional<QPoint> PointerOnCanvas(const platform::CanvasView &view);
