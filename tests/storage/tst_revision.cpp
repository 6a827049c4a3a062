/*
 * Checks how the revision number stored in a model file guards a save. OpenModel hands out the
 * number it found, and SaveThrough gets it back as the one the editor loaded. If the file holds
 * another by then, the save is refused and the file stays as it was; otherwise the number goes up
 * by one. The editors are connections open side by side in one process, so each test depends on
 * who opens and who saves first.
 */
#include "modeltext.h"
#include "storagefixture.h"

#include "database/database.h"
#include "storage/modelfile.h"
#include "storage/writer.h"

#include <QTemporaryDir>
#include <QtTest>

// Every save moves the stored revision on, and refuses to write over a
// model someone else saved after it was loaded.
class TestRevision : public QObject
{
    Q_OBJECT
private slots:
    void aSaveNeverWritesOverAnotherEditors_data()
    {
        QTest::addColumn<bool>("writeAheadLog");
        QTest::newRow("rollback journal") << false;
        QTest::newRow("write-ahead log") << true;
    }

    void aSaveNeverWritesOverAnotherEditors()
    {
        QFETCH(bool, writeAheadLog);
        // The bool becomes 0 or 1, so each row has a file of its own in the shared folder.
        const QString path = m_dir.filePath(QStringLiteral("shared-%1.db").arg(writeAheadLog));
        NewModelFile(path);
        SaveModel(path, *ModelFromText(QStringLiteral("P O | 1>0")));
        // The journal mode is stored in the file, so both editors get it. It is set before they
        // open, so neither has the mode change under it.
        if (writeAheadLog)
            ExecOn(path, {QStringLiteral("PRAGMA journal_mode=WAL")});

        // Two editors load the same model; the first saves.
        OpenedModel first = OpenModel(path);
        OpenedModel second = OpenModel(path);
        QCOMPARE(first.revision.Number, 1);
        QCOMPARE(second.revision.Number, 1);
        // The last argument is the revision this editor loaded. The file still holds 1, so the
        // save goes through and makes it 2.
        const StoredRevision saved = SaveThrough(first, *ModelFromText(QStringLiteral("P P O | 2>1")), 1);
        QCOMPARE(saved.Number, 2);
        QCOMPARE(saved.SavedBy, SaverName());
        const QStringList firstRows = ModelRowsOf(path);

        // The second is told, and nothing of the file changes.
        const QString refusal = ErrorOf([&] { SaveThrough(second, *ModelFromText(QStringLiteral("O")), 1); });
        QVERIFY2(refusal.startsWith(QStringLiteral("The model was saved by %1 at ").arg(SaverName())),
                 qPrintable(refusal));
        // Between the checked start and this end stands the time of the save, which is left open
        // here.
        QVERIFY2(refusal.endsWith(QStringLiteral(" after you loaded it; your save was not written. Use Save As to "
                                                 "keep your version, or Load to see theirs.")),
                 qPrintable(refusal));
        QCOMPARE(ModelRowsOf(path), firstRows);
        // The revision row is untouched as well: still 2, with the time and name that the first
        // save returned.
        QCOMPARE(RowsOf(path, QStringLiteral("ModelRevision")),
                 QStringList{QStringLiteral("2|%1|%2").arg(saved.SavedAt, saved.SavedBy)});

        // Loaded again, it saves on top of the first one's.
        OpenedModel again = OpenModel(path);
        QCOMPARE(again.revision.Number, 2);
        QCOMPARE(SaveThrough(again, *ModelFromText(QStringLiteral("O")), 2).Number, 3);
        QCOMPARE(RowsOf(path, QStringLiteral("Objects")).size(), 1);
    }

    void filesFromBeforeRevisions_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<qint64>("loaded");
        // A missing table and an empty one both read as 0, so the first save into such a file
        // gives 1.
        QTest::newRow("no table") << QStringList{} << qint64(0);
        QTest::newRow("a table without a row")
            << QStringList{"create table ModelRevision(Revision integer, SavedAt varchar(32), SavedBy varchar(255))"}
            << qint64(0);
        QTest::newRow("a row")
            << QStringList{"create table ModelRevision(Revision integer, SavedAt varchar(32), SavedBy varchar(255))",
                           "insert into ModelRevision values (41, '2026-01-02T03:04:05Z', 'ann@desk')"}
            << qint64(41);
    }

    void filesFromBeforeRevisions()
    {
        QFETCH(QStringList, statements);
        QFETCH(qint64, loaded);
        const QString path = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentDataTag()));
        // Makes the model's tables without ModelRevision; otherwise the create statement in two of
        // the rows would clash with it.
        CreateModelDatabase(path);
        if (!statements.isEmpty())
            ExecOn(path, statements);
        OpenedModel opened = OpenModel(path);
        QCOMPARE(opened.revision.Number, loaded);
        SaveThrough(opened, *ModelFromText(QStringLiteral("P O | 1>0")), loaded);

        // One row, moved on by one; the model's own tables as they always were.
        const QStringList revision = RowsOf(path, QStringLiteral("ModelRevision"));
        // Also where a row was there before: 41 is replaced by 42, not joined by it.
        QCOMPARE(revision.size(), 1);
        QCOMPARE(revision[0].section(QLatin1Char('|'), 0, 0), QString::number(loaded + 1));
        QCOMPARE(RowsOf(path, QStringLiteral("Objects")).size(), 2);
        QCOMPARE(ColumnsOf(path, QStringLiteral("Objects")).size(), 9);
        QCOMPARE(OpenModel(path).revision.Number, loaded + 1);
    }

    void aTableThatVanishedIsAnotherEditorsSave()
    {
        // Written over by a program that does not keep revisions.
        const QString path = m_dir.filePath(QStringLiteral("vanished.db"));
        NewModelFile(path);
        SaveModel(path, *ModelFromText(QStringLiteral("P")));
        OpenedModel opened = OpenModel(path);
        // With the table gone, the file no longer shows the 1 that was loaded, and there is no
        // name or time left to put into the message.
        ExecOn(path, {QStringLiteral("drop table ModelRevision")});
        const QString refusal = ErrorOf([&] { SaveThrough(opened, *ModelFromText(QStringLiteral("O")), 1); });
        QVERIFY2(refusal.startsWith(QStringLiteral("The model was saved by another editor at an unknown time after "
                                                   "you loaded it")),
                 qPrintable(refusal));
        QCOMPARE(RowsOf(path, QStringLiteral("Objects")).size(), 1);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestRevision)
#include "tst_revision.moc"
