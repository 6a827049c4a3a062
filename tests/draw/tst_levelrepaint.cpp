/*
 * Applies the same change to a level shown on two canvases and requires equal pixels afterwards.
 * One canvas has the whole level erased before the change and drawn again after it; the other is
 * updated by a LevelRepaint made before the change and finished after it. Both start from the same
 * drawing, and each row is applied three times without resetting anything, so leftovers of one
 * step show up in the next comparison. The helpers edit the level's slots directly and keep its
 * arches consistent with its elements.
 */
#include "../common/imagedifference.h"
#include "bench/fulllevel.h"
#include "canvas/canvas.h"
#include "draw/draw.h"
#include "draw/levelrepaint.h"
#include "model/geometry.h"

#include <QTest>

#include <functional>

// A change shown by painting again only what it touched must leave the very
// canvas that erasing the whole level before the change and painting it
// whole after leaves, on a level where every figure overlaps others.
class TestLevelRepaint : public QObject
{
    Q_OBJECT
private slots:
    void leavesTheWholeRepaint_data();
    void leavesTheWholeRepaint();
};

namespace {

using Change = std::function<void(list &)>;

// The slot must hold an element, as the pointer is followed unchecked.
body &at(list &level, int slot)
{
    return *level.ElementSlots[slot].Element;
}

void removeElement(list &level, int slot)
{
    const body *e = level.ElementSlots[slot].Element.get();
    // Arches refer to elements by address, so those ending here are freed before the slot drops
    // its element; otherwise drawing the level would follow a dangling pointer.
    for (Arch &a : level.ArchSlots)
        if (a.Used && (a.First == e || a.Second == e))
            a.Used = 0;
    level.ElementSlots[slot] = {};
}

// An element already in the slot is destroyed, so no arch in use may still end at it. The ID
// counts from one: slot 251 gets "252".
void addElement(list &level, int slot, ElementKind kind, QRect box, int switchNum = 0)
{
    auto e = std::make_unique<body>();
    SetupElement(*e, box.x(), box.y(), box.width(), box.height(), kind);
    e->SwitchNum = switchNum;
    e->ID = QString::number(slot + 1);
    level.ElementSlots[slot] = {std::move(e), 1};
}

// Needs a free arch slot, since the result of the search is used without a test. The optional
// shift moves only the first end, up or down, to meet a switch's mark.
void link(list &level, int from, int to, int firstShiftY = 0)
{
    const int a = *FirstFreeArch(level);
    level.ArchSlots[a] = {&at(level, from), &at(level, to), 1, 0, firstShiftY, 0, 0};
}

// The benchmark's full level with a few slots given to a switch whose marks
// reach past its box and an object, joined to the rest.
std::unique_ptr<list> crowdedLevel()
{
    auto level = MakeFullLevel();
    // Emptying the slots also frees the arches that ended there, before the slots are filled anew.
    for (int slot = 250; slot < MaxElements; ++slot)
        removeElement(*level, slot);
    // With marks 20 apart, four outputs stand at y = 280, 300, 320 and 340, while the box covers
    // only 300 to 320. A repaint limited to the box would miss the outer ones.
    addElement(*level, 250, Switch, QRect(300, 300, 60, 20), 4);
    addElement(*level, 251, Object, QRect(420, 380, 120, 60));
    at(*level, 251).UpperName = QStringLiteral("Orders of the week");
    link(*level, 250, 251, SwitchMarkOffset(3, 4));
    link(*level, 251, 30);
    return level;
}

void resize(body &e, int dx, int dy, int corner)
{
    ResizeByCorner(e, dx, dy, corner, corner);
}

} // namespace

// Lets the test table carry a std::function as a column. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Change)

