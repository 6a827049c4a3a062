/*
 * Plays presses, moves and releases against the main window and checks which element gets picked
 * and what becomes of its box. A left press near a corner resizes, elsewhere on an element drags
 * it, and on empty canvas shifts the whole level. The state lives in the global Form1
 * (SelectedSlot, Dragging, ResizeCorner, Panning) and in the level's slots, so the fixture sets up
 * and tears down around each test. Elements take slots in the order they are made, which is why
 * the tests address them by index. Boxes are checked against worked numbers, and many tests also
 * compare the canvas with the model.
 */
#include "editfixture.h"

#include "app/forms.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>

#include <algorithm>

using platform::MouseButton;

namespace {

// One list lets a single QCOMPARE check the whole box. Length is the horizontal size and Width the
// vertical one. The numbers are copied, so a saved box does not follow later changes to the
// element.
QList<int> boxOf(const body &e)
{
    return {e.X, e.Y, e.Length, e.Width};
}

// The pixels an element may paint: its box and its corner squares.
QRect reachOf(const body &e)
{
    // The extra 1 takes in the far edge: an element at X 200 with Length 120 covers columns 200 to
    // 320. The Spacing margin then makes room for the corner squares.
    return QRect(e.X, e.Y, e.Length + 1, e.Width + 1).adjusted(-Spacing, -Spacing, Spacing, Spacing);
}

// Pixels that differ between the images outside the given rectangles.
int changedOutside(const QImage &a, const QImage &b, const QList<QRect> &kept)
{
    // Both images are read at the same coordinates, so b must be at least as large as a. The
    // rectangles are searched only for pixels that differ.
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)
                && std::none_of(kept.begin(), kept.end(), [&](const QRect &r) { return r.contains(x, y); }))
                ++n;
    return n;
}

} // namespace

