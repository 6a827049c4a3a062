#include "../common/scopedenv.h"
#include "../common/showntitle.h"
#include "../edit/editfixture.h"
#include "../server/privateserver.h"
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "app/Unit1.h"
#include "app/commandline.h"
#include "app/forms.h"
#include "app/recentmodels.h"
#include "app/recentservers.h"
#include "app/startforms.h"
#include "app/usersettings.h"
#include "core/shownpath.h"
#include "dbdesign/Unit5.h"
#include "dbdesign/Unit6.h"
#include "edit/Unit3.h"
#include "edit/Unit4.h"
#include "edit/Unit7.h"
#include "recovery/recoveryfolder.h"
#include "recovery/recoveryorigin.h"
#include "savewindow/Unit2.h"
#include "storage/modelfile.h"
#include "storage/modelfilewrite.h"
#include "widgets/seams.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The command line as main() gets it.
CommandLine parse(const QStringList &arguments)
{
    QByteArrayList bytes{QByteArrayLiteral("procmodeler")};
    for (const QString &a : arguments)
        bytes << a.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    return RunCommandLine(int(bytes.size()), argv.data());
}

#ifdef Q_OS_UNIX
// Opens a FIFO for writing whenever a reader has it open, so that a reader
// that would wait for ever gets an end of file and the test goes on to
// say that it was read.
class FifoWatch
{
public:
    explicit FifoWatch(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_thread = std::thread([this] {
            while (!m_stop) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_read = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~FifoWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    bool read() const { return m_read; }

private:
    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_read{false};
    std::thread m_thread;
};
#endif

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

    // The program's start makes a dialog only when it is first opened, after
    // the main window is shown: it still opens at its place, above the main
    // window, with the texts it had at start.
    void dialogsMadeAtFirstUseOpenAsAtStart_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("corner");
        QTest::addColumn<QString>("text"); // of its first line edit, if any
        QTest::newRow("New Switch") << "Button8" << "Form7" << QPoint(166, 150) << QString();
        QTest::newRow("Задать имя") << "N1" << "Form3" << QPoint(267, 182) << "Person";
        QTest::newRow("Задать имя объекту") << "N2" << "Form4" << QPoint(192, 107) << "Object";
    }

    void dialogsMadeAtFirstUseOpenAsAtStart()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QPoint, corner);
        QFETCH(QString, text);
        DestroyForms();
        CreateStartForms();
        QVERIFY(!topLevelNamed(name));
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        if (command == QLatin1String("Button8"))
            Form1->Button8Click();
        else if (command == QLatin1String("N1"))
            Form1->N1Click();
        else
            Form1->N2Click();
        QWidget *window = topLevelNamed(name);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->pos(), corner);
        QCOMPARE(window->windowHandle()->transientParent(), Form1->windowHandle());
        if (!text.isEmpty())
            QCOMPARE(window->findChild<QLineEdit *>(QStringLiteral("Edit1"))->text(), text);
        QVERIFY(m_errors.isEmpty());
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

    // MODEL on the command line opens at start as "Load" would load it,
    // into the window shown, and goes first in the recent models.
    void opensTheModelNamedOnTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments"); // MODEL stands for the file
        QTest::addColumn<QString>("name");
        QTest::newRow("a file") << QStringList{"MODEL"} << "orders.db";
        QTest::newRow("a name with spaces and Cyrillic") << QStringList{"MODEL"} << "заказы 2026.db";
        QTest::newRow("a name like an option, after --") << QStringList{"--", "MODEL"} << "-x.db";
        QTest::newRow("--, a name like --") << QStringList{"--", "MODEL"} << "--help";
    }

    void opensTheModelNamedOnTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, name);
        startFixture();
        UserSettings().clear();
        const QString folder = m_dir.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = QDir(folder).filePath(name);
        QFile::remove(file);
        SaveModel(NewModelFile(file), *ModelFromText(QStringLiteral("P(O) O S2 | 1>0")));
        const QString expected = DescribeModel(*OpenModel(file).model.RootLevel);
        const QString kept = QDir::currentPath();
        QDir::setCurrent(folder);
        arguments.replaceInStrings(QStringLiteral("MODEL"), name);

        const CommandLine command = parse(arguments);
        QVERIFY(!command.exitCode);
        QCOMPARE(command.model, name);
        ShowEditor(command.model);
        QDir::setCurrent(kept);

        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QVERIFY(Form1->isVisible());
        QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А0 — ") + name);
        QCOMPARE(DescribeModel(*Form1->RootLevel), expected);
        QVERIFY(Form1->ADOConnection1.Connected());
        QCOMPARE(RecentModels().files(), QStringList{file});
    }

    // A MODEL that cannot be opened is named in the usual error box, once,
    // and the editor goes on, empty, on no file.
    void aModelThatCannotBeOpenedLeavesTheEditorEmpty_data()
    {
        QTest::addColumn<QString>("model"); // FOLDER stands for the test's folder
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "FOLDER/gone.db" << "gone.db";
        QTest::newRow("not a database") << "FOLDER/notes.txt" << "Unrecognized database format";
        QTest::newRow("a folder") << "FOLDER" << "Could not find file";
        QTest::newRow("a server URL with a password") << "postgresql://anna:pw-77@localhost/sales"
                                                      << "it holds a password";
    }

    void aModelThatCannotBeOpenedLeavesTheEditorEmpty()
    {
        QFETCH(QString, model);
        QFETCH(QString, message);
        startFixture();
        UserSettings().clear();
        QFile notes(m_dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("notes, not a database\n");
        notes.close();
        model.replace(QStringLiteral("FOLDER"), m_dir.path());

        ShowEditor(parse({model}).model);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(message), qPrintable(f.messages[0]));
        QVERIFY2(!f.messages[0].contains(QLatin1String("pw-77")), qPrintable(f.messages[0]));
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form1->ADOConnection1.Connected());
        QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А0"));
        QCOMPARE(DescribeModel(*Form1->RootLevel), DescribeModel(*ModelFromText(QString())));
        QVERIFY(RecentModels().files().isEmpty());
        // The editor works on.
        Form1->Button1->click();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(Form1->isWindowModified());
    }

    // A model kept after a crash is offered first; the named model then
    // replaces it only as the answer about its unsaved changes allows.
    void aRestoredModelIsAskedAboutBeforeTheNamedOneOpens_data()
    {
        QTest::addColumn<bool>("opened"); // the restored model's changes discarded, else cancelled
        QTest::newRow("discarded") << true;
        QTest::newRow("cancelled") << false;
    }

    void aRestoredModelIsAskedAboutBeforeTheNamedOneOpens()
    {
        QFETCH(bool, opened);
        startFixture();
        const QString file = m_dir.filePath(QStringLiteral("named.db"));
        QFile::remove(file);
        SaveModel(NewModelFile(file), *ModelFromText(QStringLiteral("P O | 1>0")));
        const QString copy = QDir(RecoveryFolder()).filePath(QStringLiteral("999999-1-1.db"));
        QVERIFY(QDir().mkpath(RecoveryFolder()));
        const auto kept = ModelFromText(QStringLiteral("S2 S3 S4"));
        ModelFileSeed seed;
        seed.alsoWrite = [&](platform::Connection &, platform::Query &query) {
            WriteRecoveryOrigin(query, {QString(), 1, QDateTime::currentDateTimeUtc()});
        };
        WriteModelFile(copy, CollectModelRows(*kept), seed);
        f.restoreAnswer = true;
        f.saveAnswer = opened ? platform::SaveAnswer::Discard : platform::SaveAnswer::Cancel;

        ShowEditor(parse({file}).model);
        QCOMPARE(f.questions.size(), 2);
        QVERIFY2(f.questions[0].startsWith(QStringLiteral("Восстановить")), qPrintable(f.questions[0]));
        QCOMPARE(f.questions[1], QStringLiteral("Сохранить модель?"));
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        const QString named = DescribeModel(*OpenModel(file).model.RootLevel);
        QCOMPARE(DescribeModel(*Form1->RootLevel) == named, opened);
        QCOMPARE(Form1->RootLevel->ElementSlots[2].Used, opened ? 0 : 1); // the kept model's third switch
        QCOMPARE(Form1->isWindowModified(), !opened);
        QCOMPARE(ShownTitle(Form1), opened ? QStringLiteral("Диаграмма А0 — named.db") : QStringLiteral("Диаграмма А0*"));
    }

