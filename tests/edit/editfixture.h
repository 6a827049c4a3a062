#pragma once

#include "app/Unit1.h"
#include "widgets/canvasview.h"
#include "widgets/seams.h"
#include "widgets/serverdialog.h"

#include <QImage>
#include <QPoint>
#include <QStringList>
#include <QTemporaryDir>

class QMenu;

// One pop-up menu the editor opened.
struct MenuCall
{
    QString menu;         // objectName of the menu
    QPoint at;            // screen point
    bool createTableEnabled;
};

// The real windows on the offscreen platform with only the blocking seams
// replaced: menus are recorded and answered from a queue of choices, message
// boxes are recorded.
class EditFixture
{
public:
    void setUp();
    void tearDown();

    // The pointer as the canvas view reports it.
    void press(platform::MouseButton button, int x, int y);
    void moveTo(int x, int y);
    void release(platform::MouseButton button, int x, int y);
    // Left press at from, one move to to, release there.
    void drag(QPoint from, QPoint to);
    // Right press and release at the point.
    void rightClick(int x, int y);

    // The pointer as real mouse events on the canvas view, at canvas points,
    // with modifier keys held.
    void mousePress(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void mouseMove(QPoint at);
    void mouseRelease(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void mouseDrag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    void setArchMode(bool on);
    // "New Switch", the dialog's choices, "OK".
    void newSwitch(bool split, int alternatives);
    // The element made by command, moved by the pointer so that its top-left
    // corner lies at (x, y). Keeps the default places free for the next one.
    body &make(ElementKind kind, int x, int y, int switchNum = 3);

    list &level() const;
    body &element(int slot) const;
    int usedArches() const;

    // The level shown painted alone on a fresh canvas: what the canvas must
    // show after any command.
    QImage modelPicture() const;
    // A copy of the canvas as it is now; a plain QImage copy would follow
    // the canvas, which paints into the shared bits.
    QImage snapshot() const;
    bool canvasShowsModel() const;

    // objectNames of the items to choose, one per menu opened; an empty
    // name closes the menu without a choice.
    QStringList menuChoices;
    QList<MenuCall> menus;
    QStringList messages;
    // The questions asked before unsaved changes go, and how they are
    // answered.
    QStringList questions;
    platform::SaveAnswer saveAnswer = platform::SaveAnswer::Discard;
    // The answer to the question of a recovery copy: Restore or Discard.
    bool restoreAnswer = false;
    // Logins the server dialog answers, one per dialog; none left cancels
    // it. The logins it offered the last time.
    QList<platform::ServerLogin> serverLogins;
    QList<platform::ServerLogin> rememberedLogins;
    // Paths the save dialog answers, one per dialog; none left cancels it.
    QStringList saveChoices;

private:
    QTemporaryDir m_dir;
};

// Centre of an element's box.
QPoint centreOf(const body &e);
