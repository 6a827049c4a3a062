#pragma once

#include <QEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>

namespace platform {

// Makes a window's frame fixed: dragging it leaves the window as it was,
// while maximising, full screen and restoring still change the size.
//
// Window systems have no such frame (a minimum size equal to the maximum
// takes the maximise button away too), so a size that the window system
// gives the window in the normal state is undone, back to the last size the
// program gave it. The undo waits a moment, because a window manager may
// report a maximised size before the maximised state. A window system that
// answers each undo with its own size again (a tiling one, or a screen too
// small for the window) has its way after a few rounds instead of being
// fought for ever.
class FixedBorder : public QObject
{
public:
    explicit FixedBorder(QWidget *window) : QObject(window), m_window(window), m_size(window->size())
    {
        m_undo.setSingleShot(true);
        m_undo.setInterval(UndoDelayMs);
        connect(&m_undo, &QTimer::timeout, this, [this] { undo(); });
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Resize) {
            // The program's own resizes arrive at once and not spontaneous;
            // the window system's come through its event queue.
            if (!event->spontaneous() && isNormal())
                m_size = static_cast<QResizeEvent *>(event)->size();
            m_undo.start();
        } else if (event->type() == QEvent::WindowStateChange) {
            m_undo.start();
        }
        return false;
    }

private:
    static constexpr int UndoDelayMs = 100;
    static constexpr int MaxRounds = 3;

    bool isNormal() const
    {
        return !(m_window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    }

    void undo()
    {
        const QSize now = m_window->size();
        if (!isNormal() || now == m_size)
            return;
        if (now != m_refused) {
            m_refused = now;
            m_rounds = 0;
        }
        if (m_rounds < MaxRounds) {
            ++m_rounds;
            m_window->resize(m_size);
        }
    }

    QWidget *m_window;
    QSize m_size;    // the program's size for the normal state
    QSize m_refused; // the window system's size undone last
    int m_rounds = 0;
    QTimer m_undo;
};

} // namespace platform