#ifdef Q_OS_UNIX
    // A settings file that is not a plain file is never opened: the recent
    // lists are empty, nothing is written, and the user is told once. A
    // link to a plain file is a settings file like any other.
    void aSettingsFileThatIsNotAPlainFileIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a link to a device") << "device";
        QTest::newRow("a link to a plain file") << "link";
    }

    void aSettingsFileThatIsNotAPlainFileIsLeftAlone()
    {
        QFETCH(QString, kind);
        const QString config = m_dir.filePath(QStringLiteral("config-") + kind);
        ScopedEnv env("XDG_CONFIG_HOME", QFile::encodeName(config));
        const QString folder = config + QStringLiteral("/procmodeler");
        const QString settings = folder + QStringLiteral("/procmodeler.ini");
        const QString target = m_dir.filePath(QStringLiteral("target-") + kind + QStringLiteral(".ini"));
        QVERIFY(QDir().mkpath(folder));
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(settings));
        else if (kind == QLatin1String("device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), settings));
        else {
            QVERIFY(QFile(target).open(QIODevice::WriteOnly));
            QVERIFY(QFile::link(target, settings));
        }
        const bool plain = kind == QLatin1String("link");
        const QString file = m_dir.filePath(QStringLiteral("settings-") + kind + QStringLiteral(".db"));
        QFile::remove(file);
        SaveModel(NewModelFile(file), *ModelFromText(QStringLiteral("P O | 1>0")));
        std::optional<FifoWatch> watch;
        if (kind == QLatin1String("fifo"))
            watch.emplace(settings);

        startFixture();
        ShowEditor(file);
        f.rightClick(950, 950);
        f.rightClick(950, 950);
        QCOMPARE(f.menus.size(), 2);
        QCOMPARE(f.menus.last().menu, QStringLiteral("PopupCanvas"));
        QVERIFY(!watch || !watch->read());

        QCOMPARE(Form1->RecentMenu->actions().size(), plain ? 1 : 0);
        QCOMPARE(Form1->RecentMenu->menuAction()->isEnabled(), plain);
        QCOMPARE(RecentModels().files(), plain ? QStringList{file} : QStringList{});
        QCOMPARE(f.messages.size(), plain ? 0 : 1);
        if (!plain) {
            QVERIFY2(f.messages[0].contains(platform::ShownPath(settings)), qPrintable(f.messages[0]));
            QVERIFY2(f.messages[0].contains(QLatin1String("not a plain file")), qPrintable(f.messages[0]));
        }
        // Nothing was put in its place or beside it.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("procmodeler.ini")});
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(settings).constData(), &st), 0);
        if (kind == QLatin1String("fifo"))
            QVERIFY(S_ISFIFO(st.st_mode));
        else if (kind == QLatin1String("folder"))
            QVERIFY(S_ISDIR(st.st_mode) && QDir(settings).isEmpty());
        else
            QVERIFY(S_ISLNK(st.st_mode));
        if (plain)
            QVERIFY(QFile(target).size() > 0);
        QVERIFY(!watch || !watch->read());
    }
