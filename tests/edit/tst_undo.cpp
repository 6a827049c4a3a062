/*
 * Checks undo and redo at the main form by comparing text snapshots of the model and of its saved
 * rows around each change. The main test makes a change, takes it back and makes it again, and
 * looks at the level shown, the picked slot, the labels and the modified marker each time. Further
 * tests cover input that must record nothing, the marker after a save, keys and menu, what empties
 * the history, and what an undo does to a drag, an arch pick or an open dialog. They share the
 * fixture, which is set up anew for each data row, and one loaded scene whose slot numbers the
 * expectations rely on.
 */
#include "../common/showntitle.h"
#include "undofixture.h"

#include "app/forms.h"
#include "dbdesign/Unit5.h"
#include "edit/Unit3.h"
#include "edit/Unit7.h"
#include "model/levelcaption.h"

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using platform::MouseButton;

namespace {

// Objects 1 (with the table Staff) and 2, processes 1 (decomposed) and 2, a
// switch; arches from the objects to both processes and the switch.
const QString scene = QStringLiteral("P(O P | 0>1) O[Staff:ID:Dept>Depts.ID] S3 P O | 1>0 1>2 4>3");
// Where the load puts them.
enum SceneSlot { Switch1 = 0, Object1 = 1, Object2 = 2, Process1 = 3, Process2 = 4, FreeSlot = 5 };

// Travels through the data table as an int and is cast back for make, so each value needs a case
// there.
enum Change {
    NewProcess,
    NewObject,
    NewSwitch,
    Drag,
    Resize,
    Shift,
    MakeArch,
    NameProcess,
    NameObject,
    DeleteObject,
    DeleteSwitch,
    DeleteProcess,
    Decompose,
    DragOnChildLevel,
};

// The caption expected while the top level is on show, without the asterisk that marks unsaved
// changes.
QString root()
{
    return RootLevelCaption();
}

} // namespace

