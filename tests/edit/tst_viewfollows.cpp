#include "editfixture.h"

#include "../common/shownmainwindow.h"

#include "app/forms.h"
#include "widgets/canvasview.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QFile>
#include <QtTest>

namespace {

QPoint middleOf(const body &e)
{
    return {e.X + e.Length / 2, e.Y + e.Width / 2};
}

bool isWhite(QRgb p)
{
    return (p & 0xffffff) == 0xffffff;
}

} // namespace

// The view follows the user: keys zoom around what is looked at, a reduced
// view keeps every line, and a drag at an edge scrolls.
class TestViewFollows : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(SetUpWindowShown(f));
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
    void cleanup() { f.tearDown(); }

    void keyZoom_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("toTheEnd");
        QTest::newRow("Ctrl++") << int(Qt::Key_Plus) << 100 << 150 << true;
        QTest::newRow("Ctrl+=") << int(Qt::Key_Equal) << 150 << 200 << true;
        // Zoomed out at the end, the view cannot keep the point: the canvas
        // ends. Scrolled to an element in the middle of the canvas, it can.
        QTest::newRow("Ctrl+-") << int(Qt::Key_Minus) << 200 << 150 << false;
    }
    // The pointer on an element at the bottom right of a view scrolled
    // there: the element stays under the pointer.
    void keyZoom()
    {
        QFETCH(int, key);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, toTheEnd);
        const body &e = toTheEnd ? f.make(Object, 860, 900) : f.make(Object, 440, 460);
        CanvasViewRef view = Form1->MainImage;
        view->setZoom(from);
        if (toTheEnd)
            view->setOffset(QPoint(100000, 100000));
        else
            view->scrollToMiddle(QRect(e.X, e.Y, e.Length, e.Width));
        const QPoint canvasAt = middleOf(e);
        const QPoint pointer = view->viewPoint(canvasAt);
        QVERIFY(QRect(QPoint(0, 0), view->shownSize()).contains(pointer));
        QCursor::setPos(view->mapToGlobal(pointer));
        QTest::keyClick(Form1, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(view->zoom(), to);
        QVERIFY((view->canvasPoint(pointer) - canvasAt).manhattanLength() <= 2);
    }

    // The pointer off the canvas: the middle of the part shown stays.
    void keyZoomWithThePointerElsewhere()
    {
        CanvasViewRef view = Form1->MainImage;
        view->setZoom(150);
        view->setOffset(QPoint(300, 400));
        const QPoint middle = QRect(QPoint(0, 0), view->shownSize()).center();
        const QPoint before = view->canvasPoint(middle);
        QCursor::setPos(Form1->Button1->mapToGlobal(QPoint(5, 5)));
        Form1->ZoomIn->trigger();
        QCOMPARE(view->zoom(), 200);
        QVERIFY((view->canvasPoint(middle) - before).manhattanLength() <= 2);
        Form1->ZoomOut->trigger();
        Form1->ZoomOut->trigger();
        QCOMPARE(view->zoom(), 100);
        QVERIFY((view->canvasPoint(middle) - before).manhattanLength() <= 2);
    }

    void reducedViewsKeepEveryLine_data()
    {
        QTest::addColumn<int>("zoom");
        for (int zoom : {25, 33, 50, 67})
            QTest::newRow(qPrintable(QStringLiteral("%1 %").arg(zoom))) << zoom;
    }
    // On the sample, every canvas pixel with ink leaves ink in the view
    // pixel that shows its middle: no side of a box, no step of an arch, no
    // stroke of a label is lost.
    void reducedViewsKeepEveryLine()
    {
        QFETCH(int, zoom);
        const QString path = m_dir.filePath(QStringLiteral("sample.db"));
        QFile::remove(path);
        QVERIFY(QFile::copy(QStringLiteral(SAMPLE_DB), path));
        platform::seams().openFile = [path](QWidget *, const QString &) { return path; };
        Form1->LoadButton->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QVERIFY(f.canvasShowsModel());
        CanvasViewRef view = Form1->MainImage;
        view->setZoom(zoom);
        view->setOffset(QPoint(0, 0));
        const QImage canvas = Form1->canvas().image();
        const QSize scaled = view->scaledSize();
        const QImage shown = view->grab(QRect(QPoint(0, 0), scaled)).toImage().convertToFormat(QImage::Format_RGB32);
        const QSize visible = scaled.boundedTo(view->shownSize());
        int ink = 0;
        int lost = 0;
        QPoint firstLost;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                if (isWhite(canvas.pixel(x, y)))
                    continue;
                const QPoint v((2 * x + 1) * zoom / 200, (2 * y + 1) * zoom / 200);
                if (v.x() >= visible.width() || v.y() >= visible.height())
                    continue;
                ++ink;
                if (isWhite(shown.pixel(v)) && lost++ == 0)
                    firstLost = QPoint(x, y);
            }
        QVERIFY(ink > 1000);
        QVERIFY2(lost == 0,
            qPrintable(QStringLiteral("%1 of %2 inked pixels lost, the first at %3,%4")
                    .arg(lost)
                    .arg(ink)
                    .arg(firstLost.x())
                    .arg(firstLost.y())));
    }

    void dragAtTheRightEdge_data()
    {
        QTest::addColumn<int>("what");
        QTest::newRow("element drag") << 0;
        QTest::newRow("corner resize") << 1;
        QTest::newRow("level shift") << 2;
    }
    // Held within 20 pixels of the right edge, the view scrolls on its own
    // and the drag goes on by canvas pixels; let go, it stops.
    void dragAtTheRightEdge()
    {
        QFETCH(int, what);
        const body &e = f.make(Object, 300, 200);
        f.press(platform::MouseButton::Left, 900, 900); // nothing picked
        f.release(platform::MouseButton::Left, 900, 900);
        CanvasViewRef view = Form1->MainImage;
        view->setZoom(200);
        view->setOffset(QPoint(400, 300));
        const QPoint grip = what == 0 ? middleOf(e) : what == 1 ? QPoint(e.X + e.Length - 2, e.Y + e.Width - 2) : QPoint(250, 350);
        // What follows the pointer: the element's left side, or its right
        // side for a resize.
        auto follower = [&] { return what == 1 ? e.X + e.Length : e.X; };
        const int gap = follower() - grip.x();
        const QPoint start = view->viewPoint(grip);
        QTest::mousePress(view, Qt::LeftButton, {}, start);
        const QPoint edge(view->shownSize().width() - 5, start.y());
        move(edge);
        const int offsetAtEdge = view->offset().x();
        QTRY_VERIFY(view->offset().x() >= offsetAtEdge + 60);
        const QPoint canvasNow = view->canvasPoint(edge);
        QTest::mouseRelease(view, Qt::LeftButton, {}, edge);
        QCOMPARE(follower() - canvasNow.x(), gap);
        const int stopped = view->offset().x();
        QTest::qWait(3 * platform::CanvasView::AutoScrollInterval);
        QCOMPARE(view->offset().x(), stopped);
        QVERIFY(f.canvasShowsModel());
        QVERIFY(f.messages.isEmpty());
    }

    // Away from the edges, or with no button held, nothing scrolls.
    void noScrollAwayFromTheEdge()
    {
        CanvasViewRef view = Form1->MainImage;
        view->setZoom(200);
        view->setOffset(QPoint(400, 300));
        const QPoint middle = QRect(QPoint(0, 0), view->shownSize()).center();
        QTest::mousePress(view, Qt::LeftButton, {}, middle);
        move(middle + QPoint(view->shownSize().width() / 2 - 30, 0));
        QTest::qWait(5 * platform::CanvasView::AutoScrollInterval);
        QCOMPARE(view->offset(), QPoint(400, 300));
        QTest::mouseRelease(view, Qt::LeftButton, {}, middle);
        QMouseEvent hover(QEvent::MouseMove, QPointF(3, 3), view->mapToGlobal(QPointF(3, 3)), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(view, &hover);
        QTest::qWait(5 * platform::CanvasView::AutoScrollInterval);
        QCOMPARE(view->offset(), QPoint(400, 300));
    }

private:
    using CanvasViewRef = platform::CanvasView *;

    void move(QPoint at)
    {
        QMouseEvent event(QEvent::MouseMove, at, Form1->MainImage->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(Form1->MainImage, &event);
    }

    EditFixture f;
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestViewFollows)
#include "tst_viewfollows.moc"
