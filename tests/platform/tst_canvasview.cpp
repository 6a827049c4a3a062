/*
 * Checks the widget that shows a canvas: what it paints, when it repaints and which mouse signals
 * it sends. Painting on the canvas only gathers a dirty area; when a handler run through
 * runHandler ends, the view takes that area and repaints. The tests therefore need an exposed
 * window and a running event loop, and one of them reads the real screen.
 */
#include "platform/canvas.h"
#include "platform/canvasview.h"
#include "platform/handler.h"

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
        // Declared before the view, so it is destroyed after it.
        Canvas canvas;
        canvas.setPenColor(clBlue);
        canvas.Rectangle(5, 5, 60, 40);
        CanvasView view(canvas);
        view.resize(120, 80); // smaller than the bitmap: only its corner shows
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The grab is measured in device pixels, so this expects a device pixel ratio of 1.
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
        // Painting arrives through the event loop, so the check is repeated until the colour
        // appears or time runs out.
        QTRY_COMPARE(onScreen(), clRed);
        // A change made outside any handler is not shown until one runs.
        canvas.setPenColor(clBlue);
        canvas.MoveTo(10, 100);
        canvas.LineTo(190, 100);
        // Lets the event loop run, so that a repaint wrongly scheduled by the canvas itself would
        // show up.
        QTest::qWait(50);
        QCOMPARE(onScreen(), clRed);
        // An empty handler is enough: the refresh comes from the handler ending, and the area left
        // from the blue line is still waiting.
        runHandler([] {});
        QTRY_COMPARE(onScreen(), clBlue);
    }

    void handsOnPointerEventsInCanvasCoordinates()
    {
        Canvas canvas;
        QWidget window;
        window.resize(400, 300);
        auto *view = new CanvasView(canvas, &window);
        // Set off from the window's left edge so that the two coordinate systems differ: a press
        // at x = 30 in the view is x = 134 in the window, and the signal must carry 30.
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
};

QTEST_MAIN(TestCanvasView)
#include "tst_canvasview.moc"