// Every change to the model taken back and forward again.
class TestUndo : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before each data row, not just once for a function, so no history or
    // selection carries over from row to row.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void everyChangeIsUndoneAndRedone_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shownOnUndo");  // caption of the level an undo shows
        QTest::addColumn<int>("selectedOnUndo");   // slot picked there, -1 for none
        QTest::addColumn<QString>("shownOnRedo");
        QTest::addColumn<int>("selectedOnRedo");

        const QString child = QStringLiteral("Диаграмма А1");
        // The scene has two processes and two objects, so a new one of either kind is number 3.
        // Undo leaves nothing picked, as the element is gone; redo puts it back into slot 5, the
        // first free one, and picks it.
        QTest::newRow("new process") << int(NewProcess) << "создание 3п" << root() << -1 << root() << int(FreeSlot);
        QTest::newRow("new object") << int(NewObject) << "создание 3" << root() << -1 << root() << int(FreeSlot);
        QTest::newRow("new switch") << int(NewSwitch) << "создание переключателя" << root() << -1 << root()
                                    << int(FreeSlot);
        QTest::newRow("drag") << int(Drag) << "перемещение 2п" << root() << int(Process2) << root() << int(Process2);
        QTest::newRow("corner resize") << int(Resize) << "изменение размера 2п" << root() << int(Process2) << root()
                                       << int(Process2);
        QTest::newRow("shift of the level") << int(Shift) << "сдвиг уровня" << root() << -1 << root() << -1;
        // An arch is not an element and has no slot to pick, so the selection is empty both ways.
        QTest::newRow("arch") << int(MakeArch) << "дуга 2 — 1п" << root() << -1 << root() << -1;
        QTest::newRow("name of a process") << int(NameProcess) << "имя 2п" << root() << int(Process2) << root()
                                           << int(Process2);
        QTest::newRow("name of an object") << int(NameObject) << "имя 2" << root() << int(Object2) << root()
                                           << int(Object2);
        // Undo must put the element back into the slot it had, and pick it there; redo takes it
        // away again and leaves no pick.
        QTest::newRow("delete of an object with a table and arches")
            << int(DeleteObject) << "удаление 1" << root() << int(Object1) << root() << -1;
        QTest::newRow("delete of a switch") << int(DeleteSwitch) << "удаление 1s" << root() << int(Switch1) << root()
                                            << -1;
        QTest::newRow("delete of a process with an arch")
            << int(DeleteProcess) << "удаление 2п" << root() << int(Process2) << root() << -1;
        // The two directions show different levels: undo returns to the root with the process
        // picked, redo goes down to the level it makes.
        QTest::newRow("decomposition") << int(Decompose) << "декомпозиция 2п" << root() << int(Process2)
                                       << QStringLiteral("Диаграмма А2") << -1;
        // The change is followed by going up, so the root is on show when undo is called. Undo and
        // redo must both bring the child level back, with its slot 1 picked.
        QTest::newRow("drag on a child level, then up") << int(DragOnChildLevel) << "перемещение 1.1п" << child << 1
                                                        << child << 1;
    }

    void everyChangeIsUndoneAndRedone()
    {
        QFETCH(int, change);
        QFETCH(QString, label);
        QFETCH(int, selectedOnUndo);
        QFETCH(int, selectedOnRedo);
        f.loadModel(scene);
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        // Snapshots are strings, so they stay as they were while the live model changes and can be
        // compared in full later.
        const QString modelBefore = f.model();
        const QStringList rowsBefore = f.savedRows();
        // Loading must not count as a change. Without an empty history here, the count of one
        // further down would prove nothing.
        QCOMPARE(f.steps(), 0);
        QCOMPARE(f.undoText(), QStringLiteral("Отменить"));
        QVERIFY(!Form1->UndoChange->isEnabled());

        make(Change(change));
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        const QString modelAfter = f.model();
        const QStringList rowsAfter = f.savedRows();
        // Makes sure that the change really did something; otherwise the comparisons after undo
        // would pass for nothing.
        QVERIFY(modelAfter != modelBefore);
        // However many events the change took, such as two presses for an arch, it must be a
        // single step.
        QCOMPARE(f.steps(), 1);
        QCOMPARE(f.undoText(), QStringLiteral("Отменить: ") + label);
        QVERIFY(Form1->isWindowModified());

        Form1->UndoChange->trigger();
        QTEST(LevelCaption(*Form1->CurrentLevel), "shownOnUndo");
        // The rows to be saved are compared as well as the model, because a difference could show
        // up in one and not in the other.
        QCOMPARE(f.model(), modelBefore);
        QCOMPARE(f.savedRows(), rowsBefore);
        QVERIFY(f.canvasShowsModel());
        QCOMPARE(selected(), selectedOnUndo);
        // The loaded state counts as saved, so returning to it clears the marker.
        QVERIFY(!Form1->isWindowModified());
        QCOMPARE(ShownCaption(Form1), LevelCaption(*Form1->CurrentLevel));
        QCOMPARE(Form1->RedoChange->text(), QStringLiteral("Повторить: ") + label);
        // The one step has been taken, so there is nothing further back.
        QVERIFY(!Form1->UndoChange->isEnabled());

        Form1->RedoChange->trigger();
        QTEST(LevelCaption(*Form1->CurrentLevel), "shownOnRedo");
        // Redo must give exactly the state the change gave the first time, including slots and
        // numbers.
        QCOMPARE(f.model(), modelAfter);
        QCOMPARE(f.savedRows(), rowsAfter);
        QVERIFY(f.canvasShowsModel());
        QCOMPARE(selected(), selectedOnRedo);
        QVERIFY(Form1->isWindowModified());
        QCOMPARE(ShownCaption(Form1), LevelCaption(*Form1->CurrentLevel) + QLatin1Char('*'));
    }

    void whatChangesNothingRecordsNothing_data()
    {
        // The numbers are the case labels in the test below, so the two lists have to be kept in
        // step.
        QTest::addColumn<int>("press");
        QTest::newRow("click on an element") << 0;
        QTest::newRow("click on an empty spot") << 1;
        QTest::newRow("drag back to where it started") << 2;
        QTest::newRow("delete of a decomposed process, refused") << 3;
        QTest::newRow("the same name again") << 4;
        QTest::newRow("switch dialog closed without OK") << 5;
        QTest::newRow("arch pick cancelled on its first end") << 6;
        QTest::newRow("down to a level made before, and up") << 7;
    }

    void whatChangesNothingRecordsNothing()
    {
        QFETCH(int, press);
        f.loadModel(scene);
        const QString before = f.model();
        // Read before any input, while the element is still where the load put it.
        const QPoint centre = centreOf(f.element(Object2));
        switch (press) {
        case 0:
            // Press and release at one point: the element may be picked, but picking is not a
            // change to the model.
            f.drag(centre, centre);
            break;
        case 1:
            f.drag(QPoint(900, 900), QPoint(900, 900));
            break;
        case 2:
            // The element does move in between, by 50 and 70, so what counts for the history is
            // where it ends, not that it moved.
            f.press(MouseButton::Left, centre.x(), centre.y());
            f.moveTo(centre.x() + 50, centre.y() + 70);
            f.moveTo(centre.x(), centre.y());
            f.release(MouseButton::Left, centre.x(), centre.y());
            break;
        case 3:
            f.chooseFor(Process1, QStringLiteral("DeleteProcess"));
            // The refusal has to be told to the user once. The process stays, since it has a level
            // below it.
            QCOMPARE(f.messages.size(), 1);
            break;
        case 4:
            // Passes the present name back in, so the dialog is confirmed but the text does not
            // differ.
            f.name(Object2, f.element(Object2).UpperName);
            break;
        case 5:
            Form1->Button8->click();
            Form7->hide();
            break;
        case 6:
            // The second press on the element picked as the first end cancels the pick instead of
            // joining the element to itself.
            f.setArchMode(true);
            f.rightClick(centre.x(), centre.y());
            f.rightClick(centre.x(), centre.y());
            break;
        case 7:
            // The load has already made this level, so the command just goes down to it; making a
            // new level would be a step.
            f.chooseFor(Process1, QStringLiteral("Decompose"));
            Form1->Button3->click();
            break;
        }
        QCOMPARE(f.model(), before);
        QCOMPARE(f.steps(), 0);
        QVERIFY(!Form1->isWindowModified());
        QCOMPARE(ShownCaption(Form1), root());
    }

    void theMarkerFollowsTheSavedState()
    {
        f.loadModel(scene);
        const QPoint centre = centreOf(f.element(Object2));
        f.drag(centre, centre + QPoint(0, 300));
        QCOMPARE(ShownCaption(Form1), root() + QLatin1Char('*'));

        // From here on the clean state is one step into the history, no longer its beginning.
        Form1->Button9->click(); // "Save"
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(ShownCaption(Form1), root());
        QCOMPARE(f.steps(), 1); // a save keeps the history
        const QString saved = f.model();

        // Starts at the place where the first drag left the element, 300 below its loaded centre;
        // the old centre would be an empty spot.
        f.drag(centre + QPoint(0, 300), centre + QPoint(200, 300));
        QVERIFY(Form1->isWindowModified());
        Form1->UndoChange->trigger(); // back to the saved state
        QVERIFY(!Form1->isWindowModified());
        QCOMPARE(f.model(), saved);
        // Going back beyond the save is a difference from what is saved, so the asterisk returns;
        // the redo that follows removes it again.
        Form1->UndoChange->trigger(); // past it
        QCOMPARE(ShownCaption(Form1), root() + QLatin1Char('*'));
        Form1->RedoChange->trigger();
        QCOMPARE(ShownCaption(Form1), root());

        // Captions come from the level shown, never from the title.
        f.chooseFor(Process2, QStringLiteral("Decompose"));
        QCOMPARE(ShownCaption(Form1), QStringLiteral("Диаграмма А2*"));
        // The level just made is empty, so the new process takes slot 0, which the next command
        // addresses. Its own level is therefore captioned as the first below А2.
        Form1->Button1->click();
        f.chooseFor(0, QStringLiteral("Decompose"));
        QCOMPARE(ShownCaption(Form1), QStringLiteral("Диаграмма А2.1*"));
        Form1->Button3->click();
        QCOMPARE(ShownCaption(Form1), QStringLiteral("Диаграмма А2*"));
        Form1->Button3->click();
        QCOMPARE(ShownCaption(Form1), root() + QLatin1Char('*'));
        // Already at the root, where going up once more must change neither the level nor the
        // caption.
        Form1->Button3->click();
        QCOMPARE(ShownCaption(Form1), root() + QLatin1Char('*'));
    }

    void keysAndTheCanvasMenuTakeSteps_data()
    {
        QTest::addColumn<QKeySequence>("undo");
        QTest::addColumn<QKeySequence>("redo");
        QTest::newRow("Ctrl+Z, Ctrl+Y") << QKeySequence(Qt::CTRL | Qt::Key_Z) << QKeySequence(Qt::CTRL | Qt::Key_Y);
        QTest::newRow("Ctrl+Z, Ctrl+Shift+Z")
            << QKeySequence(Qt::CTRL | Qt::Key_Z) << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
        // Empty sequences stand for the canvas menu, which the helper in the test chooses in that
        // case.
        QTest::newRow("menu") << QKeySequence() << QKeySequence();
    }

    void keysAndTheCanvasMenuTakeSteps()
    {
        QFETCH(QKeySequence, undo);
        QFETCH(QKeySequence, redo);
        f.loadModel(scene);
        Form1->show();
        // Shortcuts reach a window only while it is active, so the keys must not be sent before
        // this.
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        const QString before = f.model();
        const QPoint centre = centreOf(f.element(Process2));
        f.drag(centre, centre + QPoint(10, 300));
        const QString after = f.model();

        // Performs one undo or redo by keys if there are any, else through the menu. The item has
        // to be queued before the right click, because the click opens the menu and the answer
        // must be ready. The point 950, 950 is clear of the elements.
        auto take = [this](const QKeySequence &keys, const char *item) {
            if (!keys.isEmpty()) {
                QTest::keySequence(Form1, keys);
                return;
            }
            f.menuChoices = {QString::fromLatin1(item)};
            f.rightClick(950, 950);
        };
        take(undo, "UndoChange");
        QCOMPARE(f.model(), before);
        // With no step left the text falls back to the bare word, without a colon or a label.
        QCOMPARE(Form1->UndoChange->text(), QStringLiteral("Отменить"));
        QVERIFY(!Form1->UndoChange->isEnabled());
        QCOMPARE(Form1->RedoChange->text(), QStringLiteral("Повторить: перемещение 2п"));
        take(redo, "RedoChange");
        QCOMPARE(f.model(), after);
        QCOMPARE(Form1->RedoChange->text(), QStringLiteral("Повторить"));
        QVERIFY(!Form1->RedoChange->isEnabled());
        // A second undo shows that a redone step can be taken back again.
        take(undo, "UndoChange");
        QCOMPARE(f.model(), before);
    }

    void loadAndTableCreationEndTheHistory()
    {
        f.loadModel(scene);
        f.drag(centreOf(f.element(Object2)), centreOf(f.element(Object2)) + QPoint(0, 300));
        // There must be a step to lose, or the empty history after the table is made would show
        // nothing.
        QCOMPARE(f.steps(), 1);

        // A table made in the database stays there: no step leads back past it.
        f.chooseFor(Object2, QStringLiteral("CreateTable"));
        Form5->Edit2->setText(QStringLiteral("Invoices"));
        Form5->Button2->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(f.element(Object2).TableName, QStringLiteral("Invoices"));
        // Both the drag and the table's creation are beyond recall now. The history is empty
        // although the model differs from the saved one, so the marker cannot be judged by the
        // number of steps.
        QCOMPARE(f.steps(), 0);
        QVERIFY(!Form1->UndoChange->isEnabled());
        QVERIFY(Form1->isWindowModified()); // until it is saved

        // The history works on after it was emptied: the next change is step one again.
        Form1->Button1->click();
        QCOMPARE(f.steps(), 1);
        f.loadModel(scene);
        QCOMPARE(f.steps(), 0);
        // A load gives a new saved state, so it clears the marker as well as the steps.
        QVERIFY(!Form1->isWindowModified());
    }

    void anUndoEndsWhatThePointerWasDoing()
    {
        f.loadModel(scene);
        const QString before = f.model();
        // The button stays down while undo is called, so the step is not closed by a release as it
        // would be in an ordinary drag.
        const QPoint centre = centreOf(f.element(Process2));
        // A drag still held: its step is taken back at once and the drag ends.
        f.press(MouseButton::Left, centre.x(), centre.y());
        f.moveTo(centre.x() + 40, centre.y() + 300);
        Form1->UndoChange->trigger();
        QCOMPARE(f.model(), before);
        QCOMPARE(Form1->Dragging, 0);
        // The hand is still moving after the undo. Neither this move nor the release may shift the
        // element or record a further step.
        f.moveTo(centre.x() + 90, centre.y() + 300);
        f.release(MouseButton::Left, centre.x() + 90, centre.y() + 300);
        QCOMPARE(f.model(), before);
        QVERIFY(f.canvasShowsModel());
        // The unfinished drag was recorded before it was taken back, so it can be made again.
        QVERIFY(Form1->RedoChange->isEnabled());

        // A pending arch end is let go: the next press starts a new pick.
        f.setArchMode(true);
        // Marks the first end only. ArchFirst now points at an element that a step through the
        // history might replace, which is why the pick must not survive the redo.
        f.rightClick(centreOf(f.element(Object2)).x(), centreOf(f.element(Object2)).y());
        QCOMPARE(Form1->ArchPending, 1);
        Form1->RedoChange->trigger();
        QCOMPARE(Form1->ArchPending, 0);
        QVERIFY(!Form1->ArchFirst);
        QVERIFY(f.canvasShowsModel()); // the red end is gone

        // A new change drops the steps that could have been redone.
        Form1->UndoChange->trigger();
        // The undo just before leaves a step that could be redone, so the arch made by these two
        // presses has something to drop. The count of one afterwards is the arch alone.
        f.rightClick(centreOf(f.element(Object2)).x(), centreOf(f.element(Object2)).y());
        f.rightClick(centreOf(f.element(Process1)).x(), centreOf(f.element(Process1)).y());
        QCOMPARE(f.steps(), 1);
        QVERIFY(!Form1->RedoChange->isEnabled());
        QCOMPARE(Form1->UndoChange->text(), QStringLiteral("Отменить: дуга 2 — 1п"));
    }

    void aDialogLetsGoOfAnElementAnUndoTakesAway()
    {
        f.loadModel(scene);
        // Leaves two steps, the creation and then the name, with the dialog opened again on the
        // same element. They are taken back one at a time.
        Form1->Button1->click();
        f.name(FreeSlot, QStringLiteral("first"));
        f.chooseFor(FreeSlot, QStringLiteral("N1"));
        QVERIFY(Form3->isVisible());
        Form1->UndoChange->trigger(); // the name
        QVERIFY(Form3->isVisible()); // its element is still there
        Form1->UndoChange->trigger(); // the process
        QVERIFY(!Form3->isVisible());
        // Hiding is not enough: the slot must be let go too, or a later confirmation would write
        // to it.
        QVERIFY(!Form3->NamedSlot);
        Form1->RedoChange->trigger();
        // Redo fills the same slot again, so a slot number or pointer kept by the dialog would
        // look valid here. The name must stay empty all the same.
        Form3->Button1->click(); // names nothing: the dialog was closed
        QCOMPARE(f.element(FreeSlot).UpperName, QString());
    }

