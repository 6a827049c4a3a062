#include "modelfilesuite.h"

#include "../edit/editfixture.h"
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "app/forms.h"
#include "app/savenotice.h"
#include "storage/modelfilewrite.h"
#include "storage/modelrows.h"
#include "storage/revision.h"
#include "widgets/seams.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Word of another's save reaches the editor within 2 seconds; the margin is
// for a loaded test machine.
constexpr int toldWithinMs = 2000 + 1000;

// The notice as the user reads it.
bool noticeShown()
{
    return Form1->Notice->isVisible();
}

QString noticeText()
{
    return Form1->Notice->Said->text();
}

} // namespace

// The notice of another editor's save of the open model file: who and when,
// shown without taking the focus; never for the editor's own saves; "Открыть
// их версию" asks before unsaved changes go, as "Load" does.
class TestSaveNotice : public QObject, protected ModelFileSuite
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        setUpFiles();
        m_file = savedFile(QStringLiteral("P O | 1>0"));
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }

    void cleanup() { f.tearDown(); }

    // A save into the file, and a Save As from another file renamed over
    // it, whose revision is lower than the one loaded here.
    void anotherEditorsSaveIsTold_data()
    {
        QTest::addColumn<bool>("renamedOver");
        QTest::newRow("saved into the file") << false;
        QTest::newRow("another file saved as it") << true;
    }
    void anotherEditorsSaveIsTold()
    {
        QFETCH(bool, renamedOver);
        SaveModel(m_file, *ModelFromText(QStringLiteral("P O O | 1>0")));
        SaveModel(m_file, *ModelFromText(QStringLiteral("P O | 1>0")));
        loadQuietly(m_file);
        QCOMPARE(Form1->LoadedRevision, 3);
        f.make(Process, 500, 300);
        QWidget *focused = Form1->focusWidget();
        QVERIFY(!noticeShown());

        if (renamedOver) {
            const QString theirs = SavedModelFile(m_dir.filePath(QStringLiteral("theirs.db")), QStringLiteral("S2"));
            ModelFileSeed seed;
            seed.copyOf = theirs;
            QVERIFY(WriteModelFile(m_file, CollectModelRows(*ModelFromText(QStringLiteral("S2"))), seed).Number < 3);
        } else {
            SaveModel(m_file, *ModelFromText(QStringLiteral("S2")));
        }
        const std::optional<StoredRevision> saved = RevisionAt(m_file);
        QVERIFY(saved);
        QTRY_VERIFY_WITH_TIMEOUT(noticeShown(), toldWithinMs);
        QVERIFY2(noticeText().contains(saved->SavedBy), qPrintable(noticeText()));
        const QString when = QDateTime::fromString(saved->SavedAt, Qt::ISODate).toLocalTime().toString(
            QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(noticeText().contains(when), qPrintable(noticeText()));
        // Work goes on where it was. (The offscreen platform activates any
        // window it shows; a window manager's part shows on a real display.)
        QCOMPARE(Form1->focusWidget(), focused);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(Form1->isWindowModified());
        f.make(Object, 700, 300);
        QVERIFY(f.messages.isEmpty());
    }

    // "Save" and "Сохранить как…" of the editor itself raise nothing; the
    // file Save As made is watched from then on.
    void ownSavesAreNotTold()
    {
        loadQuietly(m_file);
        f.make(Process, 500, 300);
        Form1->Button9->click();
        f.make(Object, 700, 300);
        const QString copy = m_dir.filePath(QStringLiteral("copy%1.db").arg(m_count));
        f.saveChoices = {copy};
        f.menuChoices = {QStringLiteral("SaveModelAs")};
        f.rightClick(900, 900);
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(Form1->ADOConnection1.dataSource(), copy);
        QTest::qWait(toldWithinMs);
        QVERIFY(!noticeShown());

        // The file left behind is no longer the editor's.
        SaveModel(m_file, *ModelFromText(QStringLiteral("S3")));
        QTest::qWait(toldWithinMs);
        QVERIFY(!noticeShown());
        SaveModel(copy, *ModelFromText(QStringLiteral("S3")));
        QTRY_VERIFY_WITH_TIMEOUT(noticeShown(), toldWithinMs);
    }

    // "Открыть их версию": the question first when the model has changes
    // (none for an unmodified one); on "Отмена" nothing changes, else their
    // model is loaded from the file and the notice goes.
    void openTheirs_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("loaded");
        using A = platform::SaveAnswer;
        QTest::newRow("unmodified") << false << int(A::Cancel) << true;
        QTest::newRow("changes given up") << true << int(A::Discard) << true;
        QTest::newRow("cancelled") << true << int(A::Cancel) << false;
        // Saving first is refused as any save after theirs is.
        QTest::newRow("saved first") << true << int(A::Save) << false;
    }
    void openTheirs()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, loaded);
        loadQuietly(m_file);
        if (modified)
            f.make(Process, 500, 300);
        const QString mine = DescribeModel(*Form1->RootLevel);
        SaveModel(m_file, *ModelFromText(QStringLiteral("S2 O")));
        QTRY_VERIFY_WITH_TIMEOUT(noticeShown(), toldWithinMs);

        f.saveAnswer = platform::SaveAnswer(answer);
        Form1->Notice->OpenTheirs->click();
        QCOMPARE(f.questions.size(), modified ? 1 : 0);
        if (!loaded) {
            QCOMPARE(DescribeModel(*Form1->RootLevel), mine);
            QVERIFY(Form1->isWindowModified());
            QVERIFY(noticeShown());
            QCOMPARE(f.messages.size(), answer == int(platform::SaveAnswer::Save) ? 1 : 0);
            return;
        }
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(DescribeModel(*Form1->RootLevel), LoadedText(m_file));
        QCOMPARE(Form1->LoadedRevision, RevisionAt(m_file)->Number);
        QVERIFY(!Form1->isWindowModified());
        QVERIFY(!noticeShown());
        // Their save was the last: no word of it again.
        QTest::qWait(toldWithinMs);
        QVERIFY(!noticeShown());
    }

    // "Оставить мою" closes the notice; "Save" is refused as before, naming
    // "Load" for a file, and Save As keeps the model.
    void keepMine()
    {
        loadQuietly(m_file);
        f.make(Process, 500, 300);
        SaveModel(m_file, *ModelFromText(QStringLiteral("S2")));
        QTRY_VERIFY_WITH_TIMEOUT(noticeShown(), toldWithinMs);
        Form1->Notice->KeepMine->click();
        QVERIFY(!noticeShown());
        const QString mine = DescribeModel(*Form1->RootLevel);

        Form1->Button9->click();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(QLatin1String("your save was not written"))
                     && f.messages[0].endsWith(QLatin1String("or Load to see theirs.")),
                 qPrintable(f.messages[0]));
        const QString copy = m_dir.filePath(QStringLiteral("mine%1.db").arg(m_count));
        f.saveChoices = {copy};
        f.menuChoices = {QStringLiteral("SaveModelAs")};
        f.rightClick(900, 900);
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(LoadedText(copy), mine);
        QVERIFY(!noticeShown());
    }

private:
    // "Load" of a file that loads without a word.
    void loadQuietly(const QString &path)
    {
        load(path);
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
    }

    QString m_file;
};

QTEST_MAIN(TestSaveNotice)
#include "tst_savenotice.moc"