// Picking, dragging, resizing by a corner and shifting the level.
class TestPointer : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again for each data row, so slot 0 is the
    // first element made in that row.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void dragMovesTheElementUntilRelease()
    {
        Form1->Button2->click(); // object at 200, 100
        // The press is 50, 50 from the box's top-left corner and the drag keeps that distance: the
        // pointer at 300, 200 puts the box at 250, 150.
        f.press(MouseButton::Left, 250, 150);
        f.moveTo(300, 200);
        QCOMPARE(boxOf(f.element(0)), QList<int>({250, 150, 120, 80}));
        f.moveTo(310, 230);
        QVERIFY(f.canvasShowsModel());
        f.release(MouseButton::Right, 310, 230); // either button ends it
        f.moveTo(400, 400);
        QCOMPARE(boxOf(f.element(0)), QList<int>({260, 180, 120, 80}));
        QVERIFY(f.canvasShowsModel());
    }

    void pressDuringADragDoesNothing()
    {
        Form1->Button2->click();
        Form1->Button1->click(); // process over the object's left part
        // The process spans X 100 to 250 and the object 200 to 320, so 300 hits only the object
        // and 175 only the process.
        f.press(MouseButton::Left, 300, 140); // the object
        f.press(MouseButton::Right, 175, 140); // the process: no menu, no selection
        QVERIFY(f.menus.isEmpty());
        QCOMPARE(Form1->SelectedSlot, &f.level().ElementSlots[0]);
        // The first drag is still running after the ignored press: 10, 10 from its start takes the
        // object from 200, 100 to 210, 110.
        f.moveTo(310, 150);
        QCOMPARE(boxOf(f.element(0)), QList<int>({210, 110, 120, 80}));
    }

    void resizesTheSelectedElementByACorner_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QPoint>("by");
        // The corner opposite the one pulled stays put. Pulling the top-left by -10, -10 moves X
        // and Y to 190, 90 and grows the sizes to 130 and 90, so the bottom-right is still at 320,
        // 180.
        QTest::addColumn<QList<int>>("box");
        // The object is selected at 200, 100, 120 wide, 80 high.
        QTest::newRow("top-left, inside") << QPoint(202, 102) << QPoint(-10, -10) << QList<int>({190, 90, 130, 90});
        QTest::newRow("top-left, just outside") << QPoint(197, 97) << QPoint(10, 10) << QList<int>({210, 110, 110, 70});
        QTest::newRow("top-right") << QPoint(318, 102) << QPoint(10, -10) << QList<int>({200, 90, 130, 90});
        QTest::newRow("bottom-right") << QPoint(318, 178) << QPoint(10, 20) << QList<int>({200, 100, 130, 100});
        QTest::newRow("bottom-left") << QPoint(202, 178) << QPoint(-10, 10) << QList<int>({190, 100, 130, 90});
    }

    void resizesTheSelectedElementByACorner()
    {
        QFETCH(QPoint, at);
        QFETCH(QPoint, by);
        QFETCH(QList<int>, box);

        Form1->Button2->click();
        f.press(MouseButton::Left, at.x(), at.y());
        // The point may lie inside the box, where a drag could start too; the corner has to win.
        QCOMPARE(Form1->Dragging, 0);
        // Stopping halfway checks that steps do not pile up: -5 and then -10 from the press must
        // give -10 in all, not -15.
        f.moveTo(at.x() + by.x() / 2, at.y() + by.y() / 2);
        f.moveTo(at.x() + by.x(), at.y() + by.y());
        f.release(MouseButton::Left, at.x() + by.x(), at.y() + by.y());
        QCOMPARE(boxOf(f.element(0)), box);
        QVERIFY(f.canvasShowsModel());
    }

    void onlyTheLeftButtonResizes_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("archMode");
        QTest::addColumn<QPoint>("at");
        // The selected object at 200, 100, 120 wide, 80 high.
        QTest::newRow("middle, inside") << int(MouseButton::Middle) << false << QPoint(318, 178);
        QTest::newRow("middle, just outside") << int(MouseButton::Middle) << false << QPoint(197, 97);
        QTest::newRow("right, inside, menu") << int(MouseButton::Right) << false << QPoint(318, 178);
        QTest::newRow("right, inside, Set Arches") << int(MouseButton::Right) << true << QPoint(202, 102);
        QTest::newRow("right, just outside") << int(MouseButton::Right) << false << QPoint(322, 182);
    }

    void onlyTheLeftButtonResizes()
    {
        QFETCH(int, button);
        QFETCH(bool, archMode);
        QFETCH(QPoint, at);

        Form1->Button2->click();
        f.press(MouseButton::Left, 250, 150); // picks it
        f.release(MouseButton::Left, 250, 150);
        f.setArchMode(archMode);
        f.press(MouseButton(button), at.x(), at.y());
        QCOMPARE(Form1->ResizeCorner, 0);
        // A resize would show here: pulling the bottom-right corner by 20, 20 would make the box
        // 140 by 100.
        f.moveTo(at.x() + 20, at.y() + 20);
        QCOMPARE(boxOf(f.element(0)), QList<int>({200, 100, 120, 80}));
        f.release(MouseButton(button), at.x() + 20, at.y() + 20);
        QCOMPARE(boxOf(f.element(0)), QList<int>({200, 100, 120, 80}));
    }

    void deletingThePickEndsTheGesture_data()
    {
        QTest::addColumn<QPoint>("at");
        // The object picked at 200, 100, 120 wide, 80 high; the process at 500, 300.
        QTest::newRow("drag") << QPoint(250, 150);
        QTest::newRow("resize") << QPoint(318, 178);
        // This point misses both elements, so the press shifts the level and leaves the object,
        // made last, as the pick to delete.
        QTest::newRow("shift") << QPoint(800, 800);
    }

    // The Delete key while the button is still held.
    void deletingThePickEndsTheGesture()
    {
        QFETCH(QPoint, at);
        const body &process = f.make(Process, 500, 300);
        // Made second, so it takes slot 1 and the selection, while the process in slot 0 loses it.
        f.make(Object, 200, 100);
        f.press(MouseButton::Left, at.x(), at.y());
        f.moveTo(at.x() + 10, at.y() + 10);
        Form1->DeleteKey->trigger();
        QCOMPARE(f.level().ElementSlots[1].Used, 0);
        QCOMPARE(Form1->Dragging + Form1->ResizeCorner + Form1->Panning, 0);
        // Taken after the deletion because the shift row has already moved the process to 510,
        // 310. Later moves must leave it wherever the gesture stopped.
        const QList<int> kept = boxOf(process);
        f.moveTo(at.x() + 40, at.y() + 40);
        f.release(MouseButton::Left, at.x() + 40, at.y() + 40);
        QCOMPARE(boxOf(process), kept);
        QVERIFY(f.canvasShowsModel());
        // The gesture up to the key and the deletion are the steps to undo.
        Form1->UndoChange->trigger();
        QCOMPARE(f.level().ElementSlots[1].Used, 1);
        // The first undo brought the object back; this one takes back the 10, 10 gesture, whether
        // it moved the object, resized it or shifted both elements.
        Form1->UndoChange->trigger();
        QCOMPARE(boxOf(f.element(1)), QList<int>({200, 100, 120, 80}));
        QCOMPARE(boxOf(process), QList<int>({500, 300, 150, 80}));
    }

    void resizesAnElementNotSelectedBeforeThePress_data()
    {
        QTest::addColumn<QPoint>("at");
        // The value expected in ResizeCorner: corners count clockwise from 1 at the top-left, and
        // 0 means no resize.
        QTest::addColumn<int>("corner");
        QTest::addColumn<QPoint>("by");
        QTest::addColumn<QList<int>>("box");
        // The object at 400, 300, 120 wide, 80 high; inside the box, near a corner.
        QTest::newRow("top-left") << QPoint(402, 302) << 1 << QPoint(-10, -10) << QList<int>({390, 290, 130, 90});
        QTest::newRow("top-right") << QPoint(518, 302) << 2 << QPoint(10, -10) << QList<int>({400, 290, 130, 90});
        QTest::newRow("bottom-right") << QPoint(518, 378) << 3 << QPoint(10, 20) << QList<int>({400, 300, 130, 100});
        QTest::newRow("bottom-left") << QPoint(402, 378) << 4 << QPoint(-10, 10) << QList<int>({390, 300, 130, 90});
    }

    // The press selects the element first, so its corner then starts a resize.
    void resizesAnElementNotSelectedBeforeThePress()
    {
        QFETCH(QPoint, at);
        QFETCH(int, corner);
        QFETCH(QPoint, by);
        QFETCH(QList<int>, box);

        body &object = f.make(Object, 400, 300);
        // Making the process second moves the selection to it, leaving the object unselected for
        // the press.
        body &process = f.make(Process, 100, 300);
        QCOMPARE(object.Selected, 0);

        f.press(MouseButton::Left, at.x(), at.y());
        QCOMPARE(Form1->ResizeCorner, corner);
        QCOMPARE(Form1->Dragging, 0);
        QCOMPARE(Form1->SelectedSlot, &f.level().ElementSlots[0]);
        QCOMPARE(object.Selected, 1);
        QCOMPARE(process.Selected, 0);
        f.moveTo(at.x() + by.x(), at.y() + by.y());
        f.release(MouseButton::Left, at.x() + by.x(), at.y() + by.y());
        QCOMPARE(boxOf(object), box);
        QCOMPARE(boxOf(process), QList<int>({100, 300, 150, 80}));
        QVERIFY(f.canvasShowsModel());
    }

    void pressThatChangesTheSelectionRepaintsBoth_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("target");
        // Slot 1 is a process joined to the selected object by an arch;
        // slot 2 an object lying over the selected one's bottom-right corner.
        QTest::newRow("left, joined by an arch") << int(MouseButton::Left) << 1;
        QTest::newRow("middle, joined by an arch") << int(MouseButton::Middle) << 1;
        QTest::newRow("right, menu closed") << int(MouseButton::Right) << 1;
        QTest::newRow("left, overlapping") << int(MouseButton::Left) << 2;
        QTest::newRow("middle, overlapping") << int(MouseButton::Middle) << 2;
    }

    void pressThatChangesTheSelectionRepaintsBoth()
    {
        QFETCH(int, button);
        QFETCH(int, target);

        body &a = f.make(Object, 400, 300);
        f.make(Process, 100, 300);
        f.make(Object, 460, 340);
        f.setArchMode(true);
        // In arch mode two right clicks join two elements. The point 420, 310 lies outside the
        // third element, which starts at 460, 340.
        f.rightClick(420, 310);
        f.rightClick(175, 340);
        f.setArchMode(false);
        QCOMPARE(f.usedArches(), 1);
        f.press(MouseButton::Middle, 420, 310); // a part of the object no other covers
        f.release(MouseButton::Middle, 420, 310);
        QCOMPARE(a.Selected, 1);
        QVERIFY(f.canvasShowsModel());
        // Taken once the object carries the selection marks, so the later comparison sees only
        // what the next press changes.
        const QImage before = f.snapshot();

        body &b = f.element(target);
        // The centre of slot 2 is 520, 380, exactly the selected object's bottom-right corner. The
        // point 560, 410 belongs to slot 2 alone.
        const QPoint at = target == 1 ? centreOf(b) : QPoint(560, 410);
        f.press(MouseButton(button), at.x(), at.y());
        f.release(MouseButton(button), at.x(), at.y());

        QCOMPARE(Form1->SelectedSlot, &f.level().ElementSlots[target]);
        QCOMPARE(QList<int>({a.Selected, b.Selected}), QList<int>({0, 1}));
        QVERIFY(f.canvasShowsModel());
        // Only the element losing the selection and the one gaining it may look different; a
        // change elsewhere, such as along the arch, counts as a failure.
        QCOMPARE(changedOutside(before, f.snapshot(), {reachOf(a), reachOf(b)}), 0);
    }

    void resizeStepToNoWidthIsRefusedAndEndsTheResize()
    {
        Form1->Button2->click();
        f.press(MouseButton::Left, 318, 178);
        f.moveTo(198, 178); // Length would become 0
        QCOMPARE(boxOf(f.element(0)), QList<int>({200, 100, 120, 80}));
        QCOMPARE(Form1->ResizeCorner, 0);
        // The button is still held, but the refused step has ended the resize, so this move must
        // not change the box.
        f.moveTo(260, 200);
        QCOMPARE(boxOf(f.element(0)), QList<int>({200, 100, 120, 80}));
        QVERIFY(f.canvasShowsModel());
    }

    void pressBesideTheCornerOfAnUnselectedElementShiftsTheLevel()
    {
        body &object = f.make(Object, 400, 300);
        body &process = f.make(Process, 100, 300);
        QCOMPARE(object.Selected, 0);
        // An arch from the object to the process.
        f.setArchMode(true);
        f.rightClick(460, 340);
        f.rightClick(175, 340);
        f.setArchMode(false);
        QCOMPARE(f.usedArches(), 1);

        // Just outside the object's bottom-right corner.
        f.press(MouseButton::Left, 523, 383);
        QCOMPARE(Form1->ResizeCorner, 0);
        QCOMPARE(Form1->Panning, 1);
        f.moveTo(513, 373);
        // The two moves add up to -20, -50 from the press, and both elements shift by that much:
        // the object goes from 400, 300 to 380, 250.
        f.moveTo(503, 333);
        f.release(MouseButton::Left, 503, 333);
        QCOMPARE(boxOf(object), QList<int>({380, 250, 120, 80}));
        QCOMPARE(boxOf(process), QList<int>({80, 250, 150, 80}));
        QCOMPARE(object.Selected, 0);
        QCOMPARE(f.usedArches(), 1);
        QVERIFY(f.canvasShowsModel());
    }

    void shiftingTakesElementsOffTheCanvas()
    {
        Form1->Button1->click();
        // The drag starts on empty canvas and shifts by -200, 900, taking the process from 100,
        // 100 to -100, 1000. Positions are not held to the canvas, and negative ones are allowed.
        f.drag({50, 50}, {-150, 950});
        QCOMPARE(boxOf(f.element(0)), QList<int>({-100, 1000, 150, 80}));
        QVERIFY(f.canvasShowsModel());
    }

    void overlappingElementsLowestSlotIsPicked()
    {
        // Both processes appear at 100, 100, one exactly over the other, so the press at their
        // shared centre could mean either.
        Form1->Button1->click();
        Form1->Button1->click();
        f.drag({175, 140}, {175, 340});
        QCOMPARE(f.element(0).Y, 300);
        QCOMPARE(f.element(1).Y, 100);
        QCOMPARE(f.element(0).Selected, 1);
        QCOMPARE(f.element(1).Selected, 0);
        QCOMPARE(Form1->SelectedSlot, &f.level().ElementSlots[0]);
        QVERIFY(f.canvasShowsModel());
    }

    void middleButtonOnlySelects()
    {
        Form1->Button1->click();
        Form1->Button2->click();
        f.press(MouseButton::Middle, 175, 140);
        QCOMPARE(Form1->SelectedSlot, &f.level().ElementSlots[0]);
        QCOMPARE(f.element(0).Selected, 1);
        QCOMPARE(f.element(1).Selected, 0);
        QCOMPARE(Form1->Dragging + Form1->ResizeCorner + Form1->Panning, 0);
        QVERIFY(f.menus.isEmpty());

        // A middle press on empty canvas neither clears the selection nor starts a shift, unlike
        // the left button.
        f.press(MouseButton::Middle, 600, 600);
        QCOMPARE(Form1->SelectedSlot, &f.level().ElementSlots[0]);
        QCOMPARE(Form1->Panning, 0);
    }

    void realMouseEventsDrag()
    {
        Form1->Button2->click();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        // These events go to the widget itself instead of through the fixture's press and moveTo,
        // so the widget's own mouse handling is covered. The step of 20, 30 must reach the model
        // unscaled.
        QTest::mousePress(Form1->MainImage, Qt::LeftButton, {}, QPoint(250, 150));
        QTest::mouseMove(Form1->MainImage, QPoint(270, 180));
        QTest::mouseRelease(Form1->MainImage, Qt::LeftButton, {}, QPoint(270, 180));
        QCOMPARE(boxOf(f.element(0)), QList<int>({220, 130, 120, 80}));
        QCOMPARE(Form1->Dragging, 0);
    }

private:
    EditFixture f;
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPointer)
#include "tst_pointer.moc"
