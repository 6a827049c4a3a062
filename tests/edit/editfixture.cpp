/*
 * Runs the editor's real windows for a test and replaces the dialogs and menus that would wait for
 * a user. Each replacement records what it was asked and answers from a queue or a preset value,
 * so a test fills these before the command that needs them. Input goes in either as signals of the
 * canvas view or as real mouse events. Results are read from the level shown, or by comparing the
 * canvas with a fresh painting of that level. Call setUp before anything else and tearDown at the
 * end, as the replacements point back to this object.
 */
#include "editfixture.h"

#include "app/forms.h"
#include "draw/draw.h"
#include "edit/Unit7.h"
#include "widgets/seams.h"
#include "widgets/serverdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

void EditFixture::setUp()
{
    qputenv("PROCMODELER_CANVAS_BMP", m_dir.filePath(QStringLiteral("1.bmp")).toUtf8());
    // A fixture can serve many tests in turn, so queues, records and answers left by the last one
    // must go.
    menuChoices.clear();
    menus.clear();
    messages.clear();
    questions.clear();
    saveAnswer = platform::SaveAnswer::Discard;
    platform::seams().saveQuestion = [this](QWidget *, const QString &text) {
        questions << text;
        return saveAnswer;
    };
    saveChoices.clear();
    platform::seams().saveFile = [this](QWidget *, const QString &, const QString &) {
        return saveChoices.isEmpty() ? QString() : saveChoices.takeFirst();
    };
    restoreAnswer = false;
    platform::seams().restoreQuestion = [this](QWidget *, const QString &text) {
        questions << text;
        return restoreAnswer ? platform::RestoreAnswer::Restore : platform::RestoreAnswer::Discard;
    };
    serverLogins.clear();
    rememberedLogins.clear();
    platform::seams().serverLogin = [this](QWidget *, const QList<platform::ServerLogin> &remembered,
                                           platform::ServerLogin &login) {
        // Recorded before the queue is looked at, so a cancelled dialog leaves its offered logins
        // too.
        rememberedLogins = remembered;
        if (serverLogins.isEmpty())
            return false;
        login = serverLogins.takeFirst();
        return true;
    };
    platform::seams().errorBox = [this](const QString &text) { messages << text; };
    platform::seams().messageBox = [this](const QString &text) { messages << text; };
    platform::seams().popupMenu = [this](QMenu *menu, const QPoint &at) {
        // Recorded before the choice is triggered, because the command may change whether
        // CreateTable is enabled or open another menu.
        menus.append({menu->objectName(), at, Form1->CreateTable->isEnabled()});
        const QString choice = menuChoices.isEmpty() ? QString() : menuChoices.takeFirst();
        if (choice.isEmpty())
            return;
        for (QAction *a : menu->actions())
            if (a->objectName() == choice)
                return a->trigger();
        // Fails the test but returns only from this lambda, so the code that opened the menu still
        // runs on.
        QFAIL(qPrintable(QStringLiteral("no item %1 in %2").arg(choice, menu->objectName())));
    };
    // Comes last, so that a question asked while the windows are being created already meets the
    // replacements.
    CreateForms();
}

void EditFixture::tearDown()
{
    // The windows go first, while the replacements still catch any question or message.
    DestroyForms();
    platform::resetSeams();
}

void EditFixture::press(platform::MouseButton button, int x, int y)
{
    // Emits the view's own signal with canvas coordinates, passing by Qt's event handling and
    // modifier keys; mousePress goes through both.
    emit Form1->MainImage->mouseDown(button, x, y);
}

void EditFixture::moveTo(int x, int y)
{
    emit Form1->MainImage->mouseMove(x, y);
}

void EditFixture::release(platform::MouseButton button, int x, int y)
{
    emit Form1->MainImage->mouseUp(button, x, y);
}

void EditFixture::mousePress(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers)
{
    QTest::mousePress(Form1->MainImage, button, modifiers, Form1->MainImage->viewPoint(at));
}

void EditFixture::mouseMove(QPoint at)
{
    QTest::mouseMove(Form1->MainImage, Form1->MainImage->viewPoint(at));
}

void EditFixture::mouseRelease(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseRelease(Form1->MainImage, button, modifiers, Form1->MainImage->viewPoint(at));
}

void EditFixture::mouseDrag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
{
    mousePress(Qt::LeftButton, from, modifiers);
    mouseMove((from + to) / 2);
    mouseMove(to);
    mouseRelease(Qt::LeftButton, to, modifiers);
}

void EditFixture::drag(QPoint from, QPoint to)
{
    press(platform::MouseButton::Left, from.x(), from.y());
    moveTo(to.x(), to.y());
    release(platform::MouseButton::Left, to.x(), to.y());
}

void EditFixture::rightClick(int x, int y)
{
    press(platform::MouseButton::Right, x, y);
    release(platform::MouseButton::Right, x, y);
}

void EditFixture::setArchMode(bool on)
{
    // A click toggles the box, so it is made only when the state differs; unlike setChecked, it
    // also emits clicked.
    if (Form1->CheckBox1->isChecked() != on)
        Form1->CheckBox1->click();
}

void EditFixture::newSwitch(bool split, int alternatives)
{
    Form1->Button8->click();
    (split ? Form7->RadioButton1 : Form7->RadioButton2)->setChecked(true);
    // The list starts at two alternatives, so 3 is index 1.
    Form7->ComboBox1->setCurrentIndex(alternatives - 2);
    Form7->Button1->click();
}

body &EditFixture::make(ElementKind kind, int x, int y, int switchNum)
{
    if (kind == Process)
        Form1->Button1->click();
    else if (kind == Object)
        Form1->Button2->click();
    else
        newSwitch(switchNum > 0, qAbs(switchNum));
    // Finds the new element by its selection, so the command must leave it as the only selected
    // one; with several, the last slot would win.
    body *made = nullptr;
    for (ElementSlot &slot : level().ElementSlots)
        if (slot.Used && slot.Element->Selected)
            made = slot.Element.get();
    Q_ASSERT(made);
    const QPoint from = centreOf(*made);
    // Dragging by the centre shifts the box by the same amount. A 120 by 80 element at (200, 100)
    // wanted at (50, 300) is pressed at (260, 140) and released at (110, 340).
    drag(from, from + QPoint(x - made->X, y - made->Y));
    return *made;
}

list &EditFixture::level() const
{
    // Follows CurrentLevel, so after a move to another level the same call returns a different
    // list.
    return *Form1->CurrentLevel;
}

body &EditFixture::element(int slot) const
{
    // The slot must hold an element; the pointer is not checked.
    return *level().ElementSlots[slot].Element;
}

int EditFixture::usedArches() const
{
    int n = 0;
    for (const Arch &a : level().ArchSlots)
        n += a.Used;
    return n;
}

QImage EditFixture::modelPicture() const
{
    platform::Canvas fresh;
    platform::PrepareCanvas(fresh);
    DrawLevel(fresh, level(), Normal);
    return fresh.image();
}

QImage EditFixture::snapshot() const
{
    return Form1->canvas().image().copy();
}

bool EditFixture::canvasShowsModel() const
{
    // An exact comparison: one pixel left unerased, or a first arch end still red, makes it false.
    return Form1->canvas().image() == modelPicture();
}

QPoint centreOf(const body &e)
{
    // Length runs along x and Width along y. Halves round down: X = 300 with Length = 61 gives
    // 330.
    return {e.X + e.Length / 2, e.Y + e.Width / 2};
}
