#include "../common/showntitle.h"
#include "app/Unit1.h"
#include "app/forms.h"
#include "dbdesign/Unit5.h"
#include "dbdesign/Unit6.h"
#include "edit/Unit3.h"
#include "edit/Unit4.h"
#include "edit/Unit7.h"
#include "platform/seams.h"
#include "storage/Unit2.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

namespace {

bool allWhite(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != 0xffffffffu)
                return false;
    return true;
}

// The sizes a window was told of, in order.
class ResizeLog : public QObject
{
public:
    explicit ResizeLog(QWidget *window) { window->installEventFilter(this); }
    QList<QSize> sizes;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            sizes << static_cast<QResizeEvent *>(event)->size();
        return false;
    }
};

QWidget *topLevelNamed(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_bmp = m_dir.filePath(QStringLiteral("1.bmp"));
        qputenv("PROCMODELER_CANVAS_BMP", m_bmp.toUtf8());
        m_errors.clear();
        platform::seams().errorBox = [this](const QString &text) { m_errors << text; };
        CreateForms();
    }

    void cleanup()
    {
        DestroyForms();
        platform::resetSeams();
        QFile::remove(m_bmp);
    }

    void startsWithAnEmptyModelAndAWhiteCanvas()
    {
        QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А0"));
        QVERIFY(Form1->RootLevel);
        QCOMPARE(Form1->CurrentLevel, Form1->RootLevel.get());
        QCOMPARE(Form1->RootLevel->Parent, nullptr);
        QVERIFY(Form1->RootLevel->LevelID.isEmpty());
        QVERIFY(!Form1->SelectedSlot);
        QCOMPARE(Form1->TableCount, 0);
        QCOMPARE(Form1->canvas().image().size(), QSize(1000, 1000));
        QVERIFY(allWhite(Form1->canvas().image()));
        QCOMPARE(Form1->Dragging + Form1->ResizeCorner + Form1->Panning + Form1->ArchPending, 0);
        QCOMPARE(Form1->ArchFirst, nullptr);
        QCOMPARE(Spacing, 5);
    }

    void makesTheSevenWindowsOnlyTheMainOneShown()
    {
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        const QList<std::pair<QWidget *, QString>> windows{
            {Form3, QStringLiteral("Описание процесса")},
            {Form4, QStringLiteral("Описание Объекта")},
            {Form5, QStringLiteral("Описание Отношений в БД")},
            {Form2, QStringLiteral("Form2")},
            {Form6, QStringLiteral("Концептуальная Модель БД")},
            {Form7, QStringLiteral("Параметры")},
        };
        for (const auto &[w, caption] : windows) {
            QVERIFY(w);
            QVERIFY(w->isWindow());
            QVERIFY(!w->isVisible());
            QCOMPARE(w->windowTitle(), caption);
        }
        QVERIFY(Form1->isVisible());
        QCOMPARE(Form6->canvas().image().size(), QSize(2000, 2000));
        QVERIFY(allWhite(Form6->canvas().image()));
    }

    void controlsHaveTheirPlaceCaptionAndTabOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Button1") << "Button1" << QRect(8, 8, 73, 25) << "New Process";
        QTest::newRow("Button2") << "Button2" << QRect(8, 40, 73, 25) << "New Object";
        QTest::newRow("Button3") << "Button3" << QRect(8, 72, 75, 25) << "Upper Level";
        QTest::newRow("CheckBox1") << "CheckBox1" << QRect(8, 104, 81, 17) << "Set Arches";
        QTest::newRow("Button9") << "Button9" << QRect(8, 136, 75, 25) << "Save";
        QTest::newRow("LoadButton") << "LoadButton" << QRect(8, 168, 75, 25) << "Load";
        QTest::newRow("Button8") << "Button8" << QRect(8, 200, 75, 25) << "New Switch";
        QTest::newRow("Button10") << "Button10" << QRect(8, 232, 89, 25) << "Show DB Model";
    }

    void controlsHaveTheirPlaceCaptionAndTabOrder()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        auto *b = Form1->findChild<QAbstractButton *>(name);
        QVERIFY(b);
        QCOMPARE(b->geometry(), geometry);
        QCOMPARE(b->text(), caption);
    }

    // Each secondary window's size is known with its frame and caption; its
    // client area is that less a classic frame, so that the controls reach
    // its bottom and nothing empty lies below them.
    void secondaryWindowsHaveTheirPlaceAndClientArea_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("corner");
        QTest::addColumn<QSize>("client");
        QTest::newRow("Form2") << "Form2" << QPoint(0, 0) << QSize(137, 73);      // 145 x 103 with the frame
        QTest::newRow("Form3") << "Form3" << QPoint(267, 182) << QSize(406, 67);  // 414 x 97
        QTest::newRow("Form4") << "Form4" << QPoint(192, 107) << QSize(335, 33);  // 343 x 63
        QTest::newRow("Form5") << "Form5" << QPoint(199, 151) << QSize(693, 411); // 701 x 441
        QTest::newRow("Form6") << "Form6" << QPoint(228, 149) << QSize(734, 495); // 742 x 525
        QTest::newRow("Form7") << "Form7" << QPoint(166, 150) << QSize(235, 51);  // 243 x 81
    }

    void secondaryWindowsHaveTheirPlaceAndClientArea()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, corner);
        QFETCH(QSize, client);
        QWidget *window = topLevelNamed(name);
        QVERIFY(window);
        QCOMPARE(window->font().pixelSize(), 11);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->pos(), corner); // the frame's corner
        QCOMPARE(window->size(), client);
        for (QWidget *control : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            QVERIFY2(window->rect().contains(control->geometry()), qPrintable(control->objectName()));
        window->hide();
    }

    // Under a window manager a click on the main window must not bury the
    // others: each is transient for it, yet none blocks it.
    void secondaryWindowsStayAboveTheMainWindow_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"Form3", "Form4", "Form5", "Form6", "Form7"})
            QTest::newRow(name) << name;
    }

    void secondaryWindowsStayAboveTheMainWindow()
    {
        QFETCH(QString, name);
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QWidget *window = topLevelNamed(name);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->windowHandle());
        QCOMPARE(window->windowHandle()->transientParent(), Form1->windowHandle());
        // X11 writes the transient hint for dialog types only, and window
        // managers keep only what it marks above its parent.
        QCOMPARE(window->windowType(), Qt::Dialog);
        QVERIFY(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(window->windowModality(), Qt::NonModal);
        QVERIFY(!QApplication::activeModalWidget());
        window->hide();
    }

    void layoutOfTheMainWindow()
    {
        QCOMPARE(Form1->geometry(), QRect(111, 174, 882, 475));
        QCOMPARE(Form1->MainImage->pos(), QPoint(104, 0));
        QVERIFY(!Form1->CheckBox1->isChecked());
        QCOMPARE(Form1->Memo1->geometry(), QRect(8, 264, 73, 65));
        QVERIFY(Form1->Memo1->isHidden());
        QCOMPARE(Form1->Memo1->toPlainText(), QStringLiteral("Memo1"));
        QVERIFY(Form1->OpenDialog1.FileName.isEmpty());
        QVERIFY(!Form1->ADOConnection1.Connected());
        QVERIFY(Form1->ADOConnection1.ConnectionString().isEmpty());
        QCOMPARE(Form1->ADOQuery1.SQL, QStringList{QStringLiteral("show tables")});
        QCOMPARE(Form1->DataSource1.DataSet, &Form1->ADOQuery1);

        // The focus chain of the form's own controls (inner parts left out).
        QList<QWidget *> chain{Form1->Button1};
        for (QWidget *w = Form1->Button1->nextInFocusChain(); chain.size() < 9; w = w->nextInFocusChain())
            if (w->parentWidget() == Form1 && w->focusPolicy() != Qt::NoFocus)
                chain << w;
        const QList<QWidget *> expected{Form1->Button1, Form1->Button2, Form1->Button3, Form1->CheckBox1, Form1->Button9,
                                        Form1->Button8, Form1->Button10, Form1->Memo1, Form1->LoadButton};
        QCOMPARE(chain, expected);
    }

    void popupMenus()
    {
        auto captions = [](QMenu *m) {
            QStringList out;
            for (QAction *a : m->actions())
                out << a->objectName() + '=' + a->text();
            return out;
        };
        QCOMPARE(captions(Form1->PopupProcess),
                 (QStringList{"N1=Задать имя", "Decompose=Декомпозировать", "DeleteProcess=Удалить"}));
        QCOMPARE(captions(Form1->PopupObject),
                 (QStringList{"N2=Задать имя объекту", "CreateTable=Создать таблицу", "DeleteObject=Удалить"}));
        QCOMPARE(captions(Form1->PopupSwitch), (QStringList{"SwitchBlankItem=", "DeleteSwitch=Удалить"}));

        // The blank item of the switch menu does nothing at all.
        const QImage before = Form1->canvas().image().copy();
        Form1->SwitchBlankItem->trigger();
        QCOMPARE(Form1->canvas().image(), before);
        QVERIFY(m_errors.isEmpty());
    }

    void resizeSizesTheCanvasControlAndExportsTheBitmap()
    {
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QVERIFY(m_errors.isEmpty());
        QCOMPARE(Form1->pos(), QPoint(111, 174)); // the frame's corner
        QCOMPARE(Form1->size(), QSize(882, 475)); // the client area
        QCOMPARE(Form1->MainImage->width(), Form1->frameGeometry().width() - 110);
        QCOMPARE(Form1->MainImage->height(), Form1->frameGeometry().height());
        QVERIFY(QFile::exists(m_bmp));

        // Paint where the window does not reach, then resize: the file holds
        // the whole bitmap.
        platform::Canvas &c = Form1->canvas();
        c.setPenColor(platform::clBlue);
        c.MoveTo(10, 990);
        c.LineTo(990, 10);
        Form1->resize(700, 400);
        QTRY_COMPARE(Form1->MainImage->width(), Form1->frameGeometry().width() - 110);
        QCOMPARE(Form1->MainImage->height(), Form1->frameGeometry().height());
        QCOMPARE(Form1->size(), QSize(700, 400));
        QImage saved(m_bmp, "BMP");
        QCOMPARE(saved.size(), QSize(1000, 1000));
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), c.image());
        QVERIFY(m_errors.isEmpty());
    }

    // A drag on the frame is the window system giving the window another
    // size while it is neither maximised nor full screen.
    // The size the program gives the window itself (the screenshots do) is
    // the one a drag goes back to.
    void frameDragIsUndone_data()
    {
        QTest::addColumn<QSize>("programSize"); // none: as made
        QTest::addColumn<QSize>("dragged");
        QTest::addColumn<QSize>("kept");
        QTest::newRow("smaller") << QSize() << QSize(700, 400) << QSize(882, 475);
        QTest::newRow("larger") << QSize() << QSize(1000, 560) << QSize(882, 475);
        QTest::newRow("taller only") << QSize() << QSize(882, 520) << QSize(882, 475);
        QTest::newRow("program's size") << QSize(1106, 480) << QSize(700, 400) << QSize(1106, 480);
    }

    void frameDragIsUndone()
    {
        QFETCH(QSize, programSize);
        QFETCH(QSize, dragged);
        QFETCH(QSize, kept);
        if (programSize.isValid())
            Form1->resize(programSize);
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        ResizeLog log(Form1);

        Form1->windowHandle()->resize(dragged);
        QTRY_VERIFY(log.sizes.contains(dragged));
        QTRY_COMPARE(Form1->size(), kept);
        QCOMPARE(log.sizes.last(), kept);
        // FormResize ran for the way back, too.
        QCOMPARE(Form1->MainImage->width(), Form1->frameGeometry().width() - 110);
        QCOMPARE(Form1->MainImage->height(), Form1->frameGeometry().height());
        QVERIFY(m_errors.isEmpty());
    }

    void maximisingAndRestoringChangeTheSizeAndRewriteTheBitmap()
    {
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        platform::Canvas &c = Form1->canvas();
        c.setPenColor(platform::clBlue);
        c.MoveTo(10, 990);
        c.LineTo(990, 10);
        const auto bitmapIsTheCanvas = [&] {
            QImage saved(m_bmp, "BMP");
            return !saved.isNull() && saved.convertToFormat(QImage::Format_RGB32) == c.image();
        };
        const auto canvasControlFits = [] {
            return Form1->MainImage->width() == Form1->frameGeometry().width() - 110
                && Form1->MainImage->height() == Form1->frameGeometry().height();
        };

        QVERIFY(QFile::remove(m_bmp));
        Form1->showMaximized();
        const QSize frame = Form1->frameGeometry().size() - Form1->size();
        const QSize maximised = Form1->screen()->availableGeometry().size() - frame;
        QVERIFY(maximised != QSize(882, 475));
        QTRY_COMPARE(Form1->size(), maximised);
        QTRY_VERIFY(bitmapIsTheCanvas());
        QVERIFY(canvasControlFits());
        // Longer than an undo of a dragged size takes: a maximised size stays.
        QTest::qWait(500);
        QCOMPARE(Form1->size(), maximised);
        QVERIFY(Form1->isMaximized());

        QVERIFY(QFile::remove(m_bmp));
        Form1->showNormal();
        QTRY_COMPARE(Form1->size(), QSize(882, 475));
        QTRY_VERIFY(bitmapIsTheCanvas());
        QVERIFY(canvasControlFits());
        QCOMPARE(Form1->pos(), QPoint(111, 174));
        QVERIFY(m_errors.isEmpty());
    }

    // A window system that answers every undo with its own size again (a
    // tiling one) has its way after a few rounds rather than for ever.
    void windowSystemThatInsistsOnASizeHasItsWay()
    {
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        ResizeLog log(Form1);
        const QSize tiled(640, 460);
        int undone = 0;
        for (;;) {
            log.sizes.clear();
            Form1->windowHandle()->resize(tiled);
            QTRY_VERIFY(log.sizes.contains(tiled));
            if (!QTest::qWaitFor([] { return Form1->size() == QSize(882, 475); }, 1000))
                break;
            QVERIFY(++undone < 10);
            // The window system takes in the undo before it answers.
            QCoreApplication::processEvents();
        }
        QVERIFY(undone > 0);
        QCOMPARE(Form1->size(), tiled);
        QCOMPARE(Form1->MainImage->width(), Form1->frameGeometry().width() - 110);

        // Another size is undone again.
        Form1->windowHandle()->resize(QSize(700, 400));
        QTRY_VERIFY(log.sizes.contains(QSize(700, 400)));
        QTRY_COMPARE(Form1->size(), QSize(882, 475));
    }

    void missingFolderShowsTheErrorOnEveryResize()
    {
        const QString missing = m_dir.filePath(QStringLiteral("gone/1.bmp"));
        qputenv("PROCMODELER_CANVAS_BMP", missing.toUtf8());
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QCOMPARE(m_errors.size(), 1);
        QVERIFY(m_errors.first().contains(missing));

        Form1->resize(600, 300);
        QTRY_COMPARE(m_errors.size(), 2);
        // The size was set before the write failed; the window goes on working.
        QCOMPARE(Form1->size(), QSize(600, 300));
        QCOMPARE(Form1->MainImage->width(), Form1->frameGeometry().width() - 110);
        QCOMPARE(Form1->MainImage->height(), Form1->frameGeometry().height());
        QVERIFY(!QFile::exists(missing));
        Form1->Button1->click();
        QCOMPARE(m_errors.size(), 2);
        qputenv("PROCMODELER_CANVAS_BMP", m_bmp.toUtf8());
    }

private:
    QTemporaryDir m_dir;
    QString m_bmp;
    QStringList m_errors;
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
