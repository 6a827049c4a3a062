/*
 * Checks resizing, moving and hit testing of elements with tables of boxes, points and expected
 * answers. Each data method fills the rows that the test of the same name runs through one at a
 * time, on a fresh element, so no row depends on another. Ordinary boxes pin the exact edges of
 * each zone, and boxes near INT_MIN and INT_MAX pin what happens where a plain int sum would
 * overflow. Corners are numbered clockwise from the top left, 1 to 4, and 0 means none.
 */
#include "../common/boxedelement.h"

#include "model/geometry.h"

#include <QTest>

#include <climits>

// The geometry the pointer handling is built from.
class TestGeometry : public QObject
{
    Q_OBJECT
private slots:
    void resizeByCorner_data();
    void resizeByCorner();
    void resizeAtTheEndsOfTheIntRange_data();
    void resizeAtTheEndsOfTheIntRange();
    void moveByWrapsAroundTheIntRange();
    void containsPoint_data();
    void containsPoint();
    void containsPointAtTheEndsOfTheIntRange_data();
    void containsPointAtTheEndsOfTheIntRange();
    void hitCorner_data();
    void hitCorner();
    void hitAlternative_data();
    void hitAlternative();
};

void TestGeometry::resizeByCorner_data()
{
    QTest::addColumn<int>("corner");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("result"); // X, Y, Length, Width
    QTest::addColumn<int>("resizeCorner");

    // Element at (100, 100), 150 x 80; ResizeCorner is the corner before the step.
    QTest::newRow("1 grows") << 1 << QPoint(-10, -20) << QRect(90, 80, 160, 100) << 1;
    // Corner 2 moves the top and right edges: Length 150 + 10 = 160, Y 100 - 20 = 80, Width 80 +
    // 20 = 100, while X stays.
    QTest::newRow("2 grows") << 2 << QPoint(10, -20) << QRect(100, 80, 160, 100) << 2;
    QTest::newRow("3 shrinks") << 3 << QPoint(-10, -20) << QRect(100, 100, 140, 60) << 3;
    QTest::newRow("4 grows") << 4 << QPoint(-10, 20) << QRect(90, 100, 160, 100) << 4;
    QTest::newRow("3 to length 1") << 3 << QPoint(-149, 0) << QRect(100, 100, 1, 80) << 3;
    // A side must stay at least 1 long. Here 150 - 150 = 0, so the box is left as it was and
    // ResizeCorner becomes 0.
    QTest::newRow("3 to length 0 refused") << 3 << QPoint(-150, 0) << QRect(100, 100, 150, 80) << 0;
    QTest::newRow("1 to width 0 refused") << 1 << QPoint(0, 80) << QRect(100, 100, 150, 80) << 0;
    QTest::newRow("2 through the left edge refused") << 2 << QPoint(-200, 0) << QRect(100, 100, 150, 80) << 0;
    // A step is taken whole or not at all: Length 150 - 10 = 140 would do, but Width 80 - 90 = -10
    // would not, so X and Length stay too.
    QTest::newRow("4 through the top edge refused, x allowed")
        << 4 << QPoint(10, -90) << QRect(100, 100, 150, 80) << 0;
    QTest::newRow("no corner changes nothing") << 0 << QPoint(10, 10) << QRect(100, 100, 150, 80) << 0;
    // Only a refused step clears ResizeCorner; an unknown corner leaves it at 5.
    QTest::newRow("corner 5 changes nothing") << 5 << QPoint(10, 10) << QRect(100, 100, 150, 80) << 5;
}

void TestGeometry::resizeByCorner()
{
    QFETCH(int, corner);
    QFETCH(QPoint, delta);
    QFETCH(QRect, result);
    QFETCH(int, resizeCorner);

    auto e = BoxedElement(QRect(100, 100, 150, 80));
    // ResizeByCorner changes this argument, so it gets a copy and the fetched corner stays as
    // given.
    int ResizeCorner = corner;
    ResizeByCorner(*e, delta.x(), delta.y(), corner, ResizeCorner);
    QCOMPARE(QRect(e->X, e->Y, e->Length, e->Width), result);
    QCOMPARE(ResizeCorner, resizeCorner);
}

