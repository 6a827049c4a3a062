#pragma once

#include <QObject>

class QWidget;

// With PROCMODELER_QUIT_WHEN_IDLE set, the program ends at the first turn of
// its event loop that finds nothing left to do while the main window is
// shown, and writes "idle" on standard output at that moment: how a
// benchmark times the start to a window the user could work in.
class IdleQuit : public QObject
{
public:
    explicit IdleQuit(QWidget &window);

    static bool asked();

private:
    void loopIdle();

    QWidget &m_window;
    QMetaObject::Connection m_idle;
};