#endif

    // A recent entry that holds a password (never written by the editor,
    // but a settings file can be edited) goes from the settings as soon as
    // the lists are read, and shows nowhere.
    void recentEntriesWithAPasswordAreDroppedUnseen()
    {
        startFixture();
        const QString missing = m_dir.filePath(QStringLiteral("missing.db"));
        {
            QSettings s(UserSettings().fileName(), QSettings::IniFormat);
            s.clear();
            s.setValue(QStringLiteral("recentModels"),
                QStringList{QStringLiteral("postgresql://anna:pw-1@db.example.org/sales"), missing,
                    QStringLiteral("host=db.example.org dbname=sales password=pw-2"),
                    QStringLiteral("postgresql://anna@db.example.org/sales?sslmode=require&password=pw-3")});
            s.setValue(QStringLiteral("serverModels"),
                QStringList{QStringLiteral("postgresql://bob:pw-4@db.example.org/hr"),
                    QStringLiteral("postgresql://bob@db.example.org/hr?Password=pw-5"),
                    QStringLiteral("postgresql://bob@db.example.org/hr2")});
        }
        ShowEditor(QString());
        f.rightClick(950, 950);
        QCOMPARE(f.menus.size(), 1);
        QStringList shown;
        for (const QAction *a : Form1->RecentMenu->actions())
            shown << a->text() + QLatin1Char(' ') + a->toolTip();
        QCOMPARE(shown, QStringList{QStringLiteral("missing.db ") + QDir::toNativeSeparators(missing)});

        // Taken off for good when it is gone.
        Form1->RecentMenu->actions().first()->trigger();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(RecentModels().files().isEmpty());

        Form1->OpenServer->trigger();
        QCOMPARE(f.rememberedLogins.size(), 1);
        QCOMPARE(f.rememberedLogins[0].database, QStringLiteral("hr2"));

        QFile settings(UserSettings().fileName());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray text = settings.readAll();
        QVERIFY2(!text.contains("pw-"), text.constData());
        QVERIFY(text.contains("hr2"));
        for (const QString &m : f.messages + f.questions)
            QVERIFY2(!m.contains(QLatin1String("pw-")), qPrintable(m));
    }

    // The settings lie under XDG_CONFIG_HOME only when it is an absolute
    // path; else under ~/.config, never against the working folder.
    void theSettingsFolderKeepsToTheXdgRules_data()
    {
        QTest::addColumn<QByteArray>("configHome"); // ABS stands for the test's folder
        QTest::addColumn<QString>("expected");      // under the test's folder
        QTest::newRow("absolute") << QByteArray("ABS/xdg") << "xdg/procmodeler/procmodeler.ini";
        QTest::newRow("relative") << QByteArray("relative-config") << "home/.config/procmodeler/procmodeler.ini";
        QTest::newRow("dot-relative") << QByteArray("./cfg") << "home/.config/procmodeler/procmodeler.ini";
        QTest::newRow("empty") << QByteArray() << "home/.config/procmodeler/procmodeler.ini";
    }

    void theSettingsFolderKeepsToTheXdgRules()
    {
        QFETCH(QByteArray, configHome);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("work")));
        configHome.replace("ABS", QFile::encodeName(dir.path()));
        ScopedEnv home("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
        ScopedEnv config("XDG_CONFIG_HOME", configHome);
        const QString kept = QDir::currentPath();
        QDir::setCurrent(dir.filePath(QStringLiteral("work")));
        const QString model = dir.filePath(QStringLiteral("m.db"));
        RecentModels().add(model);
        QDir::setCurrent(kept);

        QCOMPARE(UserSettings::fileName(), dir.filePath(expected));
        QVERIFY(QFile::exists(dir.filePath(expected)));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("work"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{});
        QCOMPARE(RecentModels().files(), QStringList{model});
    }

    // A server URL on the command line opens as the server dialog would
    // open it. Without a password libpq knows, the dialog asks, filled in
    // with the URL's login; the password is kept nowhere.
    void aServerModelAsksForThePasswordItNeeds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("known to libpq") << "known";
        QTest::newRow("typed when asked") << "typed";
        QTest::newRow("asked, cancelled") << "cancelled";
    }

    void aServerModelAsksForThePasswordItNeeds()
    {
        QFETCH(QString, how);
        if (!m_server)
            m_server = std::make_unique<PrivateServer>();
        QVERIFY2(m_server->failure().isEmpty(), qPrintable(m_server->failure()));
        const QString database = QStringLiteral("start_%1").arg(how);
        QCOMPARE(m_server->createDatabase(database), QString());
        const QString url = m_server->url(database);
        {
            ScopedEnv owner("PGPASSWORD", PrivateServer::password().toUtf8());
            CreateModelDatabase(url);
            SaveModel(url, *ModelFromText(QStringLiteral("P O O | 1>0 2>0")));
        }
        std::optional<ScopedEnv> known;
        if (how == QLatin1String("known"))
            known.emplace("PGPASSWORD", PrivateServer::password().toUtf8());
        else
            qunsetenv("PGPASSWORD");
        startFixture();
        UserSettings().clear();
        platform::ServerLogin typed{m_server->socketFolder(), m_server->port(), database, PrivateServer::user(),
            PrivateServer::password(), {}};
        if (how == QLatin1String("typed"))
            f.serverLogins = {typed};

        ShowEditor(parse({url}).model);
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        typed.password.clear();
        if (how == QLatin1String("known"))
            QVERIFY(f.rememberedLogins.isEmpty());
        else
            QCOMPARE(f.rememberedLogins.value(0), typed);
        const bool opened = how != QLatin1String("cancelled");
        QCOMPARE(Form1->ADOConnection1.Connected(), opened);
        QCOMPARE(Form1->RootLevel->ElementSlots[2].Used, opened ? 1 : 0);
        QCOMPARE(RecentServers().logins(), opened ? QList<platform::ServerLogin>{typed} : QList<platform::ServerLogin>{});
        QFile settings(UserSettings::fileName());
        QVERIFY(!settings.open(QIODevice::ReadOnly) || !settings.readAll().contains(PrivateServer::password().toUtf8()));
    }

private:
    // The real windows with the blocking seams recorded, in place of the
    // ones init made.
    void startFixture()
    {
        DestroyForms();
        f.setUp();
    }

    EditFixture f;
    // Made by the first test that needs it.
    std::unique_ptr<PrivateServer> m_server;
    QTemporaryDir m_dir;
    QString m_bmp;
    QStringList m_errors;
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
