#include "modeltext.h"
#include "storagefixture.h"

#include "platform/database.h"
#include "platform/error.h"
#include "storage/modelfilewrite.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A model file made the classic way: a new database, the designed tables
// made as the designer makes them, then a save.
QString savedClassically(const QString &path, list &root)
{
    NewModelFile(path);
    QStringList statements;
    std::function<void(const list &)> walk = [&](const list &level) {
        for (const ElementSlot &slot : level.ElementSlots) {
            if (!slot.Used)
                continue;
            const body &e = *slot.Element;
            if (e.TableMade == 1) {
                QStringList fields;
                for (int f = 0; f < e.FieldCount; ++f)
                    fields << platform::quoteIdentifier(e.FieldNames[f]) + QStringLiteral(" varchar(20)");
                statements << QStringLiteral("create table %1 (%2)")
                                  .arg(platform::quoteIdentifier(e.TableName), fields.join(QStringLiteral(", ")));
            }
            if (e.Decomposed == 1)
                walk(*e.Child);
        }
    };
    walk(root);
    if (!statements.isEmpty())
        ExecOn(path, statements);
    SaveModel(path, root);
    return path;
}

} // namespace

// A model file written whole or not at all, from rows taken beforehand.
class TestModelFileWrite : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    // A new model database holds exactly what a save into an empty file
    // holds, designed fields included, though it has no designed table yet.
    void aNewFileHoldsWhatASaveWrites_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("empty") << "";
        QTest::newRow("levels and arches") << "P(O P S2 | 0>1 0>2) O S3 | 1>0 2>1";
        QTest::newRow("designed tables and keys") << "O[T:ID:Name>U.ID] P(O[U:ID]) O[V:a>T.ID,U.ID] | 0>1";
    }
    void aNewFileHoldsWhatASaveWrites()
    {
        QFETCH(QString, model);
        const QString classic = m_dir.filePath(QStringLiteral("classic.db"));
        const QString written = m_dir.filePath(QStringLiteral("written.db"));
        QFile::remove(classic);
        QFile::remove(written);
        auto root = ModelFromText(model);
        savedClassically(classic, *root);

        const StoredRevision revision = WriteModelFile(written, CollectModelRows(*root));
        QCOMPARE(revision.Number, 1);
        QCOMPARE(ModelRowsOf(written), ModelRowsOf(classic));
        QCOMPARE(LoadedText(written), LoadedText(classic));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // Seeded by a copy: every table the file held, with its rows, then the
    // model in place of the one it held; the source stays as it was.
    void aCopyKeepsEveryTableAndItsRows()
    {
        const QString source = m_dir.filePath(QStringLiteral("source.db"));
        const QString copy = m_dir.filePath(QStringLiteral("copy.db"));
        auto old = ModelFromText(QStringLiteral("O[T:ID:Name] P | 1>0"));
        savedClassically(source, *old);
        ExecOn(source, {QStringLiteral("insert into T values (1, 'first')"),
                           QStringLiteral("insert into T values (2, 'second')"),
                           QStringLiteral("create table Notes (Text varchar(20))"),
                           QStringLiteral("insert into Notes values ('kept')")});
        const QByteArray before = contentOf(source);

        auto now = ModelFromText(QStringLiteral("O[T:ID:Name] P P | 2>0"));
        QCOMPARE(WriteModelFile(copy, CollectModelRows(*now), {source, {}}).Number, 2);
        QCOMPARE(RowsOf(copy, QStringLiteral("T")), (QStringList{"1|first", "2|second"}));
        QCOMPARE(RowsOf(copy, QStringLiteral("Notes")), QStringList{"kept"});
        QCOMPARE(LoadedText(copy), LoadedText(savedClassically(m_dir.filePath(QStringLiteral("expected.db")), *now)));
        QCOMPARE(contentOf(source), before);
    }

    // A failure at any point leaves the target as it was and no file behind.
    void aFailureChangesNothing_data()
    {
        QTest::addColumn<QString>("target"); // relative to the test folder
        QTest::addColumn<QString>("copyOf");
        QTest::addColumn<bool>("failInside");
        QTest::addColumn<QString>("error");
        QTest::newRow("failing inside the transaction") << "model.db" << "" << true << "broke inside";
        QTest::newRow("a folder that does not exist") << "missing/model.db" << "" << false << "Cannot write into";
        QTest::newRow("below a plain file") << "plain.txt/model.db" << "" << false << "Cannot write into";
        QTest::newRow("a folder as target") << "folder" << "" << false << "it is a folder";
        QTest::newRow("a copy of no database") << "model.db" << "plain.txt" << false << "";
        QTest::newRow("a copy of a missing file") << "model.db" << "gone.db" << false << "";
    }
    void aFailureChangesNothing()
    {
        QFETCH(QString, target);
        QFETCH(QString, copyOf);
        QFETCH(bool, failInside);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("model.db"));
        SaveModel(NewModelFile(existing), *ModelFromText(QStringLiteral("P O | 1>0")));
        QFile plain(dir.filePath(QStringLiteral("plain.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("not a database, though long enough to look like a header of one");
        plain.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QByteArray before = contentOf(existing);

        ModelFileSeed seed;
        if (!copyOf.isEmpty())
            seed.copyOf = dir.filePath(copyOf);
        if (failInside)
            seed.alsoWrite = [](platform::Connection &, platform::Query &) {
                throw platform::Error(QStringLiteral("broke inside"));
            };
        auto root = ModelFromText(QStringLiteral("P P P"));
        const QString message = ErrorOf([&] { WriteModelFile(dir.filePath(target), CollectModelRows(*root), seed); });
        QVERIFY2(message != QLatin1String("<no error>"), qPrintable(message));
        QVERIFY2(message.contains(error), qPrintable(message));
        QCOMPARE(contentOf(existing), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), filesBefore);
    }

    // The target is replaced in one step: a reader that has it open keeps
    // the old model, the next one reads the new.
    void replacesTheTargetWhole()
    {
        const QString path = m_dir.filePath(QStringLiteral("replaced.db"));
        SaveModel(NewModelFile(path), *ModelFromText(QStringLiteral("P O | 1>0")));
        OpenedModel reader = OpenModel(path);
        auto now = ModelFromText(QStringLiteral("S2 S3"));
        WriteModelFile(path, CollectModelRows(*now));
        QCOMPARE(RowsOf(path, QStringLiteral("Objects")).size(), 2);
        QCOMPARE(LoadedText(path), LoadedText(savedClassically(m_dir.filePath(QStringLiteral("two.db")), *now)));
        // The reader still has the file it opened, with its rows.
        platform::Query query(*reader.connection);
        query.SQL = QStringList{QStringLiteral("select count(*) from Objects")};
        query.Open();
        QCOMPARE(query.FieldAsInteger(0), 2);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestModelFileWrite)
#include "tst_modelfilewrite.moc"
