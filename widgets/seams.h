#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <functional>

class QMenu;
class QPrinter;
class QWidget;

namespace platform {

struct ServerLogin;

// The answers to the question asked before unsaved changes would go.
enum class SaveAnswer { Save, Discard, Cancel };
// The answers to the question of a recovery copy: Later keeps the copy for
// the next start, so that only a deliberate Discard removes it.
enum class RestoreAnswer { Restore, Discard, Later };

// Every interaction that blocks goes through here, so that tests can drive
// the real windows headless and replace only these few functions.
struct Seams
{
    // Shows the file-open dialog; answers the chosen path, or an empty text
    // when the user cancels.
    std::function<QString(QWidget *parent, const QString &currentFile)> openFile;
    // Shows the file-save dialog with a suggested path and the file types
    // offered; answers the chosen path, or an empty text on cancel.
    std::function<QString(QWidget *parent, const QString &suggested, const QString &filter)> saveFile;
    // Shows the print dialog for the printer; answers whether to print.
    std::function<bool(QPrinter &printer, QWidget *parent)> printDialog;
    // Opens a pop-up menu at a screen point and waits until it closes; a
    // chosen item triggers its action before this returns.
    std::function<void(QMenu *menu, const QPoint &screenPos)> popupMenu;
    // The application's standard critical message box.
    std::function<void(const QString &text)> errorBox;
    // A plain message box that tells the user why a command changed nothing.
    std::function<void(const QString &text)> messageBox;
    // Asks whether to save changes that would otherwise go: Save, Discard
    // or Cancel (the default is Save; Escape cancels).
    std::function<SaveAnswer(QWidget *parent, const QString &text)> saveQuestion;
    // Asks whether to restore a model kept after a crash: Restore (the
    // default), Discard, or Later (Escape, or the box closed).
    std::function<RestoreAnswer(QWidget *parent, const QString &text)> restoreQuestion;
    // Asks where a model database on a server is, offering the logins
    // used last; false when the user cancels.
    std::function<bool(QWidget *parent, const QList<ServerLogin> &remembered, ServerLogin &login)> serverLogin;
    // Seed of the pseudo-random generator (the real one uses the time of day).
    std::function<unsigned()> randomSeed;
};

// The process-wide seams; starts with the real implementations.
Seams &seams();
// Puts the real implementations back.
void resetSeams();

} // namespace platform
