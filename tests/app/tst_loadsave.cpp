/*
 * Checks what loading and saving through the main window do to the model, the caption, the canvas
 * and the rows of the database file. Most tests build a file from a short model text, load it,
 * click Button9 to save, and compare model texts, snapshots or table rows taken before and after.
 * Window messages are collected in a list, so an empty list stands for success and tests that
 * provoke an error expect exactly one entry. A save goes to the file the connection points at,
 * which makes the order of loads and saves matter.
 */
#include "modelfilesuite.h"

#include "../common/showntitle.h"
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "app/forms.h"
#include "edit/Unit3.h"
#include "edit/Unit4.h"
#include "widgets/seams.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// "Load" and "Save" through the main window, with only the blocking seams
// replaced: the file dialog answers from a queue of choices.
class TestLoadSave : public QObject, protected ModelFileSuite
{
    Q_OBJECT
private slots:
    // Some tests call this again after f.tearDown() to get a fresh window in mid-test. The files
    // written before must survive that, since the test then loads them.
    void init()
    {
        QVERIFY(m_dir.isValid());
        setUpFiles();
    }

    void cleanup() { f.tearDown(); }

    void loadShowsTheRootOfTheFile()
    {
        const QString file = savedFile(QStringLiteral("P(O S2 | 0>1) O[Staff:ID] S-3 | 1>0 1>2"),
                                       {QStringLiteral("create table Staff(ID int)")});
        // On a child level, with a pick pending and the naming dialog open.
        Form1->Button1->click();
        // The choices are used up in order: the first right click takes N1 and opens the naming
        // dialog, the second takes Decompose and enters the child level.
        f.menuChoices = {QStringLiteral("N1"), QStringLiteral("Decompose")};
        // (175, 140) is the middle of the process drawn by Button1: it starts at (100, 100) and is
        // 150 wide and 80 high.
        f.rightClick(175, 140);
        f.rightClick(175, 140);
        Form1->Button2->click();
        f.setArchMode(true);
        f.rightClick(260, 140);
        // Confirms that a pick is pending and the dialog is open; without this the checks after
        // the load could pass with nothing to reset.
        QVERIFY(Form1->ArchPending);
        QVERIFY(Form3->isVisible());

        load(file);
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А0 — ") + QFileInfo(file).fileName());
        QCOMPARE(Form1->CurrentLevel, Form1->RootLevel.get());
        // A selection kept over the load would still refer to the model that was replaced.
        QVERIFY(!Form1->SelectedSlot);
        QCOMPARE(Form1->ArchPending, 0);
        QVERIFY(!Form3->isVisible());
        QCOMPARE(Form1->TableCount, 1);
        QCOMPARE(Form1->TableSlots[0]->Element->TableName, QStringLiteral("Staff"));
        QCOMPARE(Form1->TableSlots[0]->Element->FieldNames[0], QStringLiteral("ID"));
        QCOMPARE(Form1->ADOConnection1.dataSource(), file);
        // The child level shown before is gone from the canvas; the root is painted.
        QVERIFY(f.canvasShowsModel());
        QCOMPARE(DescribeModel(*Form1->RootLevel), LoadedText(file));
    }