void TestLevelRepaint::leavesTheWholeRepaint_data()
{
    QTest::addColumn<Change>("change");
    // The element of slot 9 drawn red beforehand, as the first end of an arch.
    QTest::addColumn<bool>("red");

    // MoveBy rows go on moving with each of the three steps, here by 9 and 6 in all.
    QTest::addRow("drag step") << Change([](list &l) { MoveBy(at(l, 7), 3, 2); }) << false;
    QTest::addRow("drag far") << Change([](list &l) { MoveBy(at(l, 7), 170, 260); }) << false;
    QTest::addRow("drag off the canvas") << Change([](list &l) { MoveBy(at(l, 40), -180, 300); }) << false;
    // MoveTo is absolute, so the second and third steps change nothing, and the repaint must cope
    // with that as well.
    QTest::addRow("drag to the int range's end") << Change([](list &l) { MoveTo(at(l, 40), 2147483000, -5); })
                                                 << false;
    QTest::addRow("drag a switch") << Change([](list &l) { MoveBy(at(l, 250), -7, 11); }) << false;
    QTest::addRow("corner resize") << Change([](list &l) { resize(at(l, 12), 9, -4, 3); }) << false;
    QTest::addRow("resize the top-left corner") << Change([](list &l) { resize(at(l, 99), -12, -6, 1); }) << false;
    QTest::addRow("naming") << Change([](list &l) { at(l, 33).UpperName += QStringLiteral(" and deputy"); })
                            << false;
    QTest::addRow("names with reaching glyphs")
        << Change([](list &l) { at(l, 251).UpperName = QStringLiteral("Ǻṍ Ɋ̃ ̌Ḯ ׂ Й ɮ ʬʬ ⅏ ᾯ"); }) << false;
    QTest::addRow("creation") << Change([](list &l) { addElement(l, 252, Process, QRect(500, 200, 150, 70)); })
                              << false;
    QTest::addRow("delete with arches") << Change([](list &l) { removeElement(l, 61); }) << false;
    QTest::addRow("arch drawn") << Change([](list &l) { link(l, 251, 5); }) << false;
    QTest::addRow("arch deleted") << Change([](list &l) { l.ArchSlots[17].Used = 0; }) << false;
    QTest::addRow("pick moves") << Change([](list &l) {
        at(l, 7).Selected = 0;
        at(l, 120).Selected = 1;
    }) << false;
    QTest::addRow("group drag") << Change([](list &l) {
        for (int slot : {3, 4, 19, 20, 250})
            MoveBy(at(l, slot), -4, 6);
    }) << false;
    // Unused slots must be skipped, as they may hold no element to move.
    QTest::addRow("shift of the level") << Change([](list &l) {
        for (ElementSlot &slot : l.ElementSlots)
            if (slot.Used)
                MoveBy(*slot.Element, 5, -3);
    }) << false;
    QTest::addRow("red end, change elsewhere") << Change([](list &l) { MoveBy(at(l, 200), 2, 2); }) << true;
    // The level itself stays as it was, so only the explicit repaintSlot call can bring the red
    // element back to its normal colours.
    QTest::addRow("red end, nothing else") << Change([](list &) {}) << true;
}

void TestLevelRepaint::leavesTheWholeRepaint()
{
    QFETCH(Change, change);
    QFETCH(bool, red);
    auto level = crowdedLevel();
    platform::Canvas whole, narrow;
    for (platform::Canvas *canvas : {&whole, &narrow}) {
        platform::PrepareCanvas(*canvas);
        DrawLevel(*canvas, *level, Normal);
        if (red)
            DrawElement(*canvas, at(*level, 9), Highlight);
    }
    // Three times, each from what the last one left.
    for (int step = 0; step < 3; ++step) {
        // Erasing paints the figures over in white where the level says they are, so it has to
        // happen before the change moves or removes them.
        DrawLevel(whole, *level, Erase);
        // Made while the level still holds its old state; finish() may only run once the change is
        // done.
        LevelRepaint repaint(narrow, *level);
        if (red && step == 0)
            repaint.repaintSlot(9);
        change(*level);
        DrawLevel(whole, *level, Normal);
        repaint.finish();
        // The result is empty when the images are equal, and otherwise text that goes into the
        // failure message.
        const QString diff = ImageDifference(narrow.image(), whole.image());
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(step).arg(diff)));
    }
}

// The canvases draw real text, and fonts need a GUI application.
QTEST_MAIN(TestLevelRepaint)
#include "tst_levelrepaint.moc"
