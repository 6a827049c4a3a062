/*
 * Drives the main window's file commands and checks what they leave on screen and on disk. A
 * typical test writes model files into m_dir, opens one with load(), draws on it through the
 * fixture f, triggers a command on Form1 and then compares rows, title, marker and dialogs.
 * Answers to dialogs go into f before the command, because the dialogs come up inside the call;
 * f.questions and f.messages then hold what was said. Expected rows come from savedRows(), which
 * must be taken while the model in question is still on screen, as loading or starting anew
 * replaces it.
 */
#include "modelfilesuite.h"

#include "../common/showntitle.h"
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "app/forms.h"
#include "app/recentmodels.h"
#include "core/shownpath.h"
#include "database/database.h"
#include "edit/Unit3.h"
#include "edit/Unit4.h"
#include "recovery/recoveryfolder.h"
#include "recovery/recoveryorigin.h"
#include "storage/modelfilewrite.h"
#include "storage/revision.h"
#include "widgets/seams.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

namespace {

// Travels through the test data as an int, since a QTest column needs a type known to Qt's
// meta-type system; aQuestionBeforeChangesGo() casts it back for its switch.
enum Action { Close, Load, New, Recent };

} // namespace

// The file commands around the model through the main window: the question
// before unsaved changes go, Save As, New, recent models and the keys.
class TestModelFiles : public QObject, protected ModelFileSuite
{
    Q_OBJECT
private slots:
    void init()
    {
        // A failure in init() makes Qt Test skip the test function it was run for, so no test goes
        // on without a folder to write in.
        QVERIFY(m_dir.isValid());
        RecentModels recent;
        // The list outlives any one RecentModels object: tests read through a new one what the
        // window has put there. Entries left by an earlier test would upset the checks on its
        // order and length.
        for (const QString &file : recent.files())
            recent.remove(file);
        setUpFiles();
    }

    // Qt Test runs this after every data row, also when a check failed or the test returned early,
    // so the tests can leave windows and connections as they are.
    void cleanup() { f.tearDown(); }

