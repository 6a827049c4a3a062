#include "platform/seams.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTime>

namespace platform {

namespace {

Seams realSeams()
{
    Seams s;
    s.openFile = [](QWidget *parent, const QString &currentFile) {
        return QFileDialog::getOpenFileName(parent, QString(), currentFile);
    };
    s.popupMenu = [](QMenu *menu, const QPoint &screenPos) { menu->exec(screenPos); };
    s.errorBox = [](const QString &text) {
        QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), text);
    };
    s.messageBox = [](const QString &text) {
        QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(), text);
    };
    s.randomSeed = [] { return unsigned(QTime::currentTime().msecsSinceStartOfDay()); };
    return s;
}

} // namespace

Seams &seams()
{
    static Seams s = realSeams();
    return s;
}

void resetSeams()
{
    seams() = realSeams();
}

} // namespace platform