void TestGeometry::resizeAtTheEndsOfTheIntRange_data()
{
    // Plain numbers rather than a QRect, which stores its right and bottom edges and would
    // overflow for the longest boxes below.
    QTest::addColumn<QList<int>>("box"); // X, Y, Length, Width
    QTest::addColumn<int>("corner");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QList<int>>("result");
    QTest::addColumn<int>("resizeCorner");

    const QList<int> nearStart{INT_MIN + 5, INT_MIN + 5, 150, 80}, nearEnd{INT_MAX - 200, INT_MAX - 100, 150, 80};
    // INT_MIN + 5 - 10 lies below the int range, so the step is refused instead of wrapping to the
    // far end.
    QTest::newRow("1 moving X past the start refused") << nearStart << 1 << QPoint(-10, 0) << nearStart << 0;
    QTest::newRow("4 moving X past the start refused") << nearStart << 4 << QPoint(-10, 10) << nearStart << 0;
    QTest::newRow("1 moving Y past the start refused") << nearStart << 1 << QPoint(0, -10) << nearStart << 0;
    // The limit itself is allowed: both coordinates land on INT_MIN, and the sides grow by the
    // same 5 to 155 and 85.
    QTest::newRow("1 to the very start") << nearStart << 1 << QPoint(-5, -5) << QList<int>{INT_MIN, INT_MIN, 155, 85}
                                         << 1;
    QTest::newRow("3 near the end") << nearEnd << 3 << QPoint(10, 10)
                                    << QList<int>{INT_MAX - 200, INT_MAX - 100, 160, 90} << 3;
    // The far edge, 100 + INT_MAX - 5, is already past the int range. That is accepted: the limit
    // is on X, Y and the sides, not on their sum.
    const QList<int> longest{100, 100, INT_MAX - 5, INT_MAX - 5};
    QTest::newRow("3 past the longest length refused") << longest << 3 << QPoint(10, 0) << longest << 0;
    // Y would fit at 90, but Width would be INT_MAX + 5, so Y must not move either.
    QTest::newRow("1 past the longest width refused") << longest << 1 << QPoint(0, -10) << longest << 0;
    QTest::newRow("3 to the longest") << longest << 3 << QPoint(5, 5) << QList<int>{100, 100, INT_MAX, INT_MAX} << 3;
}

void TestGeometry::resizeAtTheEndsOfTheIntRange()
{
    QFETCH(QList<int>, box);
    QFETCH(int, corner);
    QFETCH(QPoint, delta);
    QFETCH(QList<int>, result);
    QFETCH(int, resizeCorner);

    body e;
    SetupElement(e, box[0], box[1], box[2], box[3], Process);
    int ResizeCorner = corner;
    ResizeByCorner(e, delta.x(), delta.y(), corner, ResizeCorner);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE((QList<int>{e.X, e.Y, e.Length, e.Width}), result);
    QCOMPARE(ResizeCorner, resizeCorner);
}

// Unlike a resize, a move is never refused here: it wraps, so the opposite move brings the element
// back exactly. INT_MAX - 2 + 5 becomes INT_MIN + 2, and INT_MIN + 1 - 3 becomes INT_MAX - 1.
void TestGeometry::moveByWrapsAroundTheIntRange()
{
    body e;
    SetupElement(e, INT_MAX - 2, INT_MIN + 1, 150, 80, Object);
    MoveBy(e, 5, -3);
    QCOMPARE(QPoint(e.X, e.Y), QPoint(INT_MIN + 2, INT_MAX - 1));
    MoveBy(e, -5, 3);
    QCOMPARE(QPoint(e.X, e.Y), QPoint(INT_MAX - 2, INT_MIN + 1));
}

void TestGeometry::containsPoint_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("inside");

    // Element at (100, 100), 150 x 80.
    QTest::newRow("left edge") << QPoint(100, 140) << false;
    // The edges themselves are outside: x must be from 101 to 249 and y from 101 to 179.
    QTest::newRow("one inside the left edge") << QPoint(101, 140) << true;
    QTest::newRow("bottom edge") << QPoint(175, 180) << false;
    QTest::newRow("one inside the bottom edge") << QPoint(175, 179) << true;
    QTest::newRow("right edge") << QPoint(250, 140) << false;
    QTest::newRow("top edge") << QPoint(175, 100) << false;
    QTest::newRow("inner corner") << QPoint(249, 179) << true;
}

void TestGeometry::containsPoint()
{
    QFETCH(QPoint, point);
    QFETCH(bool, inside);
    QCOMPARE(ContainsPoint(*BoxedElement(QRect(100, 100, 150, 80)), point.x(), point.y()), inside);
}

void TestGeometry::containsPointAtTheEndsOfTheIntRange_data()
{
    QTest::addColumn<QList<int>>("box"); // X, Y, Length, Width
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("inside");

    // The right edge is INT_MAX + 140. Computed as an int it would wrap to a negative number and
    // the point would seem to lie beyond it.
    QTest::newRow("reaching past the end")
        << QList<int>{INT_MAX - 10, INT_MAX - 10, 150, 80} << QPoint(INT_MAX, INT_MAX) << true;
    // The far edge is INT_MIN + INT_MAX = -1, so -2 is the last coordinate inside and -1 is
    // already on the edge.
    QTest::newRow("over the whole range") << QList<int>{INT_MIN, INT_MIN, INT_MAX, INT_MAX} << QPoint(-2, -2) << true;
    QTest::newRow("over the whole range, its far edge")
        << QList<int>{INT_MIN, INT_MIN, INT_MAX, INT_MAX} << QPoint(-1, 0) << false;
}

void TestGeometry::containsPointAtTheEndsOfTheIntRange()
{
    QFETCH(QList<int>, box);
    QFETCH(QPoint, point);
    QFETCH(bool, inside);
    body e;
    SetupElement(e, box[0], box[1], box[2], box[3], Object);
    QCOMPARE(ContainsPoint(e, point.x(), point.y()), inside);
}

