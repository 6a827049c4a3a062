/*
 * Checks the drawing surface pixel by pixel against expectations worked out independently of it: a
 * plain line walk, a closed formula for lines too long to walk, and hand-counted figures. A canvas
 * keeps colours, a pen position, a clip and a changed area between calls, so the order of calls
 * within a test matters; takeDirty() hands over the changed area and empties it. Many cases place
 * coordinates at the ends of the int range, where a careless sum or difference would overflow.
 * Others paint a figure twice, the second time in white, since erasing that way works only if both
 * passes touch the same pixels.
 */
#include "../common/referenceline.h"
#include "canvas/canvas.h"
#include "core/error.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>

using namespace platform;

namespace {

bool allWhite(const Canvas &c)
{
    // The rows are read as QRgb words, which needs an image of 32 bits a pixel.
    const QImage &img = c.image();
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (row[x] != clWhite)
                return false;
    }
    return true;
}

// The order, top row first and left to right, is part of the result: the tests compare lists, so
// an expected list must be in the same order or pass through sorted().
QList<QPoint> pixelsOf(const Canvas &c, QRgb colour)
{
    QList<QPoint> out;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.pixel(x, y) == colour)
                out << QPoint(x, y);
    return out;
}

// The bounding box of the pixels, or an empty rectangle.
QRect boundsOf(const QList<QPoint> &pixels)
{
    // Starts as a null rectangle, which a union ignores; starting from a real one would pull its
    // corner into every result.
    QRect r;
    for (QPoint p : pixels)
        r |= QRect(p, QSize(1, 1));
    return r;
}

// Row by row, as pixelsOf lists them.
QList<QPoint> sorted(QList<QPoint> pixels)
{
    std::sort(pixels.begin(), pixels.end(),
        [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
    return pixels;
}

// The pixels of the plain walk that lie on a bitmap of the given size.
QList<QPoint> walkedLine(QSize size, QPoint from, QPoint to)
{
    // The range is tested while the coordinates are still long long; cutting them to int first
    // could bring a far point onto the bitmap.
    QList<QPoint> out;
    ReferenceLine(from, to, [&](long long x, long long y) {
        if (x >= 0 && y >= 0 && x < size.width() && y < size.height())
            out << QPoint(int(x), int(y));
    });
    return sorted(out);
}

// The same pixels told apart geometrically, for lines too long to walk: on
// each column (each row for steep lines) from the start up to the end, the
// end's excluded, the pixel nearest the true line; a tie goes towards the end.
QList<QPoint> nearestLine(QSize size, QPoint from, QPoint to)
{
    // Widened before subtracting: from INT_MIN to INT_MAX the difference is 4294967295, too much
    // for an int.
    const long long dx = qint64(to.x()) - from.x(), dy = qint64(to.y()) - from.y();
    // At exactly 45 degrees the line counts as flat, so it is followed along x.
    const bool steep = std::llabs(dy) > std::llabs(dx);
    const long long major = std::llabs(steep ? dy : dx), minor = steep ? dx : dy;
    // u is the axis the line advances on by one pixel a step, v the other one; the rest is written
    // once for both and turned back into x and y at the end.
    const long long u0 = steep ? from.y() : from.x(), v0 = steep ? from.x() : from.y();
    const int uStep = (steep ? dy : dx) > 0 ? 1 : -1;
    QList<QPoint> out;
    // Goes over the bitmap's columns or rows and not over the line, so the cost is the same for a
    // line of four thousand million steps.
    for (int u = 0; u < (steep ? size.height() : size.width()); ++u) {
        const long long t = (u - u0) * uStep; // steps from the start
        // Drops what lies before the start, and the end pixel itself. With from equal to to, major
        // is 0 and every t is dropped here, so the division below cannot be by zero.
        if (t < 0 || t >= major)
            continue;
        // |minor| * t / major, rounded half up.
        const long long moved = (long long)((2 * __int128(std::llabs(minor)) * t + major) / (2 * __int128(major)));
        // The distance is rounded before the sign is put on, so a tie moves away from the start in
        // both directions. From 0,0 to 4,2 the first step is (2*2*1 + 4) / 8 = 1, so 0.5 becomes
        // 1; to 4,-2 it becomes -1.
        const long long v = v0 + (minor < 0 ? -moved : moved);
        const long long px = steep ? v : u, py = steep ? u : v;
        if (px >= 0 && py >= 0 && px < size.width() && py < size.height())
            out << QPoint(int(px), int(py));
    }
    return sorted(out);
}

// Both images must have the same size. Rows are compared one at a time, over the visible pixels
// only, so any padding at a row's end plays no part.
bool sameBits(const QImage &a, const QImage &b)
{
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * sizeof(QRgb)) != 0)
            return false;
    return true;
}

