/*
 * Exercises the canvas by painting on a fresh 1000 x 1000 bitmap and reading pixels back, so the
 * rules for edges, fills, text cells and arcs are pinned down to single pixels. Most tests build
 * their own canvas, set pen, brush or font colour, draw, and then probe chosen points or scan the
 * whole image with the two helpers at the top. The colours and the pen position are state that
 * stays in the canvas between calls, so the order of setters and drawing calls matters. The last
 * tests cover copies of the image, the dirty area and saving to disk.
 */
#include "platform/canvas.h"
#include "platform/error.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

namespace {

// Reads scan lines directly instead of calling pixel() a million times. The cast needs a 32-bit
// image format, and the comparison takes in the top byte too, so a white pixel with a different
// alpha value would count as not white.
bool allWhite(const Canvas &c)
{
    const QImage &img = c.image();
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (row[x] != clWhite)
                return false;
    }
    return true;
}

// Points come out row by row from the top, left to right within a row. The tests use the size of
// the list to prove that nothing was painted beyond the expected pixels.
QList<QPoint> pixelsOf(const Canvas &c, QRgb colour)
{
    QList<QPoint> out;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.pixel(x, y) == colour)
                out << QPoint(x, y);
    return out;
}

// A mixed figure, painted in the given colours.
void paintFigure(Canvas &c, QRgb pen, QRgb brush)
{
    // All three colours are set on each call, so a second pass on the same canvas doesn't inherit
    // those of the first.
    c.setPenColor(pen);
    c.setFontColor(pen);
    c.setBrushColor(brush);
    const QPoint triangle[] = {{10, 10}, {90, 14}, {40, 80}, {10, 10}};
    c.Polyline(triangle, 4);
    c.Rectangle(120, 20, 160, 50);
    c.Arc(200, 100, 280, 180, 240, 100, 240, 180);
    c.Arc(300, 100, 330, 190, 0, 0, 0, 0);
    c.Arc(-20, 900, 60, 1040, 50, 950, -30, 960); // partly beyond the bitmap
    // Both ends lie outside the bitmap, so the line has to be clipped on the left and on the
    // right.
    c.MoveTo(-500, 500);
    c.LineTo(1500, 620);
    c.TextOut(400, 400, QStringLiteral("Ab 1.2п ё"));
    // Starts five columns before the right edge, so the text is cut off at x = 999.
    c.TextOut(995, 300, QStringLiteral("cut"));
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
        // The line covers x = 10 to 19, which is 10 pixels. Each side of the square adds 10 more,
        // its end pixel being painted by the next side. A stroke from the pen position (20, 10) to
        // the square would raise the count.
        QCOMPARE(pixelsOf(c, clBlack).size(), 10 + 40);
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
        // A 4 x 4 figure has 16 pixels, of which the inner 2 x 2 belong to the brush, leaving 12
        // for the outline.
        QCOMPARE(pixelsOf(c, clBlue).size(), 12);
    }

    // QTest pairs this with the slot of the same name without "_data" and runs that slot once per
    // row. The from and to points give only directions from the centre: (300, 140) is 160 away,
    // yet the arc starts at (180, 140) on the circle.
    void arcRunsCounterClockwiseBetweenTheRays_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QPoint>("expectedStart");
        QTest::addColumn<QPoint>("expectedEnd");
        QTest::addColumn<QPoint>("inside");  // a point of the arc between them
        QTest::addColumn<QPoint>("outside"); // a point of the ellipse not on the arc
        // Circle of radius 40 around (140, 140).
        QTest::newRow("east to north") << QPoint(300, 140) << QPoint(140, 0) << QPoint(180, 140) << QPoint(140, 100)
                                       << QPoint(168, 112) << QPoint(112, 168);
        // The same rays swapped: the arc now takes the other three quarters, by way of west and
        // south, so the inside and outside points change places.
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
        // Right and bottom are exclusive, so the box covers pixels 100 to 180. That is 81 pixels,
        // which puts the centre exactly on 140 with a radius of 40.
        c.Arc(100, 100, 181, 181, from.x(), from.y(), to.x(), to.y());
        // Allows one pixel of rounding: (168, 112) is about 39.6 from the centre, not 40. For the
        // outside point it is the stricter test, as the whole 3 x 3 block must be free of black.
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
        // Keeps the loop below from passing on an almost empty list. The shortest arc here, a
        // quarter circle, is about 63 long.
        QVERIFY(painted.size() > 50);
        for (const QPoint &p : painted)
            QVERIFY2(qAbs(std::hypot(p.x() - 140, p.y() - 140) - 40) < 1.0, "pixel off the circle");
    }

    void arcWithEqualPointsIsTheWholeEllipse()
    {
        Canvas c;
        // The box covers pixels 295 to 305, so the centre is (300, 150) and the radius 5.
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
        // The end pixel is left out, so blue covers x = 101 to 198 and the red frame at 199 stays
        // closed. The line spans the whole inside, so the fill can reach the lower half only by
        // crossing it.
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
        // Black has not been used on this canvas so far, so a single black pixel would betray a
        // fill.
        c.FloodFill(100, 120, clRed);
        QCOMPARE(pixelsOf(c, clBlack).size(), 0);
    }

    void floodFillWithoutBorderCoversTheBitmap()
    {
        Canvas c;
        c.setPenColor(clBlack);
        c.Rectangle(10, 10, 20, 20);
        c.setBrushColor(clWhite);
        // The start pixel already has the brush colour. The fill must still spread through white
        // pixels to reach the black frame; stopping at those already filled would leave it
        // standing.
        c.FloodFill(1, 1, clRed);
        QVERIFY(allWhite(c));
    }

    void textCellsAreOpaque()
    {
        Canvas c;
        c.setBrushColor(clBlack);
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
        // Holds only if each pixel of the cell is exactly the font or the brush colour, so blended
        // edge pixels would fail here as well.
        QCOMPARE(white + blue, w * c.textHeight()); // no black left in the cell
        QVERIFY(blue > 5);
        QCOMPARE(c.pixel(19, 25), clBlack);
        QCOMPARE(c.pixel(20 + w, 25), clBlack);
    }

    void paintingAgainInWhiteLeavesNothing()
    {
        for (QRgb colour : {clBlack, clBlue, clRed}) {
            Canvas c;
            paintFigure(c, colour, clWhite);
            QVERIFY(!allWhite(c));
            // The white pass must hit the same pixels as the coloured one; a blended edge or a
            // differently rounded arc would leave traces.
            paintFigure(c, clWhite, clWhite);
            QVERIFY(allWhite(c));
        }
    }

    void aCopyOfTheImageKeepsWhatItSaw()
    {
        Canvas c;
        // QImage shares its pixels between copies until one is written to. The canvas must
        // therefore detach before painting, or this copy would change with it. The line and the
        // flood fill are checked separately.
        const QImage before = c.image();
        c.MoveTo(0, 0);
        c.LineTo(10, 10);
        QCOMPARE(c.pixel(0, 0), clBlack);
        QCOMPARE(before.pixel(0, 0), clWhite);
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
        // One rectangle has to span both changes, and taking it resets the area, as the last check
        // shows. The text runs past the corner, so the area must also be clipped to the bitmap.
        const QRect dirty = c.takeDirty();
        QVERIFY(dirty.contains(QRect(QPoint(10, 20), QPoint(29, 25))));
        QVERIFY(dirty.contains(QPoint(999, 999)));
        QVERIFY(QRect(0, 0, 1000, 1000).contains(dirty));
        QVERIFY(c.takeDirty().isEmpty());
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
        // The reader may choose another pixel format for the file, so the image is converted
        // before the pixels are compared.
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32), c.image());
    }

    void saveIntoAMissingFolderThrows()
    {
        QTemporaryDir dir;
        Canvas c;
        const QString path = dir.filePath(QStringLiteral("no/such/folder/1.bmp"));
        try {
            c.SaveToFile(path);
            // Reached only if no exception came; QFAIL records the failure and returns from the
            // test.
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY(e.message().contains(path));
        }
    }
};

QTEST_MAIN(TestCanvas)
#include "tst_canvas.moc"
