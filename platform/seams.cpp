/*
 * Routes dialogs, menus, message boxes and the random seed through one shared set of functions
 * that callers can replace. The set starts out with the real Qt versions, and a reset puts them
 * all back.
 */
#include "platform/seams.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QTime>

namespace platform {

namespace {

Seams realSeams()
{
    Seams s;
    s.openFile = [](QWidget *parent, const QString &currentFile) {
        // Empty when the user cancels.
        return QFileDialog::getOpenFileName(parent, QString(), currentFile);
    };
    s.saveFile = [](QWidget *parent, const QString &suggested, const QString &filter) {
        return QFileDialog::getSaveFileName(parent, QString(), suggested, filter);
    };
    s.printDialog = [](QPrinter &printer, QWidget *parent) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    s.popupMenu = [](QMenu *menu, const QPoint &screenPos) { menu->exec(screenPos); };
    s.errorBox = [](const QString &text) {
        QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), text);
    };
    s.messageBox = [](const QString &text) {
        QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(), text);
    };
    // Milliseconds since midnight, so 00:00:02 gives 2000 and the same time tomorrow gives the
    // same seed.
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
    // Assigned into the same object, so references already handed out stay good.
    seams() = realSeams();
}

} // namespace platform
