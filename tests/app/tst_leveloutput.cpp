/*
 * Drives the main window through its context menus and a shortcut, then checks what reaches the
 * disk: an SVG or PNG export, or a PDF in place of paper. Before each test, init installs two
 * dialog seams that answer from member variables, where an empty answer means the dialog was
 * cancelled. A test therefore sets its answers first, then clicks, then inspects the recorded
 * values, the messages collected by the fixture and the files in its temporary folder.
 */
#include "../common/showntitle.h"
#include "../edit/editfixture.h"
#include "../storage/modeltext.h"

#include "app/forms.h"
#include "picture/levelpicture.h"
#include "widgets/seams.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

namespace {

// A file that cannot be opened reads as an empty string, so the caller's own check fails instead
// of this helper. Latin-1 turns each byte into one character, which lets the binary parts of a PDF
// pass through a text search.
QString contentsOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

int pdfPages(const QString &path)
{
    // The lookahead keeps the page tree out of the count: "/Type /Page" matches, "/Type /Pages"
    // does not. The search works on the raw bytes, so it counts only page objects that stand
    // uncompressed in the file.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(contentsOf(path).count(page));
}

} // namespace

// The menu of an empty spot of the canvas, and the export and printing of
// the level shown through the save-file and print dialog seams.
class TestLevelOutput : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // A folder of its own for every test: it must hold only what the test wrote.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        f.setUp();
        // QtTest runs all tests and data rows on one object, so answers and records left by the
        // previous row must be cleared here.
        m_saveChoice.clear();
        m_suggested.clear();
        m_printTo.clear();
        m_printDialogs = 0;
        // The answer is read when the dialog would open, not when the seam is installed, so a test
        // may set m_saveChoice after init.
        platform::seams().saveFile = [this](QWidget *, const QString &suggested, const QString &) {
            m_suggested = suggested;
            return m_saveChoice;
        };
        // The call is counted before the answer is looked at, so a cancelled dialog counts too. On
        // acceptance the printer is redirected to a PDF file, and no real printer is needed.
        platform::seams().printDialog = [this](QPrinter &printer, QWidget *) {
            ++m_printDialogs;
            if (m_printTo.isEmpty())
                return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(m_printTo);
            return true;
        };
    }

    void cleanup() { f.tearDown(); }

    // Arch mode suppresses both menus. Outside it, the clicked spot decides which of the two
    // opens.
    void theMenuOpensOnlyOnAnEmptySpotOutsideArchMode_data()
    {
        QTest::addColumn<bool>("onElement");
        QTest::addColumn<bool>("archMode");
        QTest::addColumn<QString>("menu"); // the menu that opens, or none
        QTest::newRow("empty spot") << false << false << "PopupCanvas";
        QTest::newRow("an element") << true << false << "PopupObject";
        QTest::newRow("empty spot in arch mode") << false << true << "";
        QTest::newRow("an element in arch mode") << true << true << "";
    }

    void theMenuOpensOnlyOnAnEmptySpotOutsideArchMode()
    {
        QFETCH(bool, onElement);
        QFETCH(bool, archMode);
        QFETCH(QString, menu);
        // The element is made for every row, so the rows differ only in mode and click point. The
        // point (600, 500) lies well away from an element placed at (200, 200).
        const body &e = f.make(Object, 200, 200);
        f.setArchMode(archMode);
        const QPoint at = onElement ? centreOf(e) : QPoint(600, 500);
        f.rightClick(at.x(), at.y());
        if (menu.isEmpty()) {
            QCOMPARE(f.menus.size(), 0);
            return;
        }
        QCOMPARE(f.menus.size(), 1);
        QCOMPARE(f.menus.first().menu, menu);
        // The canvas menu must open exactly where the click fell, which the fixture records in
        // screen coordinates.
        if (menu == QLatin1String("PopupCanvas"))
            QCOMPARE(f.menus.first().at, Form1->MainImage->mapToGlobal(at));
    }

    // The whole list is compared, so a missing, extra or reordered entry fails. The submenu of
    // recent files is represented by its menuAction.
    void theMenuHoldsUndoRedoFilesExportAndPrint()
    {
        // nullptr stands for a separator.
        const QList<QAction *> wanted{Form1->UndoChange, Form1->RedoChange, nullptr, Form1->CopyItems,
            Form1->CutItems, Form1->PasteItems, nullptr, Form1->NewModel, Form1->SaveModelAs,
            Form1->RecentMenu->menuAction(), Form1->OpenServer, nullptr, Form1->ZoomShown, Form1->ZoomIn,
            Form1->ZoomOut, Form1->ZoomReset, Form1->ZoomFit, nullptr, Form1->ExportLevel, Form1->PrintLevel,
            Form1->ExportBpmn, Form1->ImportBpmn, nullptr, Form1->ShowOutline, Form1->FindElements};
        // This is a copy of the menu's list. Putting nullptr over the separators, which have no
        // names to compare by, leaves the menu itself untouched.
        QList<QAction *> items = Form1->PopupCanvas->actions();
        for (QAction *&a : items)
            if (a->isSeparator())
                a = nullptr;
        QCOMPARE(items, wanted);
        QCOMPARE(Form1->OpenServer->text(), QStringLiteral("Открыть модель на сервере…"));
        QCOMPARE(Form1->ZoomShown->isEnabled(), false);
        QCOMPARE(Form1->ZoomFit->text(), QStringLiteral("Вписать"));
        QCOMPARE(Form1->CopyItems->text(), QStringLiteral("Копировать"));
        QCOMPARE(Form1->CutItems->text(), QStringLiteral("Вырезать"));
        QCOMPARE(Form1->PasteItems->text(), QStringLiteral("Вставить"));
        QCOMPARE(Form1->ExportLevel->text(), QStringLiteral("Экспорт уровня…"));
        QCOMPARE(Form1->PrintLevel->text(), QStringLiteral("Печать…"));
        QCOMPARE(Form1->PrintLevel->shortcut(), QKeySequence(QKeySequence::Print));
        QCOMPARE(Form1->FindElements->text(), QStringLiteral("Найти…"));
        QCOMPARE(Form1->ExportBpmn->text(), QStringLiteral("Экспорт BPMN…"));
        QCOMPARE(Form1->ImportBpmn->text(), QStringLiteral("Импорт BPMN…"));
    }

    // No menu choice is queued, so the menu opens and closes without an action. Picture, model
    // text, selection and panning state must all be as they were before the click.
    void choosingNothingChangesNothing()
    {
        f.make(Process, 100, 100);
        body &selected = f.make(Object, 400, 100);
        const QImage before = f.snapshot();
        const QString model = DescribeModel(*Form1->RootLevel);
        f.rightClick(700, 600);
        QCOMPARE(f.menus.size(), 1);
        QCOMPARE(f.snapshot(), before);
        QCOMPARE(DescribeModel(*Form1->RootLevel), model);
        QVERIFY(selected.Selected);
        QCOMPARE(Form1->SelectedSlot->Element.get(), &selected);
        QCOMPARE(Form1->Panning, 0);
        QVERIFY(f.messages.isEmpty());
        // The next left press on the spot pans as before.
        f.drag(QPoint(700, 600), QPoint(710, 600));
        // Panning shifts the elements themselves: X was 400 and the drag went 10 to the right,
        // which gives 410.
        QCOMPARE(selected.X, 410);
    }

    // The suffix picks the format whatever its case, and a name without one gets SVG content but
    // no added suffix: "level" stays "level".
    void exportWritesTheLevelShown_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("svg") << "level.svg" << "level.svg";
        QTest::newRow("png") << "level.PNG" << "level.PNG";
        QTest::newRow("no suffix") << "level" << "level";
        QTest::newRow("cancel") << "" << "";
    }

    void exportWritesTheLevelShown()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        // On a child level, whose caption names the file offered.
        const QPoint process = centreOf(f.make(Process, 100, 100));
        f.menuChoices = {QStringLiteral("Decompose")};
        f.rightClick(process.x(), process.y());
        QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А1*"));
        f.make(Object, 300, 300);
        // Taken after the last edit, so the later comparison shows that exporting leaves the
        // canvas alone.
        const QImage canvas = f.snapshot();

        m_saveChoice = chosen.isEmpty() ? QString() : m_dir->filePath(chosen);
        f.menuChoices = {QStringLiteral("ExportLevel")};
        f.rightClick(800, 800);
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        // The offered name is the caption without its asterisk, plus ".svg": "Диаграмма А1*"
        // becomes "Диаграмма А1.svg".
        QCOMPARE(QFileInfo(m_suggested).fileName(), QStringLiteral("Диаграмма А1.svg"));
        QCOMPARE(f.snapshot(), canvas);
        if (written.isEmpty()) {
            // A cancelled export must not leave even an empty file behind.
            QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
            return;
        }
        const QString path = m_dir->filePath(written);
        QVERIFY(QFileInfo::exists(path));
        if (!written.endsWith(QLatin1String(".PNG"))) {
            QVERIFY(contentsOf(path).contains(QLatin1String("<svg")));
        } else {
            // The PNG is the level's picture.
            QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32),
                LevelPicture(*Form1->CurrentLevel).image().convertToFormat(QImage::Format_RGB32));
        }
    }

    void printPrintsTheLevelShownOnOnePage_data()
    {
        QTest::addColumn<bool>("byShortcut");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("menu") << false << true;
        QTest::newRow("Ctrl+P") << true << true;
        QTest::newRow("dialog cancelled") << false << false;
    }

    void printPrintsTheLevelShownOnOnePage()
    {
        QFETCH(bool, byShortcut);
        QFETCH(bool, accepted);
        f.make(Process, 100, 100);
        f.make(Object, 400, 100);
        const QString pdf = m_dir->filePath(QStringLiteral("printed.pdf"));
        m_printTo = accepted ? pdf : QString();
        if (byShortcut) {
            // A shortcut reaches its action only in an active window, so the window is shown and
            // waited for before the key press.
            Form1->show();
            QVERIFY(QTest::qWaitForWindowActive(Form1));
            QTest::keyClick(Form1, Qt::Key_P, Qt::ControlModifier);
        } else {
            f.menuChoices = {QStringLiteral("PrintLevel")};
            f.rightClick(800, 800);
        }
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        // One request opens one dialog, also when that dialog is then cancelled.
        QCOMPARE(m_printDialogs, 1);
        QCOMPARE(QFileInfo::exists(pdf), accepted);
        if (accepted)
            QCOMPARE(pdfPages(pdf), 1);
    }

    // The folder does not exist, so the write fails; the single message must name the path the
    // user chose.
    void aFileThatCannotBeWrittenShowsWhy()
    {
        f.make(Object, 300, 300);
        m_saveChoice = QStringLiteral("/no/such/folder/level.svg");
        f.menuChoices = {QStringLiteral("ExportLevel")};
        f.rightClick(800, 800);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().contains(QLatin1String("/no/such/folder/level.svg")), qPrintable(f.messages.first()));
    }

private:
    EditFixture f;
    // Renewed by init; replacing the pointer destroys the previous QTemporaryDir, which removes
    // its folder and files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_saveChoice;
    // The path the export last offered to the save dialog.
    QString m_suggested;
    // Target PDF of an accepted print dialog; empty means cancel.
    QString m_printTo;
    int m_printDialogs = 0;
};

QTEST_MAIN(TestLevelOutput)
#include "tst_leveloutput.moc"