    // Each row names a way to spoil the load and a part of the message it must give. The cancel
    // row expects an error because no file was chosen before it; a cancel after a successful
    // choice is silent, as aCancelAfterAChoiceDoesNothing shows.
    void aFailedLoadChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancel before any choice") << "cancel" << "Could not find file ''.";
        QTest::newRow("missing file") << "missing" << "Could not find file";
        QTest::newRow("not a database") << "text" << "Unrecognized database format";
        QTest::newRow("no tables") << "empty" << "no such table: Objects";
        QTest::newRow("a text in X") << "badrow" << "holds \"abc\" in its column X";
        QTest::newRow("over capacity") << "full" << "more than 256 elements";
    }

    void aFailedLoadChangesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString good = savedFile(QStringLiteral("P O | 1>0"));
        // The cancel row needs a window that has never loaded a file, so it starts without one.
        if (kind != QLatin1String("cancel"))
            load(good);
        // Unsaved elements and an open child level give the failed load something to lose.
        f.make(Switch, 500, 300);
        const body &process = f.make(Process, 600, 100);
        f.menuChoices = {QStringLiteral("Decompose")};
        f.rightClick(centreOf(process).x(), centreOf(process).y());
        Form1->Button2->click();
        const QString caption = ShownTitle(Form1);
        const QString model = DescribeModel(*Form1->RootLevel);
        const QImage canvas = f.snapshot();
        // The pointer is kept to show that the very same level object stays current, not merely an
        // equal one.
        list *level = Form1->CurrentLevel;

        const QString bad = m_dir.filePath(QStringLiteral("bad-%1").arg(kind));
        // The "missing" kind matches neither branch, so its path never comes to exist.
        if (kind == QLatin1String("text") || kind == QLatin1String("empty")) {
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The zero-byte file gets past the format check as a database without tables, so it
            // fails later than the text file and with another message.
            file.write(kind == QLatin1String("text") ? "ID;Name\n1;Заказ\n" : "");
        } else if (kind == QLatin1String("badrow") || kind == QLatin1String("full")) {
            NewModelFile(bad);
            QStringList rows;
            // 257 rows are one more than the 256 elements allowed. The bad row is a single one
            // with the text 'abc' where X takes a number.
            for (int i = 1; i <= (kind == QLatin1String("full") ? 257 : 1); ++i)
                rows << QStringLiteral("insert into Objects values ('%1', '', '', '', %2, 0, 0, 0, 0)")
                            .arg(i)
                            .arg(kind == QLatin1String("full") ? QStringLiteral("1") : QStringLiteral("'abc'"));
            ExecOn(bad, rows);
        }
        // Drops anything collected during the preparation, so the single message expected below
        // belongs to the load under test.
        f.messages.clear();
        load(kind == QLatin1String("cancel") ? QString() : bad);

        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(message), qPrintable(f.messages[0]));
        QCOMPARE(DescribeModel(*Form1->RootLevel), model);
        QCOMPARE(Form1->CurrentLevel, level);
        QCOMPARE(ShownTitle(Form1), caption);
        QCOMPARE(f.snapshot(), canvas);
        if (kind == QLatin1String("cancel")) {
            QVERIFY(!Form1->ADOConnection1.Connected());
            return;
        }
        // The connection still leads to the file loaded before: a save goes there.
        QCOMPARE(Form1->ADOConnection1.dataSource(), good);
        Form1->Button9->click();
        QCOMPARE(f.messages.size(), 1);
        // Five rows: two from the loaded file, the switch and the process drawn here, and the one
        // element on the child level.
        QCOMPARE(RowsOf(good, QStringLiteral("Objects")).size(), 5);
    }

    // Once a file has been chosen, an empty answer leaves the drawn model alone and gives no
    // message.
    void aCancelAfterAChoiceDoesNothing()
    {
        const QString file = savedFile(QStringLiteral("P O | 1>0"));
        load(file);
        Form1->Button1->click();
        const QString model = DescribeModel(*Form1->RootLevel);
        load(QString());
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(DescribeModel(*Form1->RootLevel), model);
        QVERIFY(f.canvasShowsModel());
    }

    // Draw, "Load" a new database, "Save": the drawn model goes into the new
    // file, and a second window loads it back.
    void aDrawnModelGoesIntoANewFile()
    {
        body &process = f.make(Process, 100, 100);
        f.menuChoices = {QStringLiteral("N1")};
        f.rightClick(175, 140);
        // The apostrophe would end an SQL string literal early, so the name must come back
        // unchanged from the file.
        Form3->Edit1->setText(QStringLiteral("O'Neil"));
        Form3->Edit2->setText(QStringLiteral("Принимает заказ"));
        Form3->Button1->click();
        body &object = f.make(Object, 300, 120);
        // In arch mode two right clicks make an arch, from the first element clicked to the
        // second. Object then process is stored below as "1|1п".
        f.setArchMode(true);
        f.rightClick(centreOf(object).x(), centreOf(object).y());
        f.rightClick(centreOf(process).x(), centreOf(process).y());
        f.setArchMode(false);
        f.menuChoices = {QStringLiteral("Decompose")};
        f.rightClick(175, 140);
        Form1->Button1->click();
        Form1->Button2->click();
        Form1->Button3->click();
        const QString drawn = DescribeModel(*Form1->RootLevel);
        const QImage canvas = f.snapshot();

        const QString file = NewModelFile(m_dir.filePath(QStringLiteral("new.db")));
        load(file);
        // A file without rows does not replace the drawn model; only the connection moves to the
        // new file.
        QCOMPARE(DescribeModel(*Form1->RootLevel), drawn);
        QCOMPARE(f.snapshot(), canvas);
        QCOMPARE(Form1->ADOConnection1.dataSource(), file);
        Form1->Button9->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        // A save changes neither the model nor what the canvas shows.
        QCOMPARE(DescribeModel(*Form1->RootLevel), drawn);
        QCOMPARE(f.snapshot(), canvas);
        // Keys count from 1 for each kind, with "п" added for processes, and a child's key starts
        // with its parent's number: "1.1п" is the first process inside process 1. The numbers
        // after the texts begin with X, Y, height and width, so 300|120|80|120 is the object made
        // at (300, 120).
        QCOMPARE(RowsOf(file, QStringLiteral("Objects")),
                 (QStringList{"1.1п||||100|100|80|150|0", "1.1||||200|100|80|120|0",
                              "1п|O'Neil|Принимает заказ||100|100|80|150|0", "1||||300|120|80|120|0"}));
        QCOMPARE(RowsOf(file, QStringLiteral("Arches")), QStringList{"1|1п|0|0|0|0"});

        f.tearDown();
        init();
        load(file);
        // The process was drawn first but is expected in slot 1 once read back, so slot numbers
        // are not kept across a save and load.
        QCOMPARE(Form1->RootLevel->ElementSlots[1].Element->UpperName, QStringLiteral("O'Neil"));
        QVERIFY(Form1->RootLevel->ElementSlots[1].Element->Decomposed);
        QVERIFY(Form1->RootLevel->ArchSlots[0].Used);
    }

    // Only a file without rows holds no model: one whose rows read as no
    // element is shown as it reads, empty, rather than saved over unseen;
    // the user hears which rows a save would not keep.
    void aFileOfUnreadableRowsShowsAnEmptyModel()
    {
        const QString file = NewModelFile(m_dir.filePath(QStringLiteral("gap.db")));
        // Key 2 without a key 1 leaves a gap in the numbering, and the row behind the gap is not
        // read.
        ExecOn(file, {QStringLiteral("insert into Objects values ('2', 'past a gap', '', '', 10, 10, 80, 120, 0)")});
        // Gives the load a drawn process to replace. Unlike with a file that has no rows at all,
        // it must be gone afterwards.
        f.make(Process, 100, 100);
        load(file);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].startsWith(QStringLiteral("1 row of the model file was not read (Objects \"2\")")),
                 qPrintable(f.messages[0]));
        QVERIFY2(f.messages[0].contains(QLatin1String("will not keep them")), qPrintable(f.messages[0]));
        QVERIFY(!Form1->RootLevel->ElementSlots[0].Used);
        QVERIFY(f.canvasShowsModel());
        QCOMPARE(Form1->ADOConnection1.dataSource(), file);
    }

    // With no file open, "Save" asks for one; a cancel changes nothing.
    void saveBeforeAnyLoadAsksForAFile()
    {
        Form1->Button1->click();
        int asked = 0;
        // Replaces the usual seam to count the questions; the empty answer is a cancel.
        platform::seams().saveFile = [&](QWidget *, const QString &, const QString &) {
            ++asked;
            return QString();
        };
        Form1->Button9->click();
        QCOMPARE(asked, 1);
        QCOMPARE(f.messages, QStringList{});
        QVERIFY(!Form1->ADOConnection1.Connected());
        // A cancelled save must not mark the work as saved.
        QVERIFY(Form1->isWindowModified());
    }

    void aRefusedSaveNamesTheElementAndKeepsTheFile()
    {
        const QString file = savedFile(QStringLiteral("P O | 1>0"));
        load(file);
        const QStringList rows = RowsOf(file, QStringLiteral("Objects"));
        f.make(Process, 400, 300);
        f.menuChoices = {QStringLiteral("N1")};
        // The middle of the process made at (400, 300): 400 + 75 and 300 + 40.
        f.rightClick(475, 340);
        // A name of 256 characters is too long to be stored, and the save is refused because of
        // it.
        Form3->Edit1->setText(QStringLiteral("x").repeated(256));
        Form3->Button1->click();
        Form1->Button9->click();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(QLatin1String("the process \"xxx")), qPrintable(f.messages[0]));
        // The loaded file already holds process 1п, so the new one would become 2п.
        QVERIFY2(f.messages[0].contains(QStringLiteral("stored as 2п")), qPrintable(f.messages[0]));
        // The refusal covers the whole save: the valid elements are not written either.
        QCOMPARE(RowsOf(file, QStringLiteral("Objects")), rows);
    }

    // Load, save, load into a fresh main window, save again: the same rows
    // and the same canvas.
    void roundTripThroughTheWindows()
    {
        // The text covers nested levels, arches and a table whose Boss column refers to ID of the
        // same table, so all three tables compared below are involved.
        const QString file =
            savedFile(QStringLiteral("P(O S2 P(O) | 0>1) O S3 P O[Staff:ID:Boss>Staff.ID] | 1>0 1>2 4>3"),
                      {QStringLiteral("create table Staff(ID int, Boss int)")});
        load(file);
        const QImage first = f.snapshot();
        Form1->Button9->click();
        QStringList rows;
        for (const char *t : {"Objects", "Arches", "Relations"})
            rows << RowsOf(file, QLatin1String(t));

        // A new window keeps nothing from the first, so what it shows and saves can only come from
        // the file.
        f.tearDown();
        init();
        load(file);
        QCOMPARE(f.snapshot(), first);
        Form1->Button9->click();
        QStringList again;
        for (const char *t : {"Objects", "Arches", "Relations"})
            again << RowsOf(file, QLatin1String(t));
        QCOMPARE(again, rows);
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
    }

    void aSaveDoesNotWriteOverAnotherEditors()
    {
        const QString file = savedFile(QStringLiteral("P O | 1>0"));
        load(file);
        f.drag(QPoint(200, 200), QPoint(260, 230)); // shifts the level
        // Another editor loads the same file and saves before this one.
        SaveModel(file, *ModelFromText(QStringLiteral("O O")));
        const QStringList theirs = RowsOf(file, QStringLiteral("Objects"));

        Form1->Button9->click();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(QStringLiteral("after you loaded it; your save was not written")),
                 qPrintable(f.messages[0]));
        // The other editor's rows must survive the refused save unchanged.
        QCOMPARE(RowsOf(file, QStringLiteral("Objects")), theirs);
        QVERIFY(Form1->isWindowModified()); // still not saved

        // Their model, loaded, saves as usual.
        f.messages.clear();
        // Loading again takes over their model and drops the shift made here, after which the
        // window may save once more.
        load(file);
        Form1->Button2->click();
        Form1->Button9->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        // Their two objects and the one just added by Button2.
        QCOMPARE(RowsOf(file, QStringLiteral("Objects")).size(), 3);
        QCOMPARE(RowsOf(file, QStringLiteral("ModelRevision")).size(), 1);
        // The single row is updated rather than added to. Its leading 3 fits the three saves that
        // were written: the original file, the other editor's and this one; the refused save does
        // not count.
        QVERIFY(RowsOf(file, QStringLiteral("ModelRevision"))[0].startsWith(QStringLiteral("3|")));
    }

};

QTEST_MAIN(TestLoadSave)
#include "tst_loadsave.moc"