void TestGeometry::hitCorner_data()
{
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("corner");

    const QRect box(100, 100, 150, 80);
    QTest::newRow("on the corner") << box << QPoint(100, 100) << 1;
    // S is 5, so 105 is the first x outside the zone and 104 the last inside. The zone also
    // reaches out of the box, as 96 shows below.
    QTest::newRow("x = X + S is outside") << box << QPoint(105, 100) << 0;
    QTest::newRow("x = X + S - 1") << box << QPoint(104, 104) << 1;
    QTest::newRow("outside the box") << box << QPoint(96, 96) << 1;
    QTest::newRow("top-right") << box << QPoint(253, 98) << 2;
    QTest::newRow("bottom-right") << box << QPoint(250, 184) << 3;
    QTest::newRow("bottom-left") << box << QPoint(96, 180) << 4;
    QTest::newRow("edge middle") << box << QPoint(175, 100) << 0;
    // The corners are at x = 100 and 106, so 103 is 3 away from both; the lower number is
    // answered. At 106 corner 1 is 6 away and only zone 2 is left.
    QTest::newRow("narrow: zones 1 and 2 overlap, 1 wins") << QRect(100, 100, 6, 80) << QPoint(103, 100) << 1;
    QTest::newRow("narrow: only zone 2") << QRect(100, 100, 6, 80) << QPoint(106, 100) << 2;
    QTest::newRow("flat: zones 1 and 4 overlap, 1 wins") << QRect(100, 100, 150, 4) << QPoint(100, 103) << 1;
    // The zone would begin before INT_MIN, so its outer bound cannot be computed as a plain int.
    QTest::newRow("corner 1 at the start of the int range")
        << QRect(INT_MIN, INT_MIN, 150, 80) << QPoint(INT_MIN, INT_MIN + 4) << 1;
    // Built from two points, the rectangle is 11 wide, which puts X + Length at INT_MAX + 1, one
    // past the point asked about.
    QTest::newRow("corner 3 just past the end of the int range")
        << QRect(QPoint(INT_MAX - 10, INT_MAX - 10), QPoint(INT_MAX, INT_MAX)) << QPoint(INT_MAX, INT_MAX) << 3;
}

void TestGeometry::hitCorner()
{
    QFETCH(QRect, box);
    QFETCH(QPoint, point);
    QFETCH(int, corner);
    QCOMPARE(HitCorner(*BoxedElement(box), point.x(), point.y()), corner);
}

void TestGeometry::hitAlternative_data()
{
    QTest::addColumn<int>("switchNum");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<std::optional<int>>("alternative");

    // Switch at (300, 100), 50 x 100: centre line x = 325.
    const std::optional<int> none;
    // The height of the point chooses the alternative, counted from 0 at the top: 126, 150 and 171
    // give 0, 1 and 2. The side of the centre line makes no difference, as x = 320 and 330 both
    // give 1.
    QTest::newRow("+3 output 1") << 3 << QPoint(330, 150) << std::optional(1);
    QTest::newRow("+3 output 2") << 3 << QPoint(330, 171) << std::optional(2);
    QTest::newRow("+3 output 0") << 3 << QPoint(334, 126) << std::optional(0);
    QTest::newRow("+3 input side") << 3 << QPoint(320, 150) << std::optional(1);
    QTest::newRow("+3 between marks") << 3 << QPoint(330, 160) << none;
    QTest::newRow("+3 on the centre line") << 3 << QPoint(325, 150) << none;
    // The zone ends 10 from the centre line: 334 is still in, 335 is out, and the line itself
    // belongs to neither side.
    QTest::newRow("+3 right of the zone") << 3 << QPoint(335, 150) << none;
    // With two alternatives the middle height, 150, falls between their zones.
    QTest::newRow("+2 middle of the drawn input circle") << 2 << QPoint(320, 150) << none;
    QTest::newRow("+2 input zone 0") << 2 << QPoint(320, 140) << std::optional(0);
    // A negative number has as many zones as its magnitude, so 3 is the last of four.
    QTest::newRow("-4 input 3") << -4 << QPoint(316, 180) << std::optional(3);
    QTest::newRow("-4 output side, zone 0") << -4 << QPoint(330, 120) << std::optional(0);
    QTest::newRow("0 has no zones") << 0 << QPoint(330, 150) << none;
}

void TestGeometry::hitAlternative()
{
    QFETCH(int, switchNum);
    QFETCH(QPoint, point);
    QFETCH(std::optional<int>, alternative);
    // An optional keeps a miss apart from alternative 0, which is a valid hit.
    QCOMPARE(HitAlternative(*BoxedElement(QRect(300, 100, 50, 100), Switch, switchNum), point.x(), point.y()), alternative);
}

QTEST_GUILESS_MAIN(TestGeometry)
#include "tst_geometry.moc"
