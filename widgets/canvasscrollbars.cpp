#include "widgets/canvasscrollbars.h"

#include "widgets/canvasview.h"

#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace platform {

CanvasScrollBars::CanvasScrollBars(CanvasView &view, QWidget *window)
    : QObject(window), m_view(view), m_window(window)
{
    Horizontal = new QScrollBar(Qt::Horizontal, window);
    Horizontal->setObjectName(QStringLiteral("CanvasHorizontal"));
    Vertical = new QScrollBar(Qt::Vertical, window);
    Vertical->setObjectName(QStringLiteral("CanvasVertical"));
    for (QScrollBar *bar : {Horizontal, Vertical}) {
        bar->hide();
        bar->setSingleStep(20);
        // The bars take no focus, so the keys stay the window's.
        bar->setFocusPolicy(Qt::NoFocus);
    }
    connect(Horizontal, &QScrollBar::valueChanged, this,
        [this](int x) { m_view.setOffset(QPoint(x, m_view.offset().y())); });
    connect(Vertical, &QScrollBar::valueChanged, this,
        [this](int y) { m_view.setOffset(QPoint(m_view.offset().x(), y)); });
    connect(&m_view, &CanvasView::viewChanged, this, [this] { place(); });
}

void CanvasScrollBars::place()
{
    // Setting the view's shown size may move its offset, which calls here.
    if (m_placing)
        return showOffset();
    m_placing = true;
    layOut();
    m_placing = false;
}

void CanvasScrollBars::layOut()
{
    // The part of the view inside the window: the view may reach past its
    // frame, as the main window's canvas does.
    const QRect shown = m_view.geometry() & m_window->rect();
    const QSize scaled = m_view.scaledSize();
    const int thickness = m_window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Horizontal);
    bool wide = scaled.width() > shown.width();
    bool tall = scaled.height() > shown.height();
    // A bar of one direction takes room from the other.
    wide = wide || (tall && scaled.width() > shown.width() - thickness);
    tall = tall || (wide && scaled.height() > shown.height() - thickness);
    const QSize visible(shown.width() - (tall ? thickness : 0), shown.height() - (wide ? thickness : 0));

    m_view.setShownSize(visible);
    const QSignalBlocker h(Horizontal);
    const QSignalBlocker v(Vertical);
    Horizontal->setVisible(wide);
    Vertical->setVisible(tall);
    // Along the canvas: where it is narrower than the window, the bar
    // stays beside it.
    const QSize along(std::min(visible.width(), scaled.width()), std::min(visible.height(), scaled.height()));
    if (wide) {
        Horizontal->setGeometry(shown.left(), shown.top() + along.height(), along.width(), thickness);
        Horizontal->setRange(0, scaled.width() - visible.width());
        Horizontal->setPageStep(visible.width());
        Horizontal->raise();
    }
    if (tall) {
        Vertical->setGeometry(shown.left() + along.width(), shown.top(), thickness, along.height());
        Vertical->setRange(0, scaled.height() - visible.height());
        Vertical->setPageStep(visible.height());
        Vertical->raise();
    }
    showOffset();
}

void CanvasScrollBars::showOffset()
{
    const QSignalBlocker h(Horizontal);
    const QSignalBlocker v(Vertical);
    Horizontal->setValue(m_view.offset().x());
    Vertical->setValue(m_view.offset().y());
}

} // namespace platform