private:
    // Makes one change through the same controls and pointer events a user has. It expects the
    // scene freshly loaded with the root on show, since the slots it names belong to that state.
    void make(Change change)
    {
        switch (change) {
        case NewProcess:
            return Form1->Button1->click();
        case NewObject:
            return Form1->Button2->click();
        case NewSwitch:
            return f.newSwitch(true, 3);
        case Drag:
            return f.drag(centreOf(f.element(Process2)), centreOf(f.element(Process2)) + QPoint(30, 200));
        case Resize: {
            const body &e = f.element(Process2);
            f.drag(centreOf(e), centreOf(e)); // picks it: a corner takes only the element picked
            // Drags the bottom right corner by 40 and 30. The first gesture did not move the
            // element, so its position and size still give that corner.
            f.drag(QPoint(e.X + e.Length, e.Y + e.Width), QPoint(e.X + e.Length + 40, e.Y + e.Width + 30));
            return;
        }
        // Pressing an empty spot takes hold of the whole level, which moves by -20, 30 here.
        case Shift:
            return f.drag(QPoint(900, 900), QPoint(880, 930));
        case MakeArch:
            f.setArchMode(true);
            f.rightClick(centreOf(f.element(Object2)).x(), centreOf(f.element(Object2)).y());
            f.rightClick(centreOf(f.element(Process1)).x(), centreOf(f.element(Process1)).y());
            // Turned off again, so that later right presses open menus and do not pick arch ends.
            return f.setArchMode(false);
        case NameProcess:
            return f.name(Process2, QStringLiteral("Анна"), QStringLiteral("проверяет счёт"));
        case NameObject:
            return f.name(Object2, QStringLiteral("Счёт"));
        case DeleteObject:
            return f.chooseFor(Object1, QStringLiteral("DeleteObject"));
        case DeleteSwitch:
            return f.chooseFor(Switch1, QStringLiteral("DeleteSwitch"));
        case DeleteProcess:
            return f.chooseFor(Process2, QStringLiteral("DeleteProcess"));
        case Decompose:
            return f.chooseFor(Process2, QStringLiteral("Decompose"));
        case DragOnChildLevel:
            f.chooseFor(Process1, QStringLiteral("Decompose")); // made by the load: only shown
            // element now looks in the child level that has just been shown, where slot 1 holds
            // the process labelled 1.1п.
            f.drag(centreOf(f.element(1)), centreOf(f.element(1)) + QPoint(100, 150));
            // Leaves the child level, so that the undo to come has to find its way back to it.
            return Form1->Button3->click();
        }
    }

    // The slot picked on the level shown; -1 for none.
    int selected() const
    {
        // The form's pointer is compared by address with the slots of the level shown. A match
        // also needs the slot occupied and its element flagged as selected, so the two records of
        // the pick have to agree.
        const ElementSlot *s = Form1->SelectedSlot;
        const list &level = *Form1->CurrentLevel;
        if (!s)
            return -1;
        for (int i = 0; i < MaxElements; ++i)
            if (&level.ElementSlots[i] == s && s->Used && s->Element->Selected)
                return i;
        // No row expects this value, so such a pick fails the comparison instead of passing for no
        // pick.
        return -2; // picked, but not an element of the level shown
    }

    UndoFixture f;
};

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
