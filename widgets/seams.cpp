/*
 * Builds the set of replaceable functions through which the program shows its blocking dialogs and
 * menus, filled here with the real Qt versions. Callers reach them through one shared object that
 * is created on first use and handed out by reference, so a function assigned to a member serves
 * later callers until the whole set is rebuilt. The file, print and question dialogs run modally
 * on the stack, so the caller waits for the answer and nothing of the dialog outlives the call.
 */
#include "widgets/seams.h"

#include "widgets/serverdialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTime>

namespace platform {

namespace {

// Every member needs a value here: an empty std::function throws std::bad_function_call when it is
// called.
Seams realSeams()
{
    Seams s;
    s.openFile = [](QWidget *parent, const QString &currentFile) {
        return QFileDialog::getOpenFileName(parent, QString(), currentFile);
    };
    s.saveFile = [](QWidget *parent, const QString &suggested, const QString &filter) {
        QFileDialog dialog(parent, QString(), suggested, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The dialog adds the chosen type's suffix itself, so that it asks
        // before replacing the very file that will be written.
        const auto suffixOf = [](const QString &nameFilter) {
            // Takes the first suffix in the filter: "Text (*.txt *.log)" gives "txt", while "All
            // (*)" has no match and gives an empty suffix, so nothing is added.
            static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
            return pattern.match(nameFilter).captured(1);
        };
        // Needed before the dialog runs, because filterSelected comes only when the user picks a
        // type and may not come at all.
        dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&](const QString &nameFilter) { dialog.setDefaultSuffix(suffixOf(nameFilter)); });
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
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
    s.saveQuestion = [](QWidget *parent, const QString &text) {
        QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text, QMessageBox::NoButton, parent);
        QPushButton *save = box.addButton(QStringLiteral("Сохранить"), QMessageBox::AcceptRole);
        QPushButton *discard = box.addButton(QStringLiteral("Не сохранять"), QMessageBox::DestructiveRole);
        QPushButton *cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
        box.setDefaultButton(save);
        box.setEscapeButton(cancel);
        box.exec();
        // The buttons are compared by pointer, since the result of exec() is not a standard button
        // code when custom buttons are used.
        if (box.clickedButton() == save)
            return SaveAnswer::Save;
        // Cancel is the fallback, so changes go only on an explicit click on discard.
        return box.clickedButton() == discard ? SaveAnswer::Discard : SaveAnswer::Cancel;
    };
    s.restoreQuestion = [](QWidget *parent, const QString &text) {
        QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text, QMessageBox::NoButton, parent);
        QPushButton *restore = box.addButton(QStringLiteral("Восстановить"), QMessageBox::AcceptRole);
        QPushButton *discard = box.addButton(QStringLiteral("Удалить копию"), QMessageBox::DestructiveRole);
        QPushButton *later = box.addButton(QStringLiteral("Позже"), QMessageBox::RejectRole);
        box.setDefaultButton(restore);
        // Escape and the title bar's close button take this one: a copy
        // goes only when the user says so.
        box.setEscapeButton(later);
        box.exec();
        if (box.clickedButton() == restore)
            return RestoreAnswer::Restore;
        return box.clickedButton() == discard ? RestoreAnswer::Discard : RestoreAnswer::Later;
    };
    s.serverLogin = AskServerLogin;
    // Milliseconds since midnight, 0 to 86399999, so the value fits in unsigned.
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
    // Assigns into the existing object, so references obtained earlier from seams() stay valid and
    // see the real functions again.
    seams() = realSeams();
}

} // namespace platform