// A mixed figure, painted in the given colours.
void paintFigure(Canvas &c, QRgb pen, QRgb brush)
{
    // Pen and font take the same colour, so one call with white for everything repaints lines and
    // letters alike.
    c.setPenColor(pen);
    c.setFontColor(pen);
    c.setBrushColor(brush);
    const QPoint triangle[] = {{10, 10}, {90, 14}, {40, 80}, {10, 10}};
    c.Polyline(triangle, 4);
    c.Rectangle(120, 20, 160, 50);
    c.Arc(200, 100, 280, 180, 240, 100, 240, 180);
    c.Arc(300, 100, 330, 190, 0, 0, 0, 0);
    c.Arc(-20, 900, 60, 1040, 50, 950, -30, 960); // partly beyond the bitmap
    // Starts and ends outside, so the line crosses the full width and both its ends are cut off.
    c.MoveTo(-500, 500);
    c.LineTo(1500, 620);
    c.TextOut(400, 400, QStringLiteral("Ab 1.2п ё"));
    // Three characters of 8 pixels from x = 995 run past the right edge at 1000.
    c.TextOut(995, 300, QStringLiteral("cut"));
}

// Something under the figures that a clipped figure must leave alone.
void paintBackground(Canvas &c)
{
    // Blue is not a colour the clip test paints its figure in, so a stray pixel over a line, or a
    // line lost, shows.
    c.setPenColor(clBlue);
    for (int i = 0; i < 1000; i += 7) {
        c.MoveTo(i, 0);
        c.LineTo(1000 - i, 999);
    }
}

} // namespace

class TestCanvas : public QObject
{
    Q_OBJECT
private slots:
    void bornWhite()
    {
        Canvas c;
        QCOMPARE(c.width(), 1000);
        QCOMPARE(c.height(), 1000);
        QVERIFY(allWhite(c));
    }

    void lineLeavesItsEndPixel()
    {
        Canvas c;
        c.MoveTo(10, 10);
        c.LineTo(20, 10);
        QCOMPARE(c.pixel(10, 10), clBlack);
        QCOMPARE(c.pixel(19, 10), clBlack);
        QCOMPARE(c.pixel(20, 10), clWhite);
        QCOMPARE(c.penPos(), QPoint(20, 10));
        // A closed polyline paints its first point with its first segment.
        const QPoint square[] = {{50, 50}, {60, 50}, {60, 60}, {50, 60}, {50, 50}};
        c.Polyline(square, 5);
        // The open line covers 10 pixels, x from 10 to 19. Each side of the square also paints 10
        // and leaves its end to the next side, so the four corners are counted once.
        QCOMPARE(pixelsOf(c, clBlack).size(), 10 + 40);
    }

    void lineIsClippedToTheBitmapPixelForPixel_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("paints");

