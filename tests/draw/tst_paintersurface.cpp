/*
 * Draws the same figure on a canvas and, through a painter, on a page image, then checks that the
 * ink of each lies within one pixel of the other's. The figures have corners near the ends of the
 * int range but still cross the visible area, where lost precision or overflow would displace
 * them. Two smaller tests check the box and text row helpers for the same kind of overflow.
 */
#include "canvas/canvas.h"
#include "draw/paintersurface.h"
#include "draw/surface.h"
#include "draw/vectorgeometry.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <climits>

// Figures reaching some 2^31 pixels away, drawn by the painter surface as a
// page gets them, must lie where the canvas paints them.
class TestPainterSurface : public QObject
{
    Q_OBJECT
private slots:
    void farFiguresLieOnTheCanvasPixels_data();
    void farFiguresLieOnTheCanvasPixels();
    void figureBoxOverTheIntRange();
    void textRowsDoNotWrapAround();
};

namespace {

// An arc takes eight numbers, the others four; a name other than "line" or "arc" draws a
// rectangle.
void paint(draw::Surface &surface, const QString &figure, const QList<int> &a)
{
    surface.setPenColor(platform::clBlack);
    if (figure == QLatin1String("line")) {
        surface.MoveTo(a[0], a[1]);
        surface.LineTo(a[2], a[3]);
    } else if (figure == QLatin1String("arc")) {
        surface.Arc(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    } else {
        surface.Rectangle(a[0], a[1], a[2], a[3]);
    }
}

// Whether a pixel within one of (x, y) is other than white.
bool inkNear(const QImage &image, int x, int y)
{
    // Reads the pixels around (x, y) too, so callers must stay at least one pixel inside the
    // image.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if ((image.pixel(x + dx, y + dy) & 0xffffffu) != 0xffffffu)
                return true;
    return false;
}

} // namespace

void TestPainterSurface::farFiguresLieOnTheCanvasPixels_data()
{
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QList<int>>("arguments");

    // The page lies about half way along this line, so it shows there as a level stroke near y =
    // (123 + 876) / 2 = 499.5.
    QTest::newRow("line across the int range") << "line" << QList<int>{INT_MIN, 123, INT_MAX, 876};
    QTest::newRow("line to the far corner") << "line" << QList<int>{400, 140, INT_MAX, INT_MAX - 60};
    QTest::newRow("line between far corners") << "line" << QList<int>{INT_MIN, INT_MAX, INT_MAX, INT_MIN + 999};
    QTest::newRow("ellipse from far left") << "arc" << QList<int>{INT_MIN, -1000000000, 901, 1000000000, 0, 0, 0, 0};
    // Counterclockwise from just below the right end to just above it; on the page this is a
    // nearly upright stroke near x = 900, down to about y = 500.
    QTest::newRow("its arc through the right end")
        << "arc" << QList<int>{INT_MIN, -1000000000, 901, 1000000000, 0, 500, 0, -500};
    // The corners are given in reverse, right before left and bottom before top.
    QTest::newRow("ellipse from far above")
        << "arc" << QList<int>{500 + 1000000000, 500, 500 - 1000000000, -2000000000 + 500, 0, 0, 0, 0};
    // Bent on the page: its bottom sags some 19 pixels over the page's width.
    QTest::newRow("circle beyond the near range") << "arc" << QList<int>{-6000, -12500, 7001, 501, 0, 0, 0, 0};
    // Seen from the centre (500.5, -5999.5), the two points lie 200 to either side. Carried out to
    // the radius of 6500.5 that becomes about 217, so the arc is some 434 pixels wide.
    QTest::newRow("its bottom arc") << "arc" << QList<int>{-6000, -12500, 7001, 501, 300, 0, 700, 0};
    QTest::newRow("rectangle from far above") << "rect" << QList<int>{100, INT_MIN, 200, 300};
    QTest::newRow("band over the int range") << "rect" << QList<int>{INT_MIN, 600, INT_MAX, 700};
}

void TestPainterSurface::farFiguresLieOnTheCanvasPixels()
{
    QFETCH(QString, figure);
    QFETCH(QList<int>, arguments);

    platform::Canvas canvas;
    draw::CanvasSurface onCanvas(canvas);
    paint(onCanvas, figure, arguments);

    // Clipped as a page clips the picture's area.
    const QRect clip(20, 10, 940, 960);
    QImage page(canvas.width(), canvas.height(), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The block ends the painter before the page's pixels are read.
        QPainter painter(&page);
        painter.setClipRect(clip);
        draw::PainterSurface onPage(painter, canvas.font());
        paint(onPage, figure, arguments);
    }

    int canvasPixels = 0;
    const QImage &pixels = canvas.image();
    // Staying 2 pixels inside the clip keeps the neighbours read by inkNear inside it too, so ink
    // cut off at the edge is not taken for missing.
    for (int y = clip.top() + 2; y <= clip.bottom() - 2; ++y) {
        for (int x = clip.left() + 2; x <= clip.right() - 2; ++x) {
            const bool onCanvasPixel = pixels.pixel(x, y) == platform::clBlack;
            canvasPixels += onCanvasPixel;
            if (onCanvasPixel && !inkNear(page, x, y))
                QFAIL(qPrintable(QStringLiteral("canvas pixel %1,%2 missing on the page").arg(x).arg(y)));
            // The page may hold blended shades, so anything but white counts as ink, whereas the
            // canvas is tested for pure black.
            if ((page.pixel(x, y) & 0xffffffu) != 0xffffffu && !inkNear(pixels, x, y))
                QFAIL(qPrintable(QStringLiteral("page ink at %1,%2 off the canvas's pixels").arg(x).arg(y)));
        }
    }
    // Two blank images would agree as well, so the figure must really cross the area.
    QVERIFY(canvasPixels > 300);
}

void TestPainterSurface::figureBoxOverTheIntRange()
{
    // The reversed corners are sorted, and the size is INT_MAX - INT_MIN - 1 = 4294967294, a
    // difference that int arithmetic could not hold.
    const QRectF box = draw::FigureBox(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    QCOMPARE(box.topLeft(), QPointF(INT_MIN + 0.5, INT_MIN + 0.5));
    QCOMPARE(box.size(), QSizeF(4294967294.0, 4294967294.0));
}

void TestPainterSurface::textRowsDoNotWrapAround()
{
    draw::TextRow row;
    // The next cell would start at INT_MAX - 3 + 8 = INT_MAX + 5, which wraps to exactly INT_MIN +
    // 4 in 32 bits. The row must refuse it and keep its text.
    row.start(INT_MAX - 3, 0, platform::clBlack, QStringLiteral("a"));
    // One cell on from INT_MAX - 3 lies beyond the int range, not at its start.
    QVERIFY(!row.extend(INT_MIN + 4, 0, platform::clBlack, QStringLiteral("b"), 8));
    QCOMPARE(row.text, QStringLiteral("a"));
}

QTEST_MAIN(TestPainterSurface)
#include "tst_paintersurface.moc"
