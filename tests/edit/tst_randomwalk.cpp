/*
 * Drives the real main window with seeded random input and, after each step, walks the whole tree
 * of levels to prove that no pointer held by the model, the main form or its dialogs is stale. One
 * random action sends its events synchronously, then the check runs and names the first fault it
 * finds. Pop-up menus block until closed, so the handler set before each test queues the answering
 * keys before it opens the menu. A short queue of wanted item names steers those answers; when it
 * is empty the answer is random. One generator feeds the choices, so the order of the draws is
 * part of what a seed reproduces.
 */
#include "undofixture.h"

#include "app/forms.h"
#include "edit/Unit3.h"
#include "edit/Unit4.h"
#include "edit/Unit7.h"
#include "widgets/canvasscrollbars.h"
#include "widgets/seams.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

// A long seeded walk of a user at the real main window: mouse and key
// events on the canvas, the buttons, the dialogs and the keys, with every
// pop-up menu run and answered from the keyboard. After each step the model
// must hang together: nothing it or the windows hold refers to an element
// or a level that is gone.
class TestRandomWalk : public QObject
{
    Q_OBJECT
private slots:
    // Passing nullptr brings back Qt's default handler and returns the one QtTest had installed.
    // It is kept in a static because a lambda used as a message handler must be a plain function
    // and so cannot capture it.
    void initTestCase()
    {
        // The offscreen platform says so at every menu and dialog shown.
        static const QtMessageHandler test = qInstallMessageHandler(nullptr);
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (!text.startsWith(QLatin1String("This plugin does not support")))
                test(type, context, text);
        });
    }

    void init()
    {
        // The fixture goes up first, so that the menu handler assigned next is the one in force
        // whatever setUp arranges.
        f.setUp();
        // Menus run for real: the walk answers each with keys once it is open.
        platform::seams().popupMenu = [this](QMenu *menu, const QPoint &at) { runMenu(menu, at); };
        // Five elements stand on the top level and take slots 0 to 4. Both processes there are
        // decomposed, and the first holds a further decomposed process, so the walk starts with
        // three levels of depth.
        f.loadModel(QStringLiteral("P(O P(O S2 | 0>1) O | 0>1 2>1) O S3 P(P O | 1>0) O | 1>0 1>2 4>3 4>0"));
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
    void cleanup()
    {
        // A test that stopped halfway may leave wanted items behind, and the same object runs the
        // next data row, whose first menu would take them.
        m_wanted.clear();
        f.tearDown();
    }

    // "Удалить" and then "Декомпозировать" chosen from the keyboard at one
    // place: the second menu is that of whatever lies there now.
    void deleteThenDecomposeFromTheKeyboard_data()
    {
        // The four rows cross the two ways of deleting with whether something is left under the
        // pointer afterwards.
        QTest::addColumn<bool>("byMenu");  // else the Delete key
        QTest::addColumn<bool>("another"); // a second process under the point
        QTest::newRow("menu, another beneath") << true << true;
        QTest::newRow("menu, alone") << true << false;
        QTest::newRow("Delete key, another beneath") << false << true;
        QTest::newRow("Delete key, alone") << false << false;
    }

    void deleteThenDecomposeFromTheKeyboard()
    {
        QFETCH(bool, byMenu);
        QFETCH(bool, another);
        // New processes land at 100, 100, clear of the loaded elements.
        list &root = f.level();
        // The loaded elements fill slots 0 to 4, so this process goes to slot 5 and the second
        // one, made at the same spot, to slot 6.
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        if (another)
            QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        const int deleted = another && !byMenu ? 6 : 5; // the key takes the one shown picked
        // The point is 75 right of and 40 below the corner where new processes land. The optional
        // is dereferenced unchecked, so the view has to show that point at its starting scroll and
        // zoom.
        const QPoint at = *shown(QPoint(175, 140));
        if (byMenu) {
            // The names must be queued before the click, because the menu opens, is answered and
            // closes again before click returns.
            m_wanted = {QStringLiteral("DeleteProcess"), QString()};
            click(at, Qt::RightButton);
        } else {
            keys(QKeySequence(Qt::Key_Delete));
        }
        // Checked before the second menu, so that a failed delete is not mistaken for a wrong
        // choice there.
        QCOMPARE(root.ElementSlots[deleted].Used, 0);

        m_wanted = {QStringLiteral("Decompose")};
        // If nothing is left at the point, the canvas menu opens instead; it offers no such item,
        // so it is closed with Escape.
        click(at, Qt::RightButton);
        // A menu takes its wanted name from the queue even when it has no such item, so an empty
        // queue proves that a menu did open.
        QVERIFY(m_wanted.isEmpty());
        // The two processes sit in slots 5 and 6, whose sum is 11, so 11 - deleted is the
        // survivor: deleting 5 leaves 6, deleting 6 leaves 5. Its new child level must be on show.
        // With no survivor the root level stays.
        if (another)
            QCOMPARE(Form1->CurrentLevel, root.ElementSlots[11 - deleted].Element->Child.get());
        else
            QCOMPARE(Form1->CurrentLevel, &root);
        QCOMPARE(faultInModel(), QString());
        // One more change after the menu shows that the level now on display can still take a new
        // element.
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        QCOMPARE(faultInModel(), QString());
    }

    void modelHangsTogetherAfterEveryStep_data()
    {
        // The seed names the row, so a failing walk can be run again alone by its row name.
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("steps");
        for (const quint32 seed : {11u, 12u, 13u, 14u})
            QTest::addRow("seed %u", seed) << seed << 800;
    }

    void modelHangsTogetherAfterEveryStep()
    {
        QFETCH(quint32, seed);
        QFETCH(int, steps);
        // Seeded here and not once for the class, so that a row gives the same walk whether it
        // runs alone or after others.
        m_random.seed(seed);
        // The count lives in the object, which is shared by the rows, so it starts afresh for each
        // walk.
        m_keyChoices = 0;
        std::map<int, int> done;
        for (int i = 0; i < steps; ++i) {
            const int action = act();
            ++done[action];
            f.messages.clear(); // refusals are part of the walk
            const QString fault = faultInModel();
            QVERIFY2(
                fault.isEmpty(), qPrintable(QStringLiteral("step %1, action %2: %3").arg(i).arg(action).arg(fault)));
            // A failed QCOMPARE inside a helper returns from that helper alone. Without this check
            // the walk would go on after the failure.
            if (QTest::currentTestFailed())
                return;
        }
        // Indexing a missing key yields 0, so an action that was never drawn fails here. With 21
        // kinds and 800 steps each is expected about 38 times. A draw counts even when the action
        // found nothing to act on.
        for (int kind = 0; kind < ActionCount; ++kind)
            QVERIFY2(done[kind] > 0, qPrintable(QStringLiteral("action %1 never ran").arg(kind)));
        // Guards against a walk whose menus were nearly all dismissed: 800 steps call for more
        // than 40 items chosen with Return or Enter.
        QVERIFY2(m_keyChoices > steps / 20, qPrintable(QString::number(m_keyChoices)));
    }

private:
    // The values run from 0 without gaps, because act draws a number below ActionCount and the
    // final tally loops over the same range. Failure messages print the number, and inserting a
    // kind changes what a given seed does.
    enum Action {
        NewProcess,
        NewObject,
        NewSwitch,
        CloseDialog,
        Drag,
        Resize,
        Shift,
        Middle,
        ElementMenu,
        DeleteThenMenu,
        CanvasMenu,
        ArchMode,
        ArchPress,
        Up,
        UndoKey,
        RedoKey,
        DeleteKey,
        RenameKey,
        ZoomKey,
        Scroll,
        KeyMidDrag,
        ActionCount
    };

    // Answers 0 to n - 1, so n must be positive.
    int pick(int n) { return int(m_random.bounded(n)); }
    // pick(100) gives 0 to 99, so 30 succeeds on 0 to 29, thirty values of a hundred; 0 never
    // succeeds and 100 always does.
    bool chance(int percent) { return pick(100) < percent; }
    // The list must not be empty. The answer is a reference into it, so with a temporary list it
    // has to be copied or used up within the same expression.
    template <typename T> const T &anyOf(const QList<T> &items) { return items[pick(int(items.size()))]; }

    // The element menus and the canvas menu are run and answered from the
    // keyboard: arrows to the item, then Return or Enter; now and then
    // Escape, or a click on the item.
    void runMenu(QMenu *menu, const QPoint &at)
    {
        // The rest open windows of their own; a new model, seldom, so that
        // the walk keeps levels to go down to.
        const bool newModel = chance(10);
        // Only items the walk can follow up are candidates. On the canvas menu these are undo,
        // redo, the zoom items and now and then a new model; elsewhere, everything but separators
        // and the item that creates a table.
        QList<QAction *> items;
        for (QAction *a : menu->actions()) {
            const QString name = a->objectName();
            if (menu == Form1->PopupCanvas ? (a == Form1->UndoChange || a == Form1->RedoChange
                    || name.startsWith(QLatin1String("Zoom")) || (newModel && a == Form1->NewModel))
                                           : !a->isSeparator() && a != Form1->CreateTable)
                items << a;
        }
        // No target means the menu will be dismissed. This also covers a menu with no candidates,
        // where anyOf could not be called.
        QAction *target = chance(10) || items.isEmpty() ? nullptr : anyOf(items);
        // A queued name overrides the random target. If no candidate bears it the target stays
        // null, so a scripted step never falls back to some other item.
        if (!m_wanted.isEmpty()) {
            const QString wanted = m_wanted.takeFirst();
            target = nullptr;
            for (QAction *a : items)
                if (a->objectName() == wanted)
                    target = a;
        }
        // Shared with the timer's lambda so that the flag outlives this call. A timer that fires
        // only after exec has returned sees false and leaves the menu alone.
        const auto open = std::make_shared<bool>(true);
        // Queued before exec because exec does not return while the menu is open; the zero timer
        // fires inside the menu's own event loop. With the menu as its context object, the timer
        // is dropped if the menu is destroyed first.
        QTimer::singleShot(0, menu, [this, menu, target, open] {
            if (!*open || !menu->isVisible())
                return;
            answerMenu(menu, target);
            // Whatever the keys did, the menu must be closed by now.
            if (menu->isVisible())
                QTest::keyClick(menu, Qt::Key_Escape);
            // The last resort: a menu still open would keep exec from returning and hang the whole
            // test.
            if (menu->isVisible())
                menu->close();
        });
        menu->exec(at);
        *open = false;
    }

    // Runs inside the menu's event loop. It may leave the menu open, for instance after a key that
    // did nothing, since the caller closes whatever remains.
    void answerMenu(QMenu *menu, QAction *target)
    {
        // Keys the menu has no use for first: the window's own keys must not
        // reach past an open menu.
        if (chance(20))
            QTest::keyClick(menu, anyOf(QList<Qt::Key>{Qt::Key_Delete, Qt::Key_Z, Qt::Key_F2}),
                chance(50) ? Qt::ControlModifier : Qt::NoModifier);
        // The stray key just sent may already have closed the menu, so its visibility is looked at
        // again before the target is used.
        if (!target || !menu->isVisible()) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        // A greyed item is not clicked but goes on to the arrow keys. Choices made by mouse are
        // left out of m_keyChoices.
        if (chance(10) && target->isEnabled()) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(target).center());
            return;
        }
        // Either direction should arrive, since the highlight wraps round at the ends. The bound
        // is one press more than there are actions, so six for a menu of five, and it stops the
        // loop when the target cannot be highlighted.
        const Qt::Key arrow = chance(50) ? Qt::Key_Down : Qt::Key_Up;
        for (int i = 0; i <= menu->actions().size() && menu->activeAction() != target; ++i)
            QTest::keyClick(menu, arrow);
        if (menu->activeAction() != target) { // greyed: the arrows pass it by
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        // Counted just before the confirming key, because that key can run the whole action, with
        // any windows it opens, before it returns.
        ++m_keyChoices;
        QTest::keyClick(menu, chance(50) ? Qt::Key_Return : Qt::Key_Enter);
    }

    // The canvas view and where a canvas point shows in it.
    platform::CanvasView *view() const { return Form1->MainImage; }
    // Turns a canvas point into a view point, or into nothing if it is scrolled or zoomed out of
    // sight. Pointer events must go through this, since a user cannot press what is not shown.
    std::optional<QPoint> shown(QPoint canvasPoint) const
    {
        const QPoint at = view()->viewPoint(canvasPoint);
        // The shown size takes precedence when it is valid; otherwise the widget's own size bounds
        // the visible part.
        const QSize size = view()->shownSize().isValid() ? view()->shownSize() : view()->size();
        if (!QRect(QPoint(0, 0), size).contains(at))
            return std::nullopt;
        return at;
    }

    // Elements of the level shown whose point p(e) the view shows.
    QList<QPoint> reachable(const std::function<QPoint(const body &)> &p)
    {
        // The answers are view points in slot order, ready for press and move. They hold for the
        // current scroll, zoom and level, so they are taken anew for each action.
        QList<QPoint> found;
        for (const ElementSlot &s : f.level().ElementSlots)
            if (s.Used)
                if (const auto at = shown(p(*s.Element)))
                    found << *at;
        return found;
    }
    QList<QPoint> centres()
    {
        return reachable([](const body &e) { return centreOf(e); });
    }
    // Tries up to 20 random view points and gives up with nothing on a crowded level, so callers
    // have to be ready to do without.
    std::optional<QPoint> emptySpot()
    {
        for (int t = 0; t < 20; ++t) {
            const QPoint at(pick(view()->width()), pick(view()->height()));
            const QPoint p = view()->canvasPoint(at);
            // The point is taken to canvas coordinates and back through shown, which rejects spots
            // of the widget beyond the visible canvas.
            bool empty = shown(p).has_value();
            // Every used element is tested with a margin of Spacing on all four sides, so a press
            // near an edge or a corner is not taken for an empty spot. Free slots are passed over
            // before their element is read.
            for (const ElementSlot &s : f.level().ElementSlots)
                empty = empty
                    && !(s.Used && s.Element->X - Spacing <= p.x()
                        && p.x() <= s.Element->X + s.Element->Length + Spacing && s.Element->Y - Spacing <= p.y()
                        && p.y() <= s.Element->Y + s.Element->Width + Spacing);
            if (empty)
                return at;
        }
        return std::nullopt;
    }

    // Real pointer events on the canvas view, at view points.
    void press(QPoint at, Qt::MouseButton button) { QTest::mousePress(view(), button, {}, at); }
    void release(QPoint at, Qt::MouseButton button) { QTest::mouseRelease(view(), button, {}, at); }
    // The event names no button of its own, as a move is not caused by one, and carries the held
    // buttons separately. sendEvent delivers it at once, so its effects are complete when this
    // returns.
    void move(QPoint at, Qt::MouseButtons held = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseMove, at, view()->mapToGlobal(at), Qt::NoButton, held, {});
        QApplication::sendEvent(view(), &event);
    }
    // The halfway move gives the view an intermediate position before the final one, and the
    // release comes at the last point moved to.
    void drag(QPoint from, QPoint to)
    {
        press(from, Qt::LeftButton);
        move((from + to) / 2);
        move(to);
        release(to, Qt::LeftButton);
    }
    // No move is sent between the two, so this is a press and release on one spot. With the right
    // button the press or the release may run a whole menu before returning.
    void click(QPoint at, Qt::MouseButton button)
    {
        press(at, button);
        release(at, button);
    }
    // Each coordinate is drawn from 0 to 120 and lowered by 60, so a step runs from -60 to 60 both
    // ways and may be zero.
    QPoint step() { return {pick(121) - 60, pick(121) - 60}; }

    // Keys go to the window that has them; a dialog may have taken the focus.
    void keys(const QKeySequence &sequence)
    {
        // The offscreen platform leaves a closed menu the active window.
        if (QApplication::activeWindow() != Form1)
            QApplication::setActiveWindow(Form1);
        // A mismatch marks the test as failed and leaves this function without sending the keys;
        // the callers carry on, and the walk stops at the end of the step.
        QCOMPARE(QApplication::activeWindow(), Form1);
        QTest::keySequence(Form1, sequence);
    }

    // The box is a toggle, so it is clicked only when its state differs; a click without looking
    // would turn a mode already on back off.
    void setArchMode(bool on)
    {
        if (Form1->CheckBox1->isChecked() != on)
            QTest::mouseClick(Form1->CheckBox1, Qt::LeftButton);
    }

    // One random action; answers which.
    int act()
    {
        // The number is returned even when the chosen action finds no element or no empty spot and
        // does nothing.
        const int action = pick(ActionCount);
        switch (action) {
        case NewProcess:
            QTest::mouseClick(Form1->Button1, Qt::LeftButton);
            break;
        case NewObject:
            QTest::mouseClick(Form1->Button2, Qt::LeftButton);
            break;
        case NewSwitch:
            // The dialog's two choices are set by hand before it is confirmed: one of the radio
            // buttons, and index 0, 1 or 2 of the list.
            QTest::mouseClick(Form1->Button8, Qt::LeftButton);
            QTest::mouseClick(chance(50) ? Form7->RadioButton1 : Form7->RadioButton2, Qt::LeftButton);
            Form7->ComboBox1->setCurrentIndex(pick(3));
            if (chance(70)) // else it stays open for a later step
                QTest::mouseClick(Form7->Button1, Qt::LeftButton);
            break;
        case CloseDialog:
            closeADialog();
            break;
        case Drag:
            if (const auto c = centres(); !c.isEmpty()) {
                const QPoint from = anyOf(c);
                drag(from, from + step());
            }
            break;
        // Corners are numbered clockwise from the top left. corner % 3 is nonzero for 1 and 2, the
        // right side, and corner / 2 for 2 and 3, the bottom. An element at 100, 100 with Length
        // 150 and Width 80 gives 252, 178 for corner 2, after the nudge of 2 right and 2 up.
        case Resize: {
            const int corner = pick(4);
            const auto points = reachable([corner](const body &e) {
                return QPoint(e.X + (corner % 3 ? e.Length : 0) + 2, e.Y + (corner / 2 ? e.Width : 0) - 2);
            });
            if (points.isEmpty())
                break;
            const QPoint at = anyOf(points);
            // A press picks the element first, unless the pick is on it already.
            if (chance(50))
                click(at + QPoint(-8, 8), Qt::LeftButton);
            drag(at, at + step());
            break;
        }
        case Shift:
            if (const auto spot = emptySpot()) {
                // Towards the middle more often than not, so the elements stay in reach.
                QPoint s = step();
                // Averages the centres and drags half the way from there to 500, 500. A mean of
                // 300, 700 gives a shift of 100, -100. With no elements the random step stays,
                // which also avoids dividing by zero.
                if (chance(60)) {
                    QPoint sum;
                    int n = 0;
                    for (const ElementSlot &slot : f.level().ElementSlots)
                        if (slot.Used)
                            sum += centreOf(*slot.Element), ++n;
                    if (n)
                        s = (QPoint(500, 500) - sum / n) / 2;
                }
                drag(*spot, *spot + s);
            }
            break;
        case Middle:
            if (const auto c = centres(); !c.isEmpty())
                click(anyOf(c), Qt::MiddleButton);
            break;
        case ElementMenu:
            // The mode is left as it stands in the other cases, so that right presses on elements
            // also happen while arches are being drawn.
            if (chance(70))
                setArchMode(false);
            if (const auto c = centres(); !c.isEmpty())
                click(anyOf(c), Qt::RightButton);
            break;
        case DeleteThenMenu: {
            // "Удалить" from the keyboard, then the menu again at the same
            // place, going down where the keys can.
            setArchMode(false);
            const auto c = centres();
            if (c.isEmpty())
                break;
            // Taken before the delete, because afterwards the element is gone and the second menu
            // has to open at the very same spot.
            const QPoint at = anyOf(c);
            wantDelete(at);
            m_wanted = {QStringLiteral("Decompose")};
            click(at, Qt::RightButton);
            // If the press opened no menu, the name would still be queued and would steer a menu
            // of some later step.
            m_wanted.clear();
            break;
        }
        case CanvasMenu:
            setArchMode(false);
            if (const auto spot = emptySpot())
                click(*spot, Qt::RightButton);
            break;
        case ArchMode:
            QTest::mouseClick(Form1->CheckBox1, Qt::LeftButton);
            break;
        case ArchPress: {
            if (chance(50))
                setArchMode(true);
            // With no element in view the first test fails as well, so the press then goes to an
            // empty spot, if one is found.
            if (const auto c = centres(); !c.isEmpty() && chance(90))
                click(anyOf(c), Qt::RightButton);
            else if (const auto spot = emptySpot())
                click(*spot, Qt::RightButton);
            break;
        }
        // Also drawn while the root level is shown, where there is no level above to go to.
        case Up:
            QTest::mouseClick(Form1->Button3, Qt::LeftButton);
            break;
        case UndoKey:
            keys(QKeySequence(Qt::CTRL | Qt::Key_Z));
            break;
        case RedoKey:
            // Both shortcuts for redo are used, half the time each.
            keys(chance(50) ? QKeySequence(Qt::CTRL | Qt::Key_Y) : QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
            break;
        case DeleteKey:
            keys(QKeySequence(Qt::Key_Delete));
            break;
        case RenameKey:
            keys(QKeySequence(Qt::Key_F2));
            break;
        case ZoomKey:
            keys(
                anyOf(QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Minus),
                    QKeySequence(Qt::CTRL | Qt::Key_0), QKeySequence(Qt::CTRL | Qt::Key_Equal)}));
            break;
        case Scroll:
            scroll();
            break;
        case KeyMidDrag:
            keyMidDrag();
            break;
        }
        return action;
    }

    // The menu at the point chooses "Удалить" of whichever kind opens.
    void wantDelete(QPoint at)
    {
        const QPoint p = view()->canvasPoint(at);
        // Takes the first slot, in slot order, whose rectangle holds the point, edges included. If
        // elements overlap and the menu belongs to one of another kind, the wanted item is not
        // found and the menu is dismissed.
        for (const ElementSlot &s : f.level().ElementSlots)
            if (s.Used && p.x() >= s.Element->X && p.y() >= s.Element->Y && p.x() <= s.Element->X + s.Element->Length
                && p.y() <= s.Element->Y + s.Element->Width) {
                const ElementKind kind = s.Element->Kind;
                m_wanted = {QLatin1String(kind == Process ? "DeleteProcess"
                        : kind == Object                  ? "DeleteObject"
                                                          : "DeleteSwitch")};
                break;
            }
        click(at, Qt::RightButton);
        // Drops the name in case no menu took it, so that it cannot reach the next one.
        m_wanted.clear();
    }

    void closeADialog()
    {
        // Just the dialogs now visible are candidates; with none open the step does nothing. The
        // casts give the three forms the common type that the braced list needs.
        QList<QWidget *> open;
        for (QWidget *w : {static_cast<QWidget *>(Form3), static_cast<QWidget *>(Form4), static_cast<QWidget *>(Form7)})
            if (w->isVisible())
                open << w;
        if (open.isEmpty())
            return;
        QWidget *dialog = anyOf(open);
        // This dialog has no text to fill in, so confirming it is all there is to do.
        if (dialog == Form7) {
            QTest::mouseClick(Form7->Button1, Qt::LeftButton);
            return;
        }
        QLineEdit *edit = dialog == Form3 ? (chance(50) ? Form3->Edit1 : Form3->Edit2) : Form4->Edit1;
        // With the old text selected, typing replaces it and a single Backspace empties the field.
        edit->selectAll();
        if (chance(30))
            QTest::keyClick(edit, Qt::Key_Backspace); // an empty name
        else
            QTest::keyClicks(edit, QStringLiteral("Ann %1").arg(pick(9)));
        if (chance(50))
            QTest::keyClick(edit, Qt::Key_Return);
        else
            QTest::mouseClick(dialog == Form3 ? Form3->Button1 : Form4->Button1, Qt::LeftButton);
    }

    // Half the time the wheel is turned over the view, otherwise a scroll bar is moved directly.
    void scroll()
    {
        if (chance(50)) {
            const QPoint at(pick(view()->width()), pick(view()->height()));
            const bool zoom = chance(30);
            // An angle delta of 120 is one notch of an ordinary wheel, here up or down. Ctrl held
            // during the turn is what makes it a zoom.
            QWheelEvent wheel(at, view()->mapToGlobal(at), QPoint(), QPoint(0, chance(50) ? 120 : -120), Qt::NoButton,
                zoom ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view(), &wheel);
            return;
        }
        platform::CanvasScrollBars *bars = Form1->findChild<platform::CanvasScrollBars *>();
        QScrollBar *bar = chance(50) ? bars->Horizontal : bars->Vertical;
        // The range includes the maximum: with a maximum of 40 the values are 0 to 40. A hidden
        // bar has nothing to scroll and is left as it is.
        if (bar->isVisible())
            bar->setValue(pick(bar->maximum() + 1));
    }

    // A key pressed while the left button holds an element, a corner or
    // the level.
    void keyMidDrag()
    {
        // An empty spot joins the centres, so that the key can also arrive while the level itself
        // is being shifted.
        QList<QPoint> from = centres();
        if (const auto spot = emptySpot())
            from << *spot;
        if (from.isEmpty())
            return;
        const QPoint at = anyOf(from);
        press(at, Qt::LeftButton);
        move(at + step());
        // The key may remove the element being held or take back the drag itself. The move and the
        // release that follow are sent regardless, as a real hand would, and must not act on what
        // is gone.
        keys(anyOf(QList<QKeySequence>{QKeySequence(Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_Z),
            QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::Key_Plus)}));
        const QPoint to = at + step();
        move(to);
        release(to, Qt::LeftButton);
    }

    // What must hold after any step: a text naming the first fault found.
    QString faultInModel() const
    {
        // The sets hold addresses of what is really in the tree. Pointers kept elsewhere are
        // looked up in them before being followed, so a stale one is reported and not read.
        std::set<const list *> levels;
        std::set<const ElementSlot *> slotsSeen;
        std::set<const body *> elements;
        QString fault;
        collect(*Form1->RootLevel, nullptr, levels, slotsSeen, elements, fault);
        // On a fault the walk of the tree broke off early, so the sets are incomplete and further
        // lookups would report false faults.
        if (!fault.isEmpty())
            return fault;
        // Must precede the arch check, which reads through CurrentLevel.
        if (!levels.count(Form1->CurrentLevel))
            return QStringLiteral("the level shown is not in the tree");
        if (Form1->SelectedSlot && !slotsSeen.count(Form1->SelectedSlot))
            return QStringLiteral("the picked slot is not in the tree");
        if (Form1->ArchPending) {
            const list &shownLevel = *Form1->CurrentLevel;
            bool onLevel = false;
            // Compares addresses alone, so ArchFirst is never followed. An element of another
            // level does not count, even if it still exists.
            for (const ElementSlot &s : shownLevel.ElementSlots)
                onLevel = onLevel || (s.Used && s.Element.get() == Form1->ArchFirst);
            if (!onLevel)
                return QStringLiteral("the pending arch start is no element of the level shown");
        }
        // Each action that presses a button also releases it, so between steps none of these may
        // still be set.
        if (Form1->Dragging || Form1->ResizeCorner || Form1->Panning)
            return QStringLiteral("a drag outlived its release");
        for (const ElementDialog *d : {static_cast<ElementDialog *>(Form3), static_cast<ElementDialog *>(Form4)}) {
            // Membership is tested first, so Used is read from a known slot only. A slot outlives
            // its element, which is why being in the tree is not enough.
            if (d->NamedSlot && !(slotsSeen.count(d->NamedSlot) && d->NamedSlot->Used))
                return QStringLiteral("%1 names a slot that is gone").arg(d->objectName());
            if (!d->isVisible() && d->NamedSlot)
                return QStringLiteral("%1 is closed but holds a slot").arg(d->objectName());
        }
        // Only the first TableCount entries are in use. The lookup again comes before the read.
        for (int i = 0; i < Form1->TableCount; ++i)
            if (!slotsSeen.count(Form1->TableSlots[i]) || !Form1->TableSlots[i]->Used)
                return QStringLiteral("the table list holds a slot that is gone");
        return {};
    }

    // Goes down the tree depth first, filling the sets and stopping at the first fault. The root
    // is passed with a null parent, so a root that claims a parent is a fault too.
    static void collect(const list &level, const list *parent, std::set<const list *> &levels,
        std::set<const ElementSlot *> &slotsSeen, std::set<const body *> &elements, QString &fault)
    {
        if (!fault.isEmpty())
            return;
        if (level.Parent != parent) {
            fault = QStringLiteral("a level's parent is not the level above it");
            return;
        }
        levels.insert(&level);
        // The elements of this level alone. An arch to an element of another level must fail, so
        // the set for the whole tree would not do for the test below.
        std::set<const body *> here;
        for (const ElementSlot &s : level.ElementSlots) {
            // Free slots are recorded too; those who need an occupied one check Used themselves.
            slotsSeen.insert(&s);
            if (bool(s.Used) != bool(s.Element)) {
                fault = QStringLiteral("a slot's use and its element disagree");
                return;
            }
            if (!s.Used)
                continue;
            here.insert(s.Element.get());
            elements.insert(s.Element.get());
            // A process has a child level exactly when it is marked decomposed, and no other kind
            // may have one. The descent at the end relies on this when it follows Child.
            if (bool(s.Element->Decomposed) != bool(s.Element->Child)
                || (s.Element->Decomposed && s.Element->Kind != Process)) {
                fault = QStringLiteral("a child level without a decomposed process, or the other way round");
                return;
            }
        }
        for (const Arch &a : level.ArchSlots) {
            if (!a.Used)
                continue;
            // Both ends must be found on the level before their kinds are read, or a stale end
            // would be followed.
            if (!here.count(a.First) || !here.count(a.Second)) {
                fault = QStringLiteral("an arch of level %1 ends at no element of its level").arg(level.LevelID);
                return;
            }
            // Equal answers mean a wrong pair: two objects give true and true, a process and a
            // switch false and false. An object with either of the others gives true and false and
            // passes.
            if ((a.First->Kind == Object) == (a.Second->Kind == Object)) {
                fault = QStringLiteral("an arch does not join an object with a process or a switch");
                return;
            }
        }
        // Children come after this level has passed all its own checks. If one child reports a
        // fault, the calls for its siblings return at once and leave the text as it is.
        for (const ElementSlot &s : level.ElementSlots)
            if (s.Used && s.Element->Decomposed)
                collect(*s.Element->Child, &level, levels, slotsSeen, elements, fault);
    }

    UndoFixture f;
    QRandomGenerator m_random;
    // The items the next menus choose, one a menu; a menu without its item
    // is closed with Escape. Once they are used up, menus choose at random.
    QStringList m_wanted;
    // Menu items confirmed with Return or Enter during the current walk; clicks and dismissals are
    // not counted.
    int m_keyChoices = 0;
};

QTEST_MAIN(TestRandomWalk)
#include "tst_randomwalk.moc"
