#include "app/idlequit.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <cstdio>

IdleQuit::IdleQuit(QWidget &window) : m_window(window)
{
    m_idle = connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
        [this] { loopIdle(); });
}

bool IdleQuit::asked()
{
    return !qEnvironmentVariableIsEmpty("PROCMODELER_QUIT_WHEN_IDLE");
}

void IdleQuit::loopIdle()
{
    // On a window system that exposes the window later, a turn may be idle
    // before there is anything to see.
    if (!m_window.isVisible() || !m_window.windowHandle() || !m_window.windowHandle()->isExposed())
        return;
    disconnect(m_idle);
    std::puts("idle");
    std::fflush(stdout);
    QCoreApplication::quit();
}
