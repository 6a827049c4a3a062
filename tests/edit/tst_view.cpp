#include "editfixture.h"

#include "../common/shownmainwindow.h"

#include "app/forms.h"
#include "widgets/canvasscrollbars.h"

#include <QAction>
#include <QFile>
#include <QScrollBar>
#include <QtTest>

namespace {

QList<int> boxOf(const body &e)
{
    return {e.X, e.Y, e.Length, e.Width};
}

} // namespace

// The main window's view of the canvas scrolled and zoomed, driven through
// the real widget: the pointer rules hold at canvas pixels whatever is shown.
class TestView : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(SetUpWindowShown(f));
    }
    void cleanup() { f.tearDown(); }

    // The described window shows only part of the canvas: both bars show,
    // and at the bottom-right end the canvas's last pixel is in view.
    void theBarsReachTheWholeCanvas()
    {
        platform::CanvasScrollBars *bars = Form1->findChild<platform::CanvasScrollBars *>();
        QVERIFY(bars);
        QVERIFY(bars->Horizontal->isVisible());
        QVERIFY(bars->Vertical->isVisible());
        bars->Horizontal->setValue(bars->Horizontal->maximum());
        bars->Vertical->setValue(bars->Vertical->maximum());
        const QPoint last = Form1->MainImage->viewPoint(QPoint(999, 999));
        const QSize shown = Form1->MainImage->shownSize();
        QCOMPARE(last, QPoint(shown.width() - 1, shown.height() - 1));
        // Fit shows it all, with no bar.
        Form1->ZoomFit->trigger();
        QVERIFY(!bars->Horizontal->isVisible());
        QVERIFY(!bars->Vertical->isVisible());
        QCOMPARE(Form1->MainImage->offset(), QPoint(0, 0));
        Form1->ZoomReset->trigger();
        QCOMPARE(Form1->MainImage->zoom(), 100);
    }

    void pointerRules_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("100 %, scrolled") << 100 << QPoint(200, 500);
        QTest::newRow("50 %") << 50 << QPoint(0, 0);
        QTest::newRow("200 %, scrolled") << 200 << QPoint(1200, 1500);
    }
    void pointerRules()
    {
        QFETCH(int, zoom);
        QFETCH(QPoint, offset);
        body &e = f.make(Object, 780, 820);
        f.make(Process, 100, 100); // the pick moves to it
        Form1->MainImage->setZoom(zoom);
        Form1->MainImage->setOffset(offset);
        QCOMPARE(Form1->MainImage->offset(), offset);
        const auto at = [&](int x, int y) { return Form1->MainImage->viewPoint(QPoint(x, y)); };

        // A press on what is painted there picks it.
        press(at(840, 860));
        release(at(840, 860));
        QCOMPARE(Form1->SelectedSlot->Element.get(), &e);

        // A drag moves it by canvas pixels.
        press(at(840, 860));
        move(at(860, 870));
        release(at(860, 870));
        QCOMPARE(boxOf(e), (QList<int>{800, 830, 120, 80}));

        // A corner press resizes it.
        press(at(918, 908));
        QCOMPARE(Form1->ResizeCorner, 3);
        move(at(928, 928));
        release(at(928, 928));
        QCOMPARE(boxOf(e), (QList<int>{800, 830, 130, 100}));
        QVERIFY(f.canvasShowsModel());
    }

    // The zoom is the view's alone: the canvas and its bitmap file stay
    // 1000 x 1000 and as painted.
    void theCanvasFileIsUnscaled()
    {
        f.make(Process, 300, 300);
        Form1->ZoomIn->trigger();
        Form1->ZoomIn->trigger();
        QCOMPARE(Form1->MainImage->zoom(), 200);
        Form1->resize(Form1->size() + QSize(0, 10)); // a resize writes the file
        QTRY_VERIFY(QFile::exists(QString::fromLocal8Bit(qgetenv("PROCMODELER_CANVAS_BMP"))));
        QImage file;
        QTRY_VERIFY(file.load(QString::fromLocal8Bit(qgetenv("PROCMODELER_CANVAS_BMP"))));
        QCOMPARE(file.size(), QSize(1000, 1000));
        QCOMPARE(file.convertToFormat(QImage::Format_RGB32), Form1->canvas().image().convertToFormat(QImage::Format_RGB32));
    }

    // The menu of an empty spot shows the zoom.
    void theMenuShowsTheZoom()
    {
        Form1->MainImage->setZoom(200);
        f.menuChoices = {QString()};
        const QPoint spot = Form1->MainImage->viewPoint(QPoint(600, 100));
        press(spot, Qt::RightButton);
        release(spot, Qt::RightButton);
        QCOMPARE(f.menus.size(), 1);
        QCOMPARE(f.menus[0].menu, QStringLiteral("PopupCanvas"));
        QCOMPARE(f.menus[0].at, Form1->MainImage->mapToGlobal(spot));
        QCOMPARE(Form1->ZoomShown->text(), QStringLiteral("Масштаб: 200 %"));
    }

private:
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(Form1->MainImage, button, {}, at);
    }
    void move(QPoint at)
    {
        QMouseEvent event(QEvent::MouseMove, at, Form1->MainImage->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(Form1->MainImage, &event);
    }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(Form1->MainImage, button, {}, at);
    }

    EditFixture f;
};

QTEST_MAIN(TestView)
#include "tst_view.moc"
