#pragma once

#include <QObject>

class QScrollBar;
class QWidget;

namespace platform {

class CanvasView;

// Scroll bars over the right and bottom edges of the part of a canvas view
// that its window shows, present only while the canvas at its zoom is
// larger than that part. They are the window's children, not the view's,
// so that the view's own pixels stay the canvas's.
class CanvasScrollBars : public QObject
{
    Q_OBJECT
public:
    CanvasScrollBars(CanvasView &view, QWidget *window);

    // After the window, the view or the zoom changed size.
    void place();

    QScrollBar *Horizontal;
    QScrollBar *Vertical;

private:
    void layOut();
    void showOffset();

    bool m_placing = false;

    CanvasView &m_view;
    QWidget *m_window;
};

} // namespace platform
