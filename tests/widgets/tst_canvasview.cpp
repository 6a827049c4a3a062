/*
 * Draws on a Canvas, looks at it through a CanvasView and compares pixels, mouse signals, offsets
 * and zoom steps with worked values. Drawing marks the canvas dirty, and the view picks that up
 * when a handler run ends, so the repaint test draws inside and outside runHandler. Pointer
 * positions go the other way: view pixel plus offset, divided by the zoom, gives the canvas point.
 * Offsets count view pixels at the current zoom, so the tests set the zoom before the offset.
 */
#include "canvas/canvas.h"
#include "widgets/canvasview.h"
#include "widgets/handler.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

using namespace platform;

class TestCanvasView : public QObject
{
    Q_OBJECT
private slots:
    void showsTheCanvasUnscaledFromItsCorner()
    {
        Canvas canvas;
        canvas.setPenColor(clBlue);
        canvas.Rectangle(5, 5, 60, 40);
        CanvasView view(canvas);
        view.resize(120, 80); // smaller than the bitmap: only its corner shows
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // QImage equality also requires equal formats, so the grab is brought to RGB32 before it
        // is compared with the canvas image.
        const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), QSize(120, 80));
        QCOMPARE(shown, canvas.image().copy(0, 0, 120, 80));
    }

    void repaintsWhatAHandlerChanged()
    {
        Canvas canvas;
        CanvasView view(canvas);
        view.resize(200, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        runHandler([&] {
            canvas.setPenColor(clRed);
            canvas.MoveTo(10, 100);
            canvas.LineTo(190, 100);
        });
        QVERIFY(canvas.takeDirty().isEmpty()); // the view took it
        // What is on the screen, not a fresh rendering of the widget.
        auto onScreen = [&] { return view.screen()->grabWindow(view.winId()).toImage().pixel(100, 100); };
        // The screen follows the repaint with a delay, so the comparison is retried until it holds
        // or times out. Pixel (100, 100) lies on the line from x 10 to 190.
        QTRY_COMPARE(onScreen(), clRed);
        // A change made outside any handler is not shown until one runs.
        canvas.setPenColor(clBlue);
        // The first LineTo left the pen at the line's end; without moving back, nothing would be
        // drawn over the red line.
        canvas.MoveTo(10, 100);
        canvas.LineTo(190, 100);
        // Leaves time for an unwanted repaint to reach the screen; without the wait the next check
        // would pass too early to notice one.
        QTest::qWait(50);
        QCOMPARE(onScreen(), clRed);
        // Even an empty handler is enough: the change made before it is still waiting on the
        // canvas.
        runHandler([] {});
        QTRY_COMPARE(onScreen(), clBlue);
    }

    void handsOnPointerEventsInCanvasCoordinates()
    {
        Canvas canvas;
        QWidget window;
        window.resize(400, 300);
        auto *view = new CanvasView(canvas, &window);
        // The view sits 104 pixels into its window, so a position given in window coordinates
        // would show up as x 134 instead of 30.
        view->setGeometry(104, 0, 296, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy down(view, &CanvasView::mouseDown);
        QSignalSpy up(view, &CanvasView::mouseUp);
        QTest::mousePress(view, Qt::RightButton, {}, QPoint(30, 40));
        QTest::mouseRelease(view, Qt::RightButton, {}, QPoint(31, 42));
        QTest::mousePress(view, Qt::MiddleButton, {}, QPoint(1, 2));
        QCOMPARE(down.size(), 2);
        QCOMPARE(down[0], (QVariantList{QVariant::fromValue(MouseButton::Right), 30, 40}));
        QCOMPARE(down[1], (QVariantList{QVariant::fromValue(MouseButton::Middle), 1, 2}));
        QCOMPARE(up[0], (QVariantList{QVariant::fromValue(MouseButton::Right), 31, 42}));
    }

    // A press is handed on at the canvas point shown under it, whatever the
    // scroll offset and the zoom.
    void pointerAtOffsetsAndZooms_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QPoint>("pressed");
        QTest::addColumn<QPoint>("canvasPoint");
        QTest::newRow("100 %, scrolled") << 100 << QPoint(200, 300) << QPoint(30, 40) << QPoint(230, 340);
        // Halves round down: 31 / 2 gives 15 and 41 / 2 gives 20. In the next row the offset is
        // added first, so (400 + 1) / 2 gives 200.
        QTest::newRow("200 %") << 200 << QPoint(0, 0) << QPoint(31, 41) << QPoint(15, 20);
        QTest::newRow("200 %, scrolled") << 200 << QPoint(400, 600) << QPoint(1, 1) << QPoint(200, 300);
        QTest::newRow("50 %") << 50 << QPoint(0, 0) << QPoint(30, 40) << QPoint(60, 80);
        // Below 100 % a view pixel covers several canvas pixels: (100 + 1) * 2 gives 202.
        QTest::newRow("50 %, scrolled") << 50 << QPoint(100, 0) << QPoint(1, 1) << QPoint(202, 2);
        // The largest offset for this view size: 3700 + 299 is 3999, and 3999 / 4 gives 999, the
        // last column; 3800 + 199 gives the same for the last row.
        QTest::newRow("400 %, the last pixel") << 400 << QPoint(3700, 3800) << QPoint(299, 199) << QPoint(999, 999);
    }
    void pointerAtOffsetsAndZooms()
    {
        QFETCH(int, zoom);
        QFETCH(QPoint, offset);
        QFETCH(QPoint, pressed);
        QFETCH(QPoint, canvasPoint);
        Canvas canvas;
        CanvasView view(canvas);
        view.resize(300, 200);
        // Size and zoom come before the offset because they limit it: at 100 % the 300 pixel wide
        // view could scroll no further than 700, and 3700 would be cut. The check below shows that
        // the offset was taken whole.
        view.setZoom(zoom);
        view.setOffset(offset);
        QCOMPARE(view.offset(), offset);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy down(&view, &CanvasView::mouseDown);
        QTest::mousePress(&view, Qt::LeftButton, {}, pressed);
        QCOMPARE(down.size(), 1);
        QCOMPARE(QPoint(down[0][1].toInt(), down[0][2].toInt()), canvasPoint);
        // And the canvas point is shown where it was pressed.
        const QPoint back = view.viewPoint(canvasPoint);
        // Dividing loses the position inside a canvas pixel, so the way back may miss by one
        // canvas pixel on each axis, zoom / 100 view pixels. At 200 % the press at (31, 41) maps
        // to (15, 20), whose corner is (30, 40): 2 off, where 4 are allowed.
        QVERIFY2((back - pressed).manhattanLength() <= 2 * zoom / 100, qPrintable(QStringLiteral("%1,%2").arg(back.x()).arg(back.y())));
    }

    // Scrolled, the view shows the canvas from its offset; enlarged, each
    // canvas pixel is a square of view pixels of its own colour.
    void showsTheCanvasScrolledAndEnlarged()
    {
        Canvas canvas;
        canvas.setPenColor(clBlue);
        canvas.Rectangle(205, 305, 260, 340);
        canvas.setPenColor(clRed);
        canvas.MoveTo(210, 320);
        canvas.LineTo(250, 320);
        CanvasView view(canvas);
        view.resize(120, 80);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setOffset(QPoint(200, 300));
        QCOMPARE(view.grab().toImage().convertToFormat(QImage::Format_RGB32), canvas.image().copy(200, 300, 120, 80));

        view.setZoom(200);
        // The same canvas corner as before, since offsets are in view pixels: 400 / 2 is 200 and
        // 600 / 2 is 300.
        view.setOffset(QPoint(400, 600));
        const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                QCOMPARE(shown.pixel(x, y), canvas.image().pixel(200 + x / 2, 300 + y / 2));
    }

    // The wheel scrolls, down and, with Shift, sideways; with Ctrl it zooms
    // around the pointer. Offsets keep the canvas filling the view.
    void theWheel()
    {
        Canvas canvas;
        CanvasView view(canvas);
        view.resize(300, 200);
        // Makes this view scroll by itself; the inner view further down, which skips this call,
        // does not take the wheel.
        view.setShownSize(view.size());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The wheel step follows the user's system setting, so it is computed here: with 3 lines a
        // notch of 120 moves 60 pixels.
        const int notch = QApplication::wheelScrollLines() * 20;
        auto wheel = [&](QPoint delta, Qt::KeyboardModifiers modifiers, QPoint at = QPoint(150, 100)) {
            QWheelEvent event(at, view.mapToGlobal(at), {}, delta, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&view, &event);
        };
        wheel(QPoint(0, -120), Qt::NoModifier);
        QCOMPARE(view.offset(), QPoint(0, notch));
        wheel(QPoint(0, -120), Qt::ShiftModifier);
        QCOMPARE(view.offset(), QPoint(notch, notch));
        // A hundred notches up, far more than was scrolled down, must stop at 0 and leave the
        // sideways offset alone.
        wheel(QPoint(0, 12000), Qt::NoModifier);
        QCOMPARE(view.offset(), QPoint(notch, 0));

        // With 3 lines a notch this is (210, 100). After zooming, the offset must move so that the
        // same point stays under the pointer; rounding may cost 1.
        const QPoint under = view.canvasPoint(QPoint(150, 100));
        wheel(QPoint(0, 120), Qt::ControlModifier);
        QCOMPARE(view.zoom(), 150);
        QVERIFY((view.canvasPoint(QPoint(150, 100)) - under).manhattanLength() <= 1);
        // Two steps down from 150: first back to 100, then to 67.
        wheel(QPoint(0, -120), Qt::ControlModifier);
        wheel(QPoint(0, -120), Qt::ControlModifier);
        QCOMPARE(view.zoom(), 67);

        // With no bars of its own (inside a scroll area) it leaves the
        // wheel to its parent.
        CanvasView inner(canvas);
        inner.resize(300, 200);
        // Built by hand rather than with the lambda because the accepted flag is checked
        // afterwards. The view has no parent, so nobody else can accept the event.
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(&inner, &event);
        QVERIFY(!event.isAccepted());
        QCOMPARE(inner.offset(), QPoint(0, 0));
    }

    void zoomLimits()
    {
        Canvas canvas;
        CanvasView view(canvas);
        view.resize(300, 200);
        // More steps than lie between 100 and 400: the surplus ones must leave the zoom at its
        // limit. The loop down to 25 works the same way.
        for (int i = 0; i < 12; ++i)
            view.zoomIn();
        QCOMPARE(view.zoom(), 400);
        view.setZoom(1000);
        QCOMPARE(view.zoom(), 400);
        for (int i = 0; i < 12; ++i)
            view.zoomOut();
        QCOMPARE(view.zoom(), 25);
        view.setZoom(100);
        // The height decides: 550 of 1000 rows gives 55 %, while the width alone would allow 60 %.
        // The step above 50 is 67, which would need 670 pixels.
        view.resize(600, 550);
        view.zoomToFit();
        QCOMPARE(view.zoom(), 50); // 55 % would fit; 50 is the step below
        QCOMPARE(view.offset(), QPoint(0, 0));
        QVERIFY(view.scaledSize().width() <= 600 && view.scaledSize().height() <= 550);
    }
};

QTEST_MAIN(TestCanvasView)
#include "tst_canvasview.moc"