        // From far outside through the bitmap, one row an octant.
        QTest::newRow("flat, right and down") << QPoint(-1000003, 377) << QPoint(1000001, 623) << true;
        QTest::newRow("flat, right and up") << QPoint(-700001, 900) << QPoint(700002, 100) << true;
        QTest::newRow("flat, left and up") << QPoint(999999, 600) << QPoint(-1000000, 411) << true;
        QTest::newRow("flat, left and down") << QPoint(800000, 50) << QPoint(-600000, 950) << true;
        QTest::newRow("steep, down and right") << QPoint(300, -1000000) << QPoint(700, 1000003) << true;
        QTest::newRow("steep, down and left") << QPoint(900, -800000) << QPoint(100, 800001) << true;
        QTest::newRow("steep, up and left") << QPoint(650, 999983) << QPoint(351, -999990) << true;
        QTest::newRow("steep, up and right") << QPoint(50, 600000) << QPoint(950, -600001) << true;
        QTest::newRow("45 degrees") << QPoint(-500000, -499500) << QPoint(500000, 500500) << true;
        // 2000 columns against 1000 rows: every odd step falls exactly between two rows.
        QTest::newRow("a tie every other step") << QPoint(-1001, 100) << QPoint(999, 1100) << true;
        // Ties go towards the end, so the way back is another set of pixels: at x = 0 the line
        // above is on row 601, this one on row 600.
        QTest::newRow("a tie every other step, backwards") << QPoint(999, 1100) << QPoint(-1001, 100) << true;
        // x + y is 0 all along the line, and 0,0 is the one pixel of the bitmap where that holds.
        QTest::newRow("only the corner pixel") << QPoint(-1000, 1000) << QPoint(1000, -1000) << true;
        // x + y stays at -999001, so the line passes the corner and no pixel may be painted.
        QTest::newRow("past the corner") << QPoint(-1000000, 999) << QPoint(999, -1000000) << false;
        // Ends on the bitmap.
        QTest::newRow("leaves flat") << QPoint(500, 500) << QPoint(1000000, 300017) << true;
        QTest::newRow("leaves steep") << QPoint(123, 456) << QPoint(-999983, 3000000) << true;
        QTest::newRow("comes in") << QPoint(-777777, 123457) << QPoint(400, 600) << true;
        // Ends at the far ends of the int range.
        QTest::newRow("across the int range, nearly level") << QPoint(INT_MIN, 123) << QPoint(INT_MAX, 876) << true;
        QTest::newRow("across the int range, nearly upright") << QPoint(876, INT_MAX) << QPoint(123, INT_MIN) << true;
        QTest::newRow("corner to corner") << QPoint(INT_MIN, INT_MIN) << QPoint(INT_MAX, INT_MAX) << true;
        QTest::newRow("the other corners") << QPoint(INT_MIN, INT_MAX) << QPoint(INT_MAX, INT_MIN + 999) << true;
        QTest::newRow("steep, from far left") << QPoint(-1000000000, INT_MIN) << QPoint(1000000999, INT_MAX) << true;
        QTest::newRow("to the far corner") << QPoint(400, 140) << QPoint(INT_MAX, INT_MAX - 60) << true;
        QTest::newRow("from the far corner") << QPoint(INT_MIN, INT_MIN / 3) << QPoint(400, 300) << true;
    }

    void lineIsClippedToTheBitmapPixelForPixel()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(bool, paints);
        Canvas c;
        c.MoveTo(from.x(), from.y());
        c.LineTo(to.x(), to.y());
        const QList<QPoint> painted = pixelsOf(c, clBlack);
        const QSize size(c.width(), c.height());
        // The plain walk where it is quick; the geometric rule, which the
        // walk agrees with, for every line.
        const long long steps = std::max(std::llabs(qint64(to.x()) - from.x()), std::llabs(qint64(to.y()) - from.y()));
        // The lines of the int range have from 2 to over 4 thousand million steps, too many to
        // walk; for these the formula below stands alone.
        if (steps <= 4000000)
            QCOMPARE(painted, walkedLine(size, from, to));
        QCOMPARE(painted, nearestLine(size, from, to));
        // Guards against a row that compares two empty lists without anyone noticing.
        QCOMPARE(painted.isEmpty(), !paints);
        // The changed area has to be the exact box of the painted pixels, and empty when there are
        // none, not the box of the line asked for.
        QCOMPARE(c.takeDirty(), boundsOf(painted));
        // The pen goes to the requested end even when that lies outside the bitmap.
        QCOMPARE(c.penPos(), to);
    }

    void randomLinesMatchThePlainWalk()
    {
        // A fixed seed gives the same lines on each run with the same library, so a failure can be
        // repeated.
        std::mt19937 random(1234567);
        // Reaches well past the 0 to 999 of the bitmap on both sides, so lines cross it, end on it
        // or miss it.
        std::uniform_int_distribution<int> coordinate(-3000, 4000);
        Canvas c;
        // A deep copy; setPixel() below works on it without touching the canvas.
        QImage reference = c.image().copy();
        auto paint = [&](QPoint from, QPoint to, QRgb colour) {
            c.setPenColor(colour);
            c.MoveTo(from.x(), from.y());
            c.LineTo(to.x(), to.y());
            const QList<QPoint> walked = walkedLine(reference.size(), from, to);
            for (QPoint p : walked)
                reference.setPixel(p, colour);
            return walked;
        };
        for (int n = 0; n < 3000; ++n) {
            const QPoint from(coordinate(random), coordinate(random)), to(coordinate(random), coordinate(random));
            const QList<QPoint> walked = paint(from, to, clBlack);
            QVERIFY2(sameBits(c.image(), reference),
                qPrintable(QStringLiteral("line %1,%2 %3,%4").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y())));
            QCOMPARE(c.takeDirty(), boundsOf(walked));
            // Painting the same line from the same end in white takes it off again, in the canvas
            // and in the reference, so the next line starts on a white bitmap.
            paint(from, to, clWhite);
            // Empties the changed area, or the next comparison would also include this erasing
            // pass.
            c.takeDirty();
        }
        QVERIFY(allWhite(c));
    }

    void rectangleOutlineAndInside()
    {
        Canvas c;
        c.setPenColor(clBlue);
        c.setBrushColor(clRed);
        c.Rectangle(398, 138, 402, 142);
        // Right and bottom edges are outside: a 4 x 4 figure.
        QCOMPARE(c.pixel(398, 138), clBlue);
        QCOMPARE(c.pixel(401, 141), clBlue);
        QCOMPARE(c.pixel(402, 140), clWhite);
        QCOMPARE(c.pixel(400, 142), clWhite);
        QCOMPARE(c.pixel(399, 139), clRed);
        QCOMPARE(c.pixel(400, 140), clRed);
        // A 4 x 4 figure has 16 pixels, 4 of them inside, which leaves 12 for the outline.
        QCOMPARE(pixelsOf(c, clBlue).size(), 12);
    }

    void rectangleWithFarCorners_data()
    {
        QTest::addColumn<QList<int>>("corners"); // x1, y1, x2, y2
        // Equal corners make an empty figure. Its right edge would be INT_MIN - 1, which an int
        // cannot hold.
        QTest::newRow("no width at the int range's start") << QList<int>{INT_MIN, 10, INT_MIN, 20};
        QTest::newRow("no height at the int range's start") << QList<int>{10, INT_MIN, 20, INT_MIN};
        QTest::newRow("no width at the int range's end") << QList<int>{INT_MAX, 10, INT_MAX, 20};
        // All four edges lie off the bitmap, so it ends up wholly in the brush colour.
        QTest::newRow("over the whole int range") << QList<int>{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
        QTest::newRow("a band across, corners swapped") << QList<int>{INT_MAX, 10, INT_MIN, 20};
        QTest::newRow("from far above") << QList<int>{100, INT_MIN, 200, 300};
        QTest::newRow("to far below right") << QList<int>{990, 995, INT_MAX, INT_MAX};
    }

    void rectangleWithFarCorners()
    {
        QFETCH(QList<int>, corners);
        Canvas c;
        c.setPenColor(clBlue);
        c.setBrushColor(clRed);
        c.Rectangle(corners[0], corners[1], corners[2], corners[3]);
        // Worked out in 64 bits for the same reason: with both corners at INT_MIN, left is
        // -2147483648 and right -2147483649, and no pixel is inside. min and max also take care of
        // swapped corners.
        const qint64 left = std::min(corners[0], corners[2]), right = std::max<qint64>(corners[0], corners[2]) - 1;
        const qint64 top = std::min(corners[1], corners[3]), bottom = std::max<qint64>(corners[1], corners[3]) - 1;
        QList<QPoint> figure;
        for (int y = 0; y < c.height(); ++y) {
            for (int x = 0; x < c.width(); ++x) {
                const bool inside = left <= x && x <= right && top <= y && y <= bottom;
                const bool edge = x == left || x == right || y == top || y == bottom;
                const QRgb expected = !inside ? clWhite : edge ? clBlue : clRed;
                // Stops at the first wrong pixel, which is named; comparing a million pixels one
                // by one with QCOMPARE would be slow.
                if (c.pixel(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
                if (inside)
                    figure << QPoint(x, y);
            }
        }
        QCOMPARE(c.takeDirty(), boundsOf(figure));
    }

    void arcInAFarBox_data()
    {
        QTest::addColumn<QList<int>>("arguments");
        QTest::addColumn<QList<QPoint>>("pixels");
        // An ellipse reaching in from far left: its right end, 999, is so
        // flat on the bitmap that it is one upright run of pixels.
        QList<QPoint> column, upperHalf;
        for (int y = 0; y < 1000; ++y) {
            column << QPoint(999, y);
            // The rays go from a centre some thousand million pixels to the left through 0,500 and
            // 0,-500. By column 999 they have hardly spread, so the arc covers rows 500 up to
            // -500, of which 0 to 500 are on the bitmap.
            if (y <= 500)
                upperHalf << QPoint(999, y);
        }
        QTest::newRow("ellipse from far left")
            << QList<int>{INT_MIN, -1000000000, 1000, 1000000000, 0, 0, 0, 0} << column;
        QTest::newRow("its arc through the right end")
            << QList<int>{INT_MIN, -1000000000, 1000, 1000000000, 0, 500, 0, -500} << upperHalf;
        QList<QPoint> row;
        for (int x = 0; x < 1000; ++x)
            row << QPoint(x, 499);
        // The corners are given right to left and bottom to top. The lower edge, 500, is outside
        // the figure, so its lowest pixels are on row 499.
        QTest::newRow("ellipse from far above, corners swapped")
            << QList<int>{500 + 1000000000, 500, 500 - 1000000000, -2000000000 + 500, 0, 0, 0, 0} << row;
        QTest::newRow("no width at the int range's start")
            << QList<int>{INT_MIN, 0, INT_MIN, 100, 0, 0, 0, 0} << QList<QPoint>();
        QTest::newRow("no height at the int range's start")
            << QList<int>{0, INT_MIN, 100, INT_MIN, 0, 0, 0, 0} << QList<QPoint>();
        // The outline runs along the ends of the int range, and the whole bitmap lies deep inside
        // it, so nothing is painted.
        QTest::newRow("whole int range") << QList<int>{INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 0, 0}
                                         << QList<QPoint>();
    }

    void arcInAFarBox()
    {
        QFETCH(QList<int>, arguments);
        QFETCH(QList<QPoint>, pixels);
        Canvas c;
        const int *a = arguments.constData();
        c.Arc(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
        QCOMPARE(pixelsOf(c, clBlack), sorted(pixels));
        // Containment is enough for arcs: the changed area may be larger than the pixels, but not
        // smaller.
        QVERIFY(pixels.isEmpty() || c.takeDirty().contains(boundsOf(pixels)));
        // Painted again from the arc cache, in white, it leaves nothing.
        c.setPenColor(clWhite);
        c.Arc(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
        QVERIFY(allWhite(c));
    }

    void textAtTheEndOfTheIntRange()
    {
        Canvas c;
        // A text cell is filled with the brush, so blue makes a misplaced cell visible where white
        // would vanish on the white bitmap.
        c.setBrushColor(clBlue);
        // Twenty characters of 8 pixels need 160 and there are 20 left: the right end passes
        // INT_MAX, and a wrapped sum could land on the bitmap.
        c.TextOut(INT_MAX - 20, 10, QStringLiteral("beyond the int range"));
        c.TextOut(INT_MIN, INT_MAX - 5, QStringLiteral("far away"));
        QVERIFY(allWhite(c));
        QVERIFY(c.takeDirty().isEmpty());
    }

    void arcRunsCounterClockwiseBetweenTheRays_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QPoint>("expectedStart");
        QTest::addColumn<QPoint>("expectedEnd");
        QTest::addColumn<QPoint>("inside");  // a point of the arc between them
        // The points 168,112 and 112,168 lie 28 pixels off the centre on both axes, which is 40
        // times the cosine of 45 degrees, rounded.
        QTest::addColumn<QPoint>("outside"); // a point of the ellipse not on the arc
        // Circle of radius 40 around (140, 140).
        QTest::newRow("east to north") << QPoint(300, 140) << QPoint(140, 0) << QPoint(180, 140) << QPoint(140, 100)
                                       << QPoint(168, 112) << QPoint(112, 168);
        QTest::newRow("north to east") << QPoint(140, 0) << QPoint(300, 140) << QPoint(140, 100) << QPoint(180, 140)
                                       << QPoint(112, 168) << QPoint(168, 112);
        QTest::newRow("north to south") << QPoint(140, 60) << QPoint(140, 250) << QPoint(140, 100) << QPoint(140, 180)
                                        << QPoint(100, 140) << QPoint(180, 140);
    }

    void arcRunsCounterClockwiseBetweenTheRays()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QPoint, expectedStart);
        QFETCH(QPoint, expectedEnd);
        QFETCH(QPoint, inside);
        QFETCH(QPoint, outside);
        Canvas c;
        // The right and bottom edges are outside, so 100 to 181 spans pixels 100 to 180, a circle
        // of radius 40 around 140,140. The ray points give only directions: 300,140 is far off the
        // circle, yet the arc starts at 180,140. Counter-clockwise is meant as seen on the screen,
        // where y grows downwards.
        c.Arc(100, 100, 181, 181, from.x(), from.y(), to.x(), to.y());
        // Looks at the pixel and its eight neighbours, because the diagonal points are rounded and
        // may be one pixel off the painted curve.
        auto near = [&](QPoint p) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (c.pixel(p.x() + dx, p.y() + dy) == clBlack)
                        return true;
            return false;
        };
        QVERIFY(c.pixel(expectedStart.x(), expectedStart.y()) == clBlack);
        QVERIFY(c.pixel(expectedEnd.x(), expectedEnd.y()) == clBlack);
        QVERIFY(near(inside));
        QVERIFY(!near(outside));
        // Nothing beyond the rays: every painted pixel lies in the sweep.
        const auto painted = pixelsOf(c, clBlack);
        // A quarter of this circle is about 57 pixels, so an arc with gaps or a piece missing
        // falls below 50.
        QVERIFY(painted.size() > 50);
        for (const QPoint &p : painted)
            QVERIFY2(qAbs(std::hypot(p.x() - 140, p.y() - 140) - 40) < 1.0, "pixel off the circle");
    }

    void arcWithEqualPointsIsTheWholeEllipse()
    {
        Canvas c;
        // The box spans pixels 295 to 305, which puts the centre on pixel 300,150.
        c.Arc(295, 145, 306, 156, 0, 0, 0, 0); // the switch mark's circle
        for (QPoint p : {QPoint(295, 150), QPoint(305, 150), QPoint(300, 145), QPoint(300, 155)})
            QCOMPARE(c.pixel(p.x(), p.y()), clBlack);
        QCOMPARE(c.pixel(300, 150), clWhite);
        QCOMPARE(c.pixel(306, 150), clWhite); // right edge of the box is outside
    }

    void floodFillStopsOnlyAtTheBorderColour()
    {
        Canvas c;
        c.setPenColor(clRed);
        c.Rectangle(100, 100, 200, 200); // red frame, white inside
        c.setPenColor(clBlue);
        c.MoveTo(101, 150);
        // The end is left out, so the line covers x from 101 to 198, the full width between the
        // frame's sides at 100 and 199. The lower half can therefore be reached only through the
        // line.
        c.LineTo(199, 150); // a blue line across the inside
        c.setBrushColor(0xff00ff00u);
        c.FloodFill(150, 120, clRed);
        QCOMPARE(c.pixel(150, 120), 0xff00ff00u);
        QCOMPARE(c.pixel(150, 150), 0xff00ff00u); // filled through the blue line
        QCOMPARE(c.pixel(101, 198), 0xff00ff00u);
        QCOMPARE(c.pixel(100, 120), clRed); // the border stays
        QCOMPARE(c.pixel(99, 120), clWhite); // outside untouched
        QCOMPARE(c.pixel(500, 500), clWhite);

        // A start on the border colour fills nothing.
        c.setBrushColor(clBlack);
        c.FloodFill(100, 120, clRed);
        QCOMPARE(pixelsOf(c, clBlack).size(), 0);
    }

    void floodFillWithoutBorderCoversTheBitmap()
    {
        Canvas c;
        c.setPenColor(clBlack);
        c.Rectangle(10, 10, 20, 20);
        c.setBrushColor(clWhite);
        // No pixel is red, so nothing stops the fill: it also covers the black outline, and the
        // bitmap is white again.
        c.FloodFill(1, 1, clRed);
        QVERIFY(allWhite(c));
    }

    void textCellsAreOpaque()
    {
        Canvas c;
        c.setBrushColor(clBlack);
        // A black ground shows any pixel of the cell that the text leaves unpainted.
        c.Rectangle(0, 0, 100, 100);
        c.setBrushColor(clWhite);
        c.setFontColor(clBlue);
        c.TextOut(20, 20, QStringLiteral("W"));
        const int w = c.textWidth(QStringLiteral("W"));
        QCOMPARE(w, 8);
        int white = 0, blue = 0;
        for (int y = 20; y < 20 + c.textHeight(); ++y)
            for (int x = 20; x < 20 + w; ++x) {
                white += c.pixel(x, y) == clWhite;
                blue += c.pixel(x, y) == clBlue;
            }
        // The sum also rules out blended shades at the edges of the letter: each pixel of the cell
        // is either brush or font colour.
        QCOMPARE(white + blue, w * c.textHeight()); // no black left in the cell
        QVERIFY(blue > 5);
        // The columns just left and right of the cell, 19 and 28, have to stay black.
        QCOMPARE(c.pixel(19, 25), clBlack);
        QCOMPARE(c.pixel(20 + w, 25), clBlack);
    }

    void paintingAgainInWhiteLeavesNothing()
    {
        // Each colour gets a canvas of its own, so leftovers of one pass cannot hide those of the
        // next.
        for (QRgb colour : {clBlack, clBlue, clRed}) {
            Canvas c;
            paintFigure(c, colour, clWhite);
            QVERIFY(!allWhite(c));
            paintFigure(c, clWhite, clWhite);
            QVERIFY(allWhite(c));
        }
    }

    void aCopyOfTheImageKeepsWhatItSaw()
    {
        Canvas c;
        // QImage copies share their pixels until one is written to. The canvas has to detach
        // before it paints, or this copy would change with it.
        const QImage before = c.image();
        c.MoveTo(0, 0);
        c.LineTo(10, 10);
        QCOMPARE(c.pixel(0, 0), clBlack);
        QCOMPARE(before.pixel(0, 0), clWhite);
        // A second copy, taken after painting has begun, puts the flood fill to the same test as
        // the line.
        const QImage afterLine = c.image();
        c.setBrushColor(clBlue);
        c.FloodFill(500, 500, clRed);
        QCOMPARE(c.pixel(500, 500), clBlue);
        QCOMPARE(afterLine.pixel(500, 500), clWhite);
    }

    void dirtyAreaCoversTheChange()
    {
        Canvas c;
        QVERIFY(c.takeDirty().isEmpty());
        c.MoveTo(10, 20);
        c.LineTo(30, 25);
        c.TextOut(990, 990, QStringLiteral("xyz"));
        const QRect dirty = c.takeDirty();
        // The last pixel of the line is 29,25, as its end at 30,25 is left out.
        QVERIFY(dirty.contains(QRect(QPoint(10, 20), QPoint(29, 25))));
        QVERIFY(dirty.contains(QPoint(999, 999)));
        // The text runs off the bitmap at the right and at the bottom, and the changed area has to
        // be cut to what exists.
        QVERIFY(QRect(0, 0, 1000, 1000).contains(dirty));
        QVERIFY(c.takeDirty().isEmpty());
    }

    void clipLeavesTheFigureInsideAndNothingOutside_data()
    {
        QTest::addColumn<QList<QRect>>("clip");
        // An empty list clips everything away; it is not the same as having no clip, which
        // clearClip() gives.
        QTest::addRow("nothing") << QList<QRect>{};
        QTest::addRow("a corner of the triangle") << QList<QRect>{QRect(30, 5, 40, 20)};
        // Where two rectangles overlap the figure must look as it does in one, so painting once
        // for each piece must do no harm.
        QTest::addRow("overlapping pieces of the arc and the text")
            << QList<QRect>{QRect(230, 90, 30, 30), QRect(250, 95, 40, 60), QRect(405, 402, 17, 9)};
        QTest::addRow("strips along the long line")
            << QList<QRect>{QRect(0, 530, 100, 10), QRect(90, 535, 60, 12), QRect(600, 560, 3, 3)};
        // Clip rectangles may themselves stick out of the bitmap, and must not lead to pixels
        // outside it.
        QTest::addRow("beyond the bitmap") << QList<QRect>{QRect(-50, 880, 80, 200), QRect(980, 290, 100, 30)};
        QTest::addRow("all of it") << QList<QRect>{QRect(0, 0, 1000, 1000)};
    }

    void clipLeavesTheFigureInsideAndNothingOutside()
    {
        QFETCH(QList<QRect>, clip);
        // Three stages of one picture: the background alone, the background with the whole figure,
        // and the background with the clipped figure. Each pixel of the third has to equal the
        // second inside the clip and the first outside it.
        Canvas under, whole, clipped;
        for (Canvas *c : {&under, &whole, &clipped})
            paintBackground(*c);
        paintFigure(whole, clBlack, clRed);
        clipped.setClip(std::vector<QRect>(clip.begin(), clip.end()));
        paintFigure(clipped, clBlack, clRed);
        clipped.clearClip();
        int wrong = 0;
        for (int y = 0; y < 1000; ++y)
            for (int x = 0; x < 1000; ++x) {
                const bool inside = std::any_of(clip.begin(), clip.end(), [&](QRect r) { return r.contains(x, y); });
                const QRgb expected = inside ? whole.pixel(x, y) : under.pixel(x, y);
                // The counter goes up on wrong pixels only, and just the first one is printed, so
                // a bad clip does not flood the log.
                if (clipped.pixel(x, y) != expected && wrong++ == 0)
                    qWarning("first wrong pixel at (%d, %d)", x, y);
            }
        QCOMPARE(wrong, 0);
        // Cleared, the clip no longer holds a figure back.
        paintFigure(clipped, clBlack, clRed);
        QVERIFY(sameBits(clipped.image(), whole.image()));
    }

    void textBoundsHoldEveryPixelTheTextWrites()
    {
        Canvas c;
        // Letters with stacked and combining marks, whose glyphs may reach beyond their cells.
        const QString text = QStringLiteral("Ǻṍ Ɋ̃ Й ʬ ᾯ Ab");
        c.setBrushColor(clRed);
        c.TextOut(300, 200, text);
        const QRect bounds = c.textBounds(300, 200, text);
        // Red finds the filled cells and black the glyphs, so the two lists together hold what the
        // text painted in either colour.
        QVERIFY(bounds.contains(boundsOf(pixelsOf(c, clRed) + pixelsOf(c, clBlack))));
        // The cell grid of the labels: 8 x 12 a character, and how far glyphs go past it.
        QVERIFY(c.glyphReach() >= 0);
        QVERIFY(bounds.left() >= 300 - c.glyphReach() && bounds.top() >= 200 - c.glyphReach());
    }

    void savesTheWholeBitmap()
    {
        QTemporaryDir dir;
        Canvas c;
        paintFigure(c, clBlue, clWhite);
        const QString path = dir.filePath(QStringLiteral("1.bmp"));
        c.SaveToFile(path);
        c.SaveToFile(path); // replaces it
        QImage back(path, "BMP");
        QCOMPARE(back.size(), QSize(1000, 1000));
        // The loaded file may come back in another pixel format, and QImage counts images of
        // different formats as unequal, hence the conversion.
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32), c.image());
    }

    void saveIntoAMissingFolderThrows()
    {
        QTemporaryDir dir;
        Canvas c;
        // The temporary folder exists but the folders below it do not, so the file cannot be
        // opened; the error has to name the full path.
        const QString path = dir.filePath(QStringLiteral("no/such/folder/1.bmp"));
        try {
            c.SaveToFile(path);
            // Reached only when the save threw nothing.
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY(e.message().contains(path));
        }
    }
};

QTEST_MAIN(TestCanvas)
#include "tst_canvas.moc"