    void aQuestionBeforeChangesGo_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("goesOn");
        const std::pair<const char *, Action> actions[] = {{"close", Close}, {"load", Load}, {"new", New}, {"recent", Recent}};
        for (const auto &[name, action] : actions) {
            using A = platform::SaveAnswer;
            // The answer is Cancel although the command is to go on: were the question asked for
            // an unmodified model, Cancel would stop the command and the row would fail.
            QTest::addRow("%s, unmodified", name) << int(action) << false << int(A::Cancel) << true;
            QTest::addRow("%s, save", name) << int(action) << true << int(A::Save) << true;
            QTest::addRow("%s, discard", name) << int(action) << true << int(A::Discard) << true;
            QTest::addRow("%s, cancel", name) << int(action) << true << int(A::Cancel) << false;
        }
    }
    void aQuestionBeforeChangesGo()
    {
        QFETCH(int, action);
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, goesOn);
        // Both files are written before anything is loaded. Load and Recent go to the second one;
        // Close and New have no use for it.
        const QString file = savedFile(QStringLiteral("P O | 1>0"));
        const QString other = savedFile(QStringLiteral("S2 S3"));
        load(file);
        Form1->show();
        if (modified) {
            f.make(Process, 500, 300);
            QVERIFY(Form1->isWindowModified());
        }
        // Three snapshots before the command: the model on screen, the rows in the file, and the
        // rows a save would write. With a process added, the last two differ, which is how the end
        // of the test tells a save from none.
        const QString model = DescribeModel(*Form1->RootLevel);
        const QStringList rows = ModelRowsOf(file);
        const QStringList onScreen = savedRows();
        f.saveAnswer = platform::SaveAnswer(answer);

        switch (Action(action)) {
        case Close:
            Form1->close();
            // A cancelled close leaves the window visible, so visibility is the opposite of going
            // on.
            QCOMPARE(Form1->isVisible(), !goesOn);
            break;
        case Load:
            load(other);
            QCOMPARE(Form1->ADOConnection1.dataSource(), goesOn ? other : file);
            break;
        case New:
            Form1->NewModel->trigger();
            // New leaves no file open, so here the connection itself is checked and not which file
            // it points to.
            QCOMPARE(Form1->ADOConnection1.Connected(), !goesOn);
            break;
        case Recent:
            Form1->RecentModelClick(other);
            QCOMPARE(Form1->ADOConnection1.dataSource(), goesOn ? other : file);
            break;
        }
        const QString question = QStringLiteral("Сохранить изменения в %1?").arg(QFileInfo(file).fileName());
        // Comparing whole lists checks the number of questions as well as the wording: exactly one
        // for a modified model, none otherwise. It names the file without its folder.
        QCOMPARE(f.questions, modified ? QStringList{question} : QStringList{});
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        if (!goesOn) {
            // After Cancel the drawn process must still be there and still count as unsaved,
            // whichever command was stopped.
            QCOMPARE(DescribeModel(*Form1->RootLevel), model);
            QVERIFY(Form1->isWindowModified());
        }
        // Saved only when the user said so.
        if (modified && platform::SaveAnswer(answer) == platform::SaveAnswer::Save)
            QCOMPARE(ModelRowsOf(file), onScreen);
        else
            QCOMPARE(ModelRowsOf(file), rows);
    }

    // A save that fails or is cancelled keeps the window, the model and the
    // marker.
    void aSaveThatDoesNotHappenKeepsTheWindow_data()
    {
        QTest::addColumn<bool>("fileOpen");
        QTest::newRow("refused: another editor saved") << true;
        QTest::newRow("no file, the dialog cancelled") << false;
    }
    void aSaveThatDoesNotHappenKeepsTheWindow()
    {
        QFETCH(bool, fileOpen);
        const QString file = savedFile(QStringLiteral("P O | 1>0"));
        if (fileOpen)
            load(file);
        Form1->show();
        f.make(Object, 500, 300);
        // When the file is open, this save comes after the load, so the window's own save is
        // refused. In the other row the window has no file, and this one plays no part.
        SaveModel(file, *ModelFromText(QStringLiteral("O O"))); // theirs
        const QString model = DescribeModel(*Form1->RootLevel);
        // f.saveChoices is left unset, so in the row without a file the dialog that Save brings up
        // gives no path and the save ends there.
        f.saveAnswer = platform::SaveAnswer::Save;

        Form1->close();
        QVERIFY(Form1->isVisible());
        QCOMPARE(f.questions.size(), 1);
        QCOMPARE(f.questions[0], fileOpen ? QStringLiteral("Сохранить изменения в %1?").arg(QFileInfo(file).fileName())
                                          : QStringLiteral("Сохранить модель?"));
        // A refused save is explained in one message; a dialog the user cancelled needs none.
        QCOMPARE(f.messages.size(), fileOpen ? 1 : 0);
        QCOMPARE(DescribeModel(*Form1->RootLevel), model);
        QVERIFY(Form1->isWindowModified());
    }

    // Save As copies the open file whole, then writes the model into the
    // copy, which becomes the open file.
    void saveAsKeepsEveryTableOfTheFile()
    {
        // The model refers to Staff but not to Notes. Notes can reach the copy only if the file is
        // copied whole, not if just the model and its tables are written.
        const QString file = savedFile(QStringLiteral("O[Staff:ID:Name] P | 1>0"),
            {QStringLiteral("create table Staff(ID int, Name varchar(20))"),
                QStringLiteral("insert into Staff values (1, 'Ann')"), QStringLiteral("insert into Staff values (2, 'Bo')"),
                QStringLiteral("create table Notes(Text varchar(20))"), QStringLiteral("insert into Notes values ('kept')")});
        load(file);
        f.make(Process, 500, 300);
        const QStringList model = savedRows();
        // Read before Save As and without the process just drawn. The original must still equal
        // this at the end, after the later save too.
        const QStringList before = ModelRowsOf(file);
        const QString copy = m_dir.filePath(QStringLiteral("copy"));
        f.saveChoices = {copy};

        Form1->SaveModelAs->trigger();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        // The name chosen has no suffix, and the file expected is the one with ".db" added: "copy"
        // becomes "copy.db".
        const QString written = copy + QStringLiteral(".db");
        QCOMPARE(Form1->ADOConnection1.dataSource(), written);
        QVERIFY(!Form1->isWindowModified());
        QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А0 — copy.db"));
        // RowsOf gives one string per row with the columns joined by "|", so the row (1, 'Ann')
        // reads "1|Ann".
        QCOMPARE(RowsOf(written, QStringLiteral("Staff")), (QStringList{"1|Ann", "2|Bo"}));
        QCOMPARE(RowsOf(written, QStringLiteral("Notes")), QStringList{"kept"});
        QCOMPARE(ModelRowsOf(written), model);
        // Exactly one: the element's link to Staff must be neither lost nor doubled when the model
        // is written over the copied one.
        QCOMPARE(LoadedText(written).count(QStringLiteral("table 'Staff' ID Name")), 1);
        QCOMPARE(ModelRowsOf(file), before);
        QCOMPARE(RecentModels().files().value(0), written);

        // A save goes into the new file from now on.
        f.make(Object, 700, 300);
        Form1->Button9->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(ModelRowsOf(written), savedRows());
        QCOMPARE(ModelRowsOf(file), before);
    }

    void saveAsWithNoFileOpen_data()
    {
        QTest::addColumn<bool>("replacing");
        QTest::newRow("a new file") << false;
        QTest::newRow("replacing a file") << true;
    }
    void saveAsWithNoFileOpen()
    {
        QFETCH(bool, replacing);
        // A bool is formatted as a number here, giving drawn-0.db and drawn-1.db, so the two rows
        // never share a target.
        const QString target = m_dir.filePath(QStringLiteral("drawn-%1.db").arg(replacing));
        // The old file holds three elements of another kind. The rows compared below are those of
        // the two drawn ones alone, so anything left of the old model fails the test.
        if (replacing)
            savedFile(QStringLiteral("S2 S2 S2"), {}, target);
        f.make(Process, 100, 100);
        f.make(Object, 300, 100);
        const QStringList model = savedRows();
        f.saveChoices = {target};
        // "Save" with no file open asks as Save As does.
        Form1->Button9->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(ModelRowsOf(target), model);
        QCOMPARE(Form1->ADOConnection1.dataSource(), target);
        QVERIFY(!Form1->isWindowModified());
    }

    // A file that cannot be written changes nothing: the old file stays open.
    void saveAsThatCannotWriteChangesNothing()
    {
        const QString file = savedFile(QStringLiteral("P O | 1>0"));
        load(file);
        f.make(Process, 500, 300);
        // Hidden files are listed too, so a temporary file left behind by the failed write would
        // show up in the comparison at the end.
        const QStringList filesBefore = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        f.saveChoices = {m_dir.filePath(QStringLiteral("no such folder/copy.db"))};
        Form1->SaveModelAs->trigger();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].startsWith(QStringLiteral("Cannot write into ")), qPrintable(f.messages[0]));
        QCOMPARE(Form1->ADOConnection1.dataSource(), file);
        QVERIFY(Form1->ADOConnection1.Connected());
        QVERIFY(Form1->isWindowModified());
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
    }

    // A save that cannot be written names the file and what to do; one into
    // a file that another took the place of since it was loaded is refused
    // as one after another editor's save is. Nothing is written.
    void aSaveThatCannotBeWrittenSaysWhy_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("said");
        // The text expected stops at "at " because the time that follows differs from run to run.
        // The saver is SaverName() itself, as the replacing file is written by this same process.
        QTest::newRow("replaced by another editor's Save As")
            << "saved as" << QStringLiteral("was replaced after you loaded it: the model in it now was saved by %1 at ")
                                 .arg(SaverName());
        QTest::newRow("replaced by a file of no revision") << "renamed" << "was replaced by another program after you loaded it";
        QTest::newRow("deleted") << "deleted" << "was moved or deleted after you loaded it";
        QTest::newRow("read-only") << "read-only" << "the file or its folder is read-only";
    }
    void aSaveThatCannotBeWrittenSaysWhy()
    {
        QFETCH(QString, how);
        QFETCH(QString, said);
        const QString file = savedFile(QStringLiteral("P O | 1>0"));
        load(file);
        f.make(Process, 500, 300);
        // Each branch alters the file after the load and the edit, so the window still holds what
        // it knew of the old one when it tries to save.
        if (how == QLatin1String("saved as")) {
            WriteModelFile(file, CollectModelRows(*ModelFromText(QStringLiteral("S2 S3"))));
        } else if (how == QLatin1String("renamed")) {
            const QString other = savedFile(QStringLiteral("O O O"));
            // Without its ModelRevision table the file cannot tell who saved it or when, hence the
            // message about another program in place of one naming the saver.
            ExecOn(other, {QStringLiteral("drop table ModelRevision")});
            // QFile::rename does not overwrite an existing file, so the loaded one has to go
            // first.
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::rename(other, file));
        } else if (how == QLatin1String("deleted")) {
            QVERIFY(QFile::remove(file));
        } else {
            platform::Query query(Form1->ADOConnection1);
            query.SQL = QStringList{QStringLiteral("pragma query_only = 1")};
            query.ExecSQL();
        }
        // Taken after the file was replaced or removed: what must survive the refused save is the
        // content there now, not the model that was loaded.
        const QStringList there = QFile::exists(file) ? ModelRowsOf(file) : QStringList{};

        Form1->Button9->click();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(platform::ShownPath(file)) && f.messages[0].contains(said),
            qPrintable(f.messages[0]));
        QVERIFY(Form1->isWindowModified());
        // A save must not bring a deleted file back by creating a new one at its path.
        if (how == QLatin1String("deleted"))
            QVERIFY(!QFile::exists(file));
        else
            QCOMPARE(ModelRowsOf(file), there);
    }

    // A path of thousands of characters is shown shortened in the middle,
    // so that no message is taller than the screen.
    void aLongPathIsShownShort_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::newRow("Save As") << true;
        QTest::newRow("Load") << false;
    }
    void aLongPathIsShownShort()
    {
        QFETCH(bool, saving);
        QString path = m_dir.path();
        // Each step adds 201 characters. From a folder path of 30 characters, 44 steps give 8874
        // and the 45th gives 9075, which ends the loop. Only the string is built; no such folders
        // are made.
        while (path.size() < 9000)
            path += QLatin1Char('/') + QString(200, QLatin1Char('d'));
        path += QStringLiteral("/model.db");
        if (saving) {
            f.make(Process, 500, 300);
            f.saveChoices = {path};
            Form1->SaveModelAs->trigger();
        } else {
            load(path);
        }
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].size() < 600, qPrintable(f.messages[0].left(600)));
        // The ellipsis is checked as well as the length, since a message that left the path out
        // altogether would also be short.
        QVERIFY2(f.messages[0].contains(QChar(0x2026)), qPrintable(f.messages[0]));
    }

    void newStartsAsAtStart()
    {
        const QString file = savedFile(QStringLiteral("P(O) O[Staff:ID] | 1>0"), {QStringLiteral("create table Staff(ID int)")});
        load(file);
        // The text names the process first, but a load groups the elements of a level by kind,
        // which puts it in slot 1. The next line makes sure of that before it is clicked.
        const body &process = *Form1->RootLevel->ElementSlots[1].Element;
        QCOMPARE(process.Kind, Process);
        f.menuChoices = {QStringLiteral("Decompose")};
        f.rightClick(centreOf(process).x(), centreOf(process).y());
        // Makes sure the window has left the top level; otherwise the check after New that it is
        // back there would prove nothing.
        QVERIFY(Form1->CurrentLevel != Form1->RootLevel.get());
        Form1->NewModel->trigger();
        QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А0"));
        QCOMPARE(Form1->CurrentLevel, Form1->RootLevel.get());
        // Compared with a level made afresh, so the test need not know what an empty model is
        // described as.
        QCOMPARE(DescribeModel(*Form1->RootLevel), DescribeModel(*NewLevel(nullptr, QString())));
        QCOMPARE(Form1->TableCount, 0);
        QVERIFY(!Form1->ADOConnection1.Connected());
        QVERIFY(!Form1->UndoChange->isEnabled());
        QVERIFY(!Form1->isWindowModified());
        QVERIFY(f.canvasShowsModel());
    }

    void recentModels()
    {
        QStringList files;
        for (int i = 0; i < 10; ++i)
            files << savedFile(QStringLiteral("P"));
        for (const QString &file : files)
            load(file);
        // Newest first, eight at most, full paths in the tooltips, as the
        // menu of an empty spot shows them.
        f.rightClick(900, 900);
        // Read only after the right click. Item k is files[9 - k]: item 0 is files[9], item 7 is
        // files[2], and the two oldest, files[0] and files[1], have dropped out.
        const QList<QAction *> items = Form1->RecentMenu->actions();
        QCOMPARE(items.size(), RecentModels::Kept);
        QCOMPARE(items[0]->text(), QFileInfo(files[9]).fileName());
        QCOMPARE(items[0]->toolTip(), files[9]);
        QCOMPARE(items[7]->text(), QFileInfo(files[2]).fileName());

        // Chosen, one loads as "Load" does and moves to the top.
        items[3]->trigger();
        QCOMPARE(Form1->ADOConnection1.dataSource(), files[6]);
        QCOMPARE(RecentModels().files().value(0), files[6]);

        // One that is gone is said so and leaves the list.
        QFile::remove(files[5]);
        // The menu is opened again to take in the new order, now files 6, 9, 8, 7, 5, 4, 3, 2.
        // Index 4 is therefore files[5], the one just removed.
        f.rightClick(900, 900);
        Form1->RecentMenu->actions()[4]->trigger();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(QStringLiteral("no longer exists")), qPrintable(f.messages[0]));
        QCOMPARE(Form1->ADOConnection1.dataSource(), files[6]);
        QVERIFY(!RecentModels().files().contains(files[5]));
    }

    void keys_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("expected");
        // Built from Qt's standard keys, so the platform's own binding is pressed; the row names
        // give the usual ones.
        QTest::newRow("Ctrl+O loads") << QKeySequence(QKeySequence::Open) << "loaded";
        QTest::newRow("Ctrl+S saves") << QKeySequence(QKeySequence::Save) << "saved";
        QTest::newRow("Delete deletes the pick") << QKeySequence(Qt::Key_Delete) << "deleted";
        QTest::newRow("F2 names the pick") << QKeySequence(Qt::Key_F2) << "naming";
        QTest::newRow("Ctrl+N starts anew") << QKeySequence(QKeySequence::New) << "new";
    }
    void keys()
    {
        QFETCH(QKeySequence, key);
        QFETCH(QString, expected);
        const QString file = savedFile(QStringLiteral("P O | 1>0"));
        const QString other = savedFile(QStringLiteral("S2"));
        load(file);
        Form1->show();
        QApplication::setActiveWindow(Form1);
        // Keyboard shortcuts work only in an active window, so the key must not be sent before the
        // window system has made this one active.
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        body &picked = f.make(Process, 500, 300);
        // The slot is kept, not the element, because after Delete it is the slot's Used flag that
        // tells the element is gone.
        const ElementSlot *slot = Form1->SelectedSlot;
        QVERIFY(picked.Selected);
        // The file that Ctrl+O is to load; the other keys do not need it.
        m_choices = {other};

        QTest::keySequence(Form1, key);
        if (expected == QLatin1String("loaded"))
            QCOMPARE(Form1->ADOConnection1.dataSource(), other);
        else if (expected == QLatin1String("saved"))
            QCOMPARE(ModelRowsOf(file), savedRows());
        else if (expected == QLatin1String("deleted"))
            QVERIFY(!slot->Used);
        else if (expected == QLatin1String("naming"))
            QVERIFY(Form3->isVisible());
        else
            QVERIFY(!Form1->ADOConnection1.Connected());
    }

    // A new element is shown picked: the keys act on it.
    void keysActOnANewElement()
    {
        f.make(Process, 100, 100);
        Form1->Button2->click();
        // The process drawn first has slot 0, so the new element lands in slot 1. That process was
        // the pick until then, and its slot still being used at the end shows that Delete followed
        // the pick to the new element.
        ElementSlot &made = Form1->RootLevel->ElementSlots[1];
        QVERIFY(made.Used && made.Element->Selected);
        Form1->RenameKey->trigger();
        QVERIFY(Form4->isVisible());
        Form1->DeleteKey->trigger();
        QVERIFY(!made.Used);
        QVERIFY(Form1->RootLevel->ElementSlots[0].Used);
    }

    // The keys act on the pick shown, never on one left on another level.
    void keysLeaveAPickOnAnotherLevel()
    {
        body &process = f.make(Process, 100, 100);
        f.menuChoices = {QStringLiteral("Decompose")};
        // Decompose moves the window to the level inside the process, while the process was picked
        // on the level above. Neither key may reach it from here.
        f.rightClick(centreOf(process).x(), centreOf(process).y());
        Form1->DeleteKey->trigger();
        Form1->RenameKey->trigger();
        QVERIFY(Form1->RootLevel->ElementSlots[0].Used);
        QVERIFY(!Form3->isVisible());
    }

    // A copy kept by an editor that is gone becomes the model, unsaved, on
    // its file again when that is still there.
    void aKeptCopyIsOfferedBack_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::addColumn<bool>("fileStays");
        QTest::newRow("restored on its file") << true << true;
        QTest::newRow("restored, its file gone") << true << false;
        QTest::newRow("discarded") << false << true;
    }
    void aKeptCopyIsOfferedBack()
    {
        QFETCH(bool, restore);
        QFETCH(bool, fileStays);
        const QString file = savedFile(QStringLiteral("P O | 1>0"));
        const QString copy = QDir(RecoveryFolder()).filePath(QStringLiteral("999999-1-1.db"));
        QVERIFY(QDir().mkpath(RecoveryFolder()));
        auto kept = ModelFromText(QStringLiteral("P(O) O S2 | 1>0"));
        // The rows the kept model saves as once loaded: a load groups the
        // elements of a level by kind.
        const QStringList keptRows = [&] {
            // Saved, loaded and saved again, because the first save keeps the order of the text
            // and only the second has the order a load gives. Each file gets a new number from
            // m_count.
            const QString path = m_dir.filePath(QStringLiteral("kept-%1.db").arg(++m_count));
            SaveModel(NewModelFile(path), *kept);
            const QString again = m_dir.filePath(QStringLiteral("kept-%1.db").arg(++m_count));
            SaveModel(NewModelFile(again), *OpenModel(path).model.RootLevel);
            return ModelRowsOf(again);
        }();
        ModelFileSeed seed;
        // Called while WriteModelFile writes the copy, so the note of which file the model came
        // from goes into the same database as the model.
        seed.alsoWrite = [&](platform::Connection &, platform::Query &query) {
            WriteRecoveryOrigin(query, {file, 1, QDateTime::currentDateTimeUtc()});
        };
        WriteModelFile(copy, CollectModelRows(*kept), seed);
        // Removed only after the copy was written, so the copy still names a path where nothing is
        // left.
        if (!fileStays)
            QVERIFY(QFile::remove(file));
        f.restoreAnswer = restore;

        Form1->offerRecovery();
        QCOMPARE(f.questions.size(), 1);
        QVERIFY2(f.questions[0].startsWith(QStringLiteral("Восстановить несохранённую модель от ")),
                 qPrintable(f.questions[0]));
        // Discarding deletes the copy, so it cannot be offered again, and leaves the window as it
        // was at the start.
        if (!restore) {
            QVERIFY(!QFile::exists(copy));
            QVERIFY(!Form1->isWindowModified());
            QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А0"));
            return;
        }
        QCOMPARE(savedRows(), keptRows);
        QVERIFY(Form1->isWindowModified());
        QVERIFY(!Form1->UndoChange->isEnabled());
        QVERIFY(f.canvasShowsModel());
        // The window goes on with the same copy and does not start another. It stays on disk until
        // the model is saved, as it is still the only place the restored work is kept.
        QCOMPARE(Form1->recovery().copyPath(), copy);
        if (fileStays) {
            QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
            QCOMPARE(Form1->ADOConnection1.dataSource(), file);
            QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А0 — %1*").arg(QFileInfo(file).fileName()));
            // Saved, it goes into its file as a load of it would.
            Form1->Button9->click();
            QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
            QCOMPARE(ModelRowsOf(file), keptRows);
            // The copy may still be in the hands of recovery work when the click returns, so its
            // removal is checked only once that work is done.
            Form1->recovery().waitUntilIdle();
            QVERIFY(!QFile::exists(copy));
        } else {
            // With the file gone the model is restored all the same, but belongs to no file: one
            // message says so, and the title has the unsaved marker without a file name.
            QCOMPARE(f.messages.size(), 1);
            QVERIFY2(f.messages[0].contains(QStringLiteral("no longer exists")), qPrintable(f.messages[0]));
            QVERIFY(!Form1->ADOConnection1.Connected());
            QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А0*"));
        }
    }

private:
    // The rows a save of the model on screen writes, through a file of its own.
    QStringList savedRows()
    {
        // A new name for each call, so an earlier call's file is never reused. The save does not
        // go through the window, whose open file and unsaved marker stay as they were.
        const QString path = m_dir.filePath(QStringLiteral("rows-%1.db").arg(++m_count));
        NewModelFile(path);
        SaveModel(path, *Form1->RootLevel);
        return ModelRowsOf(path);
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestModelFiles)
#include "tst_modelfiles.moc"
