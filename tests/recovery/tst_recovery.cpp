#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "bench/generatedmodel.h"
#include "history/modelhistory.h"
#include "model/state.h"
#include "platform/seams.h"
#include "recovery/recoveryfolder.h"
#include "recovery/recoverykeeper.h"
#include "recovery/recoveryoffer.h"
#include "recovery/recoveryorigin.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Far beyond the second a keeper waits, for a machine under load.
constexpr int CopyWaitMs = 15000;

// What an editor holds of the model, with a keeper of its copy.
struct Editor
{
    DiagramState model;
    ModelHistory history{model};
    std::unique_ptr<RecoveryKeeper> keeper;

    explicit Editor(std::unique_ptr<list> root)
    {
        model.RootLevel = std::move(root);
        model.CurrentLevel = model.RootLevel.get();
        keeper = std::make_unique<RecoveryKeeper>(model, history);
    }
    explicit Editor(const QString &text) : Editor(ModelFromText(text)) { }

    // A change through the history, as a command makes it: the first
    // element of the root is renamed.
    void rename(const QString &name)
    {
        list &root = *model.RootLevel;
        history.record(root, ChangeKind::Name, [&] {
            for (ElementSlot &slot : root.ElementSlots)
                if (slot.Used) {
                    slot.Element->UpperName = name;
                    return;
                }
        });
    }
};

QStringList filesOf(const std::vector<RecoveryCopy> &copies)
{
    QStringList files;
    for (const RecoveryCopy &copy : copies)
        files << copy.file;
    return files;
}

QStringList folderEntries()
{
    return QDir(RecoveryFolder()).entryList(QDir::Files, QDir::Name);
}

QString questionOf(const QDateTime &writtenAt, const QString &origin = QString())
{
    QString text = QStringLiteral("Восстановить несохранённую модель от %1?")
                       .arg(writtenAt.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    if (!origin.isEmpty())
        text += QStringLiteral("\nМодель файла %1.").arg(origin);
    return text;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The recovery copy of a modified model: kept while the model differs from
// the stored one, gone with a save or a normal end, and offered back when
// its editor died.
class TestRecovery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The copies go to the suite's own data home, never the user's.
        QVERIFY(qEnvironmentVariableIsSet("XDG_DATA_HOME"));
        QVERIFY(m_dir.isValid());
    }

    void init()
    {
        QFile::remove(RecoveryFolder());
        QVERIFY(QDir(RecoveryFolder()).removeRecursively());
        m_asked.clear();
        m_told.clear();
        platform::seams().restoreQuestion = [this](QWidget *, const QString &text) {
            m_asked << text;
            return m_answers.isEmpty() ? false : m_answers.takeFirst();
        };
        platform::seams().messageBox = [this](const QString &text) { m_told << text; };
    }

    void cleanup() { platform::resetSeams(); }

    void aChangeIsKeptAsASaveWouldStoreIt_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("origin");
        QTest::newRow("a new model") << "P" << QString();
        QTest::newRow("levels, switches and arches of a file")
            << "P(O P(S2 O | 1>0) | 1>0) O S-3 | 1>0 2>0" << "/models/заказы.db";
        QTest::newRow("designed tables and their keys")
            << "P O[Staff:ID:Dept>Depts.ID] P(O[Depts:ID:Name]) | 1>0" << "/models/staff.db";
    }

    void aChangeIsKeptAsASaveWouldStoreIt()
    {
        QFETCH(QString, model);
        QFETCH(QString, origin);
        Editor editor(model);
        editor.keeper->setOrigin(origin, 5);
        QSignalSpy written(editor.keeper.get(), &RecoveryKeeper::written);
        const QDateTime changed = QDateTime::currentDateTimeUtc().addMSecs(-1);
        editor.rename(QStringLiteral("Склад"));
        QVERIFY(written.wait(CopyWaitMs));

        const QString copy = editor.keeper->copyPath();
        QCOMPARE(LoadedText(copy), savedText(*editor.model.RootLevel));
        const RecoveryOrigin kept = ReadRecoveryOrigin(copy);
        QCOMPARE(kept.file, origin);
        QCOMPARE(kept.revision, 5);
        QVERIFY(kept.writtenAt >= changed && kept.writtenAt <= QDateTime::currentDateTimeUtc());
        // The copy and its lock, nothing else.
        QCOMPARE(folderEntries(), (QStringList{QFileInfo(copy).fileName(), QFileInfo(RecoveryLockOf(copy)).fileName()}));
    }

    void theCopyGoesWhenTheModelIsNoLongerModified_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("saved") << "saved";
        QTest::newRow("replaced by a stored model") << "replaced";
        QTest::newRow("undone back to the stored model") << "undone";
        QTest::newRow("the editor ends normally") << "ends";
    }

    void theCopyGoesWhenTheModelIsNoLongerModified()
    {
        QFETCH(QString, how);
        Editor editor(QStringLiteral("P O"));
        QSignalSpy written(editor.keeper.get(), &RecoveryKeeper::written);
        editor.rename(QStringLiteral("Склад"));
        QVERIFY(written.wait(CopyWaitMs));
        const QString copy = editor.keeper->copyPath();
        QVERIFY(QFile::exists(copy));

        if (how == QLatin1String("saved"))
            editor.history.markSaved();
        else if (how == QLatin1String("replaced"))
            editor.history.reset();
        else if (how == QLatin1String("undone"))
            editor.history.undo();
        else
            editor.keeper.reset();

        if (!editor.keeper) {
            QVERIFY(!QFile::exists(copy));
            QVERIFY(!QFile::exists(RecoveryLockOf(copy)));
            return;
        }
        editor.keeper->waitUntilIdle();
        QVERIFY(!QFile::exists(copy));
        // The next change is kept again.
        editor.rename(QStringLiteral("Склад 2"));
        QVERIFY(written.wait(CopyWaitMs));
        QCOMPARE(LoadedText(copy), savedText(*editor.model.RootLevel));
    }

    void aCopyThatCannotBeWrittenIsToldOnceAndEditingGoesOn_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::newRow("the folder cannot be made") << "folder";
        QTest::newRow("a text too long for its column") << "text";
    }

    void aCopyThatCannotBeWrittenIsToldOnceAndEditingGoesOn()
    {
        QFETCH(QString, problem);
        if (problem == QLatin1String("folder")) {
            // A file where the folder should be.
            QVERIFY(QDir().mkpath(QFileInfo(RecoveryFolder()).absolutePath()));
            QFile blocker(RecoveryFolder());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const QString name = problem == QLatin1String("text") ? QString(300, u'я') : QStringLiteral("Склад");
        Editor editor(QStringLiteral("P O"));
        QSignalSpy written(editor.keeper.get(), &RecoveryKeeper::written);
        QSignalSpy failed(editor.keeper.get(), &RecoveryKeeper::failed);
        editor.rename(name);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, CopyWaitMs);
        QVERIFY2(failed.first().first().toString().startsWith(
                     QStringLiteral("The recovery copy %1 could not be written: ").arg(editor.keeper->copyPath())),
            qPrintable(failed.first().first().toString()));

        // Told once, however many changes follow.
        editor.rename(name + QStringLiteral("!"));
        editor.history.undo();
        editor.history.redo();
        QTest::qWait(2500);
        editor.keeper->waitUntilIdle();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(written.count(), 0);
        QVERIFY(!QFile::exists(editor.keeper->copyPath()));

        if (problem == QLatin1String("text")) {
            // Once the text fits again, the model is kept again.
            editor.rename(QStringLiteral("Склад"));
            QVERIFY(written.wait(CopyWaitMs));
            QCOMPARE(LoadedText(editor.keeper->copyPath()), savedText(*editor.model.RootLevel));
        }
    }

    void twoEditorsInOneProcessKeepCopiesOfTheirOwn()
    {
        Editor first(QStringLiteral("P"));
        Editor second(QStringLiteral("O O"));
        QSignalSpy firstWritten(first.keeper.get(), &RecoveryKeeper::written);
        QSignalSpy secondWritten(second.keeper.get(), &RecoveryKeeper::written);
        first.rename(QStringLiteral("Первый"));
        second.rename(QStringLiteral("Второй"));
        QTRY_VERIFY_WITH_TIMEOUT(firstWritten.count() > 0 && secondWritten.count() > 0, CopyWaitMs);

        QVERIFY(first.keeper->copyPath() != second.keeper->copyPath());
        QCOMPARE(LoadedText(first.keeper->copyPath()), savedText(*first.model.RootLevel));
        QCOMPARE(LoadedText(second.keeper->copyPath()), savedText(*second.model.RootLevel));
        // Both editors live: neither copy is an orphan.
        QCOMPARE(filesOf(OrphanCopies()), QStringList());

        const QString firstCopy = first.keeper->copyPath();
        first.keeper.reset();
        QVERIFY(!QFile::exists(firstCopy));
        QCOMPARE(LoadedText(second.keeper->copyPath()), savedText(*second.model.RootLevel));
    }

    void aCopyIsOfferedOnlyOnceItsEditorIsGone_data()
    {
        QTest::addColumn<QString>("applicationName");
        QTest::newRow("an editor named as its program") << QString();
        QTest::newRow("an editor named otherwise") << "procmodeler";
    }

    void aCopyIsOfferedOnlyOnceItsEditorIsGone()
    {
        QFETCH(QString, applicationName);
        const QString orphan = plantOrphan(QStringLiteral("P O"), QString(), QDateTime::currentDateTimeUtc());
        QVERIFY(!orphan.isEmpty());
        // This process's own editor is alive throughout.
        Editor alive(QStringLiteral("O"));
        QSignalSpy written(alive.keeper.get(), &RecoveryKeeper::written);
        alive.rename(QStringLiteral("Живой"));
        QVERIFY(written.wait(CopyWaitMs));

        QProcess holder;
        QStringList arguments{RecoveryLockOf(orphan)};
        if (!applicationName.isEmpty())
            arguments << applicationName;
        holder.start(QStringLiteral(LOCKHOLDER), arguments);
        QVERIFY(holder.waitForReadyRead(CopyWaitMs));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
        QCOMPARE(filesOf(OrphanCopies()), QStringList());

        holder.kill(); // SIGKILL: the lock file stays behind
        QVERIFY(holder.waitForFinished(CopyWaitMs));
        QVERIFY(QFile::exists(RecoveryLockOf(orphan)));
        const std::vector<RecoveryCopy> copies = OrphanCopies();
        QCOMPARE(filesOf(copies), QStringList{orphan});
        // Taken: another editor starting now finds it held.
        QLockFile other(RecoveryLockOf(orphan));
        QVERIFY(!other.tryLock(0));
    }

    void whatDeadEditorsLeftBesidesCopiesGoes()
    {
        const QDir folder(RecoveryFolder());
        const QString orphan = plantOrphan(QStringLiteral("P"), QString(), QDateTime::currentDateTimeUtc());
        QVERIFY(!orphan.isEmpty());
        Editor alive(QStringLiteral("O"));
        QSignalSpy written(alive.keeper.get(), &RecoveryKeeper::written);
        alive.rename(QStringLiteral("Живой"));
        QVERIFY(written.wait(CopyWaitMs));
        // An editor killed before its first copy was in place.
        const QString neverKept = folder.filePath(QStringLiteral("800001-1-1.db"));
        QProcess holder;
        holder.start(QStringLiteral(LOCKHOLDER), {RecoveryLockOf(neverKept)});
        QVERIFY(holder.waitForReadyRead(CopyWaitMs));
        holder.kill();
        QVERIFY(holder.waitForFinished(CopyWaitMs));
        // Writes cut short by those kills, and one in progress.
        auto temporaryOf = [&folder](const QString &copy) {
            const QString path = folder.filePath(QLatin1Char('.') + QFileInfo(copy).fileName() + QStringLiteral(".a1B2c3"));
            QFile file(path);
            return file.open(QIODevice::WriteOnly) ? path : QString();
        };
        const QString orphanTemporary = temporaryOf(orphan);
        const QString neverKeptTemporary = temporaryOf(neverKept);
        const QString aliveTemporary = temporaryOf(alive.keeper->copyPath());

        QCOMPARE(filesOf(OrphanCopies()), QStringList{orphan});
        QVERIFY(!QFile::exists(orphanTemporary));
        QVERIFY(!QFile::exists(neverKeptTemporary));
        QVERIFY(!QFile::exists(RecoveryLockOf(neverKept)));
        QVERIFY(QFile::exists(aliveTemporary));
        QVERIFY(QFile::exists(RecoveryLockOf(alive.keeper->copyPath())));
    }

    void theCopiesAreOfferedNewestFirst_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("restored"); // of the copies planted, -1 for none
        QTest::addColumn<QList<int>>("left");
        // Planted: 0 the oldest, 1 of a file, 2 the newest.
        QTest::newRow("the newest restored") << QList<bool>{true} << 1 << 2 << QList<int>{0, 1, 2};
        QTest::newRow("one discarded, the next restored") << QList<bool>{false, true} << 2 << 1 << QList<int>{0, 1};
        QTest::newRow("all discarded") << QList<bool>{false, false, false} << 3 << -1 << QList<int>{};
    }

    void theCopiesAreOfferedNewestFirst()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(int, questions);
        QFETCH(int, restored);
        QFETCH(QList<int>, left);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QStringList models{QStringLiteral("P"), QStringLiteral("O P | 0>1"), QStringLiteral("P(O) O")};
        const QStringList origins{QString(), QStringLiteral("/models/b.db"), QString()};
        const QList<QDateTime> times{now.addSecs(-3 * 3600), now.addSecs(-2 * 3600), now.addSecs(-3600)};
        const QStringList planted
            = plantOrphans({{models[0], origins[0], times[0]}, {models[1], origins[1], times[1]},
                {models[2], origins[2], times[2]}});
        QCOMPARE(planted.size(), 3);

        m_answers = answers;
        std::optional<RestoredModel> result = OfferRecovery(nullptr);
        const QStringList expected{questionOf(times[2]), questionOf(times[1], origins[1]), questionOf(times[0])};
        QCOMPARE(m_asked, expected.mid(0, questions));
        QCOMPARE(m_told, QStringList());
        QCOMPARE(result.has_value(), restored >= 0);
        if (result) {
            QCOMPARE(result->copy.file, planted[restored]);
            QCOMPARE(result->copy.origin, origins[restored]);
            QCOMPARE(DescribeModel(*result->model.RootLevel), savedText(*ModelFromText(models[restored])));
        }

        QStringList files;
        for (int i : left)
            files << QFileInfo(planted[i]).fileName();
        // Only the restored copy stays locked, by the one restoring it.
        if (result)
            files << QFileInfo(RecoveryLockOf(result->copy.file)).fileName();
        files.sort();
        QCOMPARE(folderEntries(), files);
    }

    void aRestoredCopyBecomesTheKeepersOwn()
    {
        const QString orphan = plantOrphan(QStringLiteral("P O"), QStringLiteral("/models/a.db"),
            QDateTime::currentDateTimeUtc());
        QVERIFY(!orphan.isEmpty());
        m_answers = {true};
        std::optional<RestoredModel> restored = OfferRecovery(nullptr);
        QVERIFY(restored);

        Editor editor(std::move(restored->model.RootLevel));
        QSignalSpy written(editor.keeper.get(), &RecoveryKeeper::written);
        editor.keeper->adopt(std::move(restored->copy));
        QCOMPARE(editor.keeper->copyPath(), orphan);
        editor.rename(QStringLiteral("После сбоя"));
        QVERIFY(written.wait(CopyWaitMs));
        QCOMPARE(LoadedText(orphan), savedText(*editor.model.RootLevel));
        QCOMPARE(ReadRecoveryOrigin(orphan).file, QStringLiteral("/models/a.db"));
        QCOMPARE(folderEntries(), (QStringList{QFileInfo(orphan).fileName(), QFileInfo(RecoveryLockOf(orphan)).fileName()}));
        QCOMPARE(filesOf(OrphanCopies()), QStringList());

        editor.keeper.reset();
        QCOMPARE(folderEntries(), QStringList());
    }

    void aCopyThatCannotBeReadIsSetAside_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("questions");
        QTest::newRow("garbage bytes, found by the scan") << "garbage" << 1;
        QTest::newRow("no model tables, found at restore") << "tables" << 2;
    }

    void aCopyThatCannotBeReadIsSetAside()
    {
        QFETCH(QString, damage);
        QFETCH(int, questions);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QStringList planted = plantOrphans(
            {{QStringLiteral("P"), QString(), now.addSecs(-7200)}, {QStringLiteral("O"), QString(), now.addSecs(-3600)}});
        QCOMPARE(planted.size(), 2);
        const QString good = planted[0], broken = planted[1];
        if (damage == QLatin1String("garbage")) {
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray("not a model ").repeated(400));
        } else {
            ExecOn(broken, {QStringLiteral("Drop Table Objects")});
        }
        const QByteArray bytes = bytesOf(broken);

        m_answers = {true, true};
        std::optional<RestoredModel> restored = OfferRecovery(nullptr);
        QCOMPARE(m_asked.size(), questions);
        QVERIFY(restored);
        QCOMPARE(restored->copy.file, good);

        QString aside = broken;
        aside.replace(QLatin1String(".db"), QLatin1String(".broken-1.db"));
        QCOMPARE(m_told.size(), 1);
        QVERIFY2(m_told[0].startsWith(QStringLiteral("The recovery copy %1 could not be read (").arg(broken)),
            qPrintable(m_told[0]));
        QVERIFY2(m_told[0].endsWith(QStringLiteral("); it was set aside as %1.").arg(aside)), qPrintable(m_told[0]));
        QVERIFY(!QFile::exists(broken));
        QVERIFY(!QFile::exists(RecoveryLockOf(broken)));
        QCOMPARE(bytesOf(aside), bytes);

        // Set aside for good: the next start neither offers nor tells it.
        restored.reset();
        m_told.clear();
        QCOMPARE(filesOf(OrphanCopies()), QStringList{good});
        QCOMPARE(m_told, QStringList());
        QVERIFY(QFile::exists(aside));
    }

    void anEditorKilledLeavesItsModelToRestore_data()
    {
        QTest::addColumn<bool>("ofAFile");
        QTest::newRow("a new model") << false;
        QTest::newRow("the model of a file") << true;
    }

    void anEditorKilledLeavesItsModelToRestore()
    {
        QFETCH(bool, ofAFile);
        QStringList arguments{QStringLiteral("7")};
        QString file;
        if (ofAFile) {
            file = m_dir.filePath(QStringLiteral("loaded-%1.db").arg(++m_files));
            NewModelFile(file);
            SaveModel(file, *ModelFromText(QStringLiteral("P(O) O | 1>0")));
            arguments << file;
        }
        QProcess editor;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PROCMODELER_CANVAS_BMP"), m_dir.filePath(QStringLiteral("driver.bmp")));
        editor.setProcessEnvironment(environment);
        editor.start(QStringLiteral(RECOVERYDRIVER), arguments);
        QByteArray digest;
        QStringList said;
        QDeadlineTimer deadline(4 * CopyWaitMs);
        while (digest.isEmpty() && !deadline.hasExpired()) {
            if (!editor.canReadLine() && !editor.waitForReadyRead(int(deadline.remainingTime())))
                break;
            while (editor.canReadLine()) {
                const QByteArray line = editor.readLine().trimmed();
                said << QString::fromUtf8(line);
                if (line.startsWith("kept "))
                    digest = line.mid(5);
            }
        }
        QVERIFY2(!digest.isEmpty(), qPrintable(said.join(u'|') + editor.readAllStandardError()));
        editor.kill(); // SIGKILL: no normal end removes the copy
        QVERIFY(editor.waitForFinished(CopyWaitMs));

        m_answers = {true};
        std::optional<RestoredModel> restored = OfferRecovery(nullptr);
        QCOMPARE(m_asked.size(), 1);
        QVERIFY(restored);
        QCOMPARE(FingerprintDigest(ModelFingerprint(*restored->model.RootLevel)), QString::fromUtf8(digest));
        // The copy knows the file the model was loaded from, and its revision.
        QCOMPARE(restored->copy.origin, file);
        QCOMPARE(restored->copy.revision, ofAFile ? 1 : 0);
        QCOMPARE(m_asked[0], questionOf(restored->copy.writtenAt, file));
    }

private:
    // The model as a save into a new file that holds its designed tables,
    // and a load, give it back.
    QString savedText(list &root)
    {
        const QString path = m_dir.filePath(QStringLiteral("saved-%1.db").arg(++m_files));
        CreateModelFileFor(path, {&root});
        SaveModel(path, root);
        return LoadedText(path);
    }

    struct Orphan
    {
        QString model;
        QString origin;
        QDateTime writtenAt;
    };

    // Leaves copies of the models behind as editors that died would: what
    // keepers wrote, under other editors' names, with no lock beside them.
    // Empty when a copy did not come.
    QStringList plantOrphans(const QList<Orphan> &orphans)
    {
        std::vector<std::unique_ptr<Editor>> editors;
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const Orphan &o : orphans) {
            editors.push_back(std::make_unique<Editor>(o.model));
            editors.back()->keeper->setOrigin(o.origin, 7);
            spies.push_back(std::make_unique<QSignalSpy>(editors.back()->keeper.get(), &RecoveryKeeper::written));
            editors.back()->history.forget();
        }
        const bool allWritten = QTest::qWaitFor(
            [&spies] { return std::all_of(spies.begin(), spies.end(), [](const auto &s) { return s->count() > 0; }); },
            CopyWaitMs);
        if (!allWritten)
            return {};
        QStringList planted;
        for (size_t i = 0; i < editors.size(); ++i) {
            const QString orphan = QStringLiteral("%1/%2-1-1.db").arg(RecoveryFolder()).arg(900000 + ++m_files);
            if (!QFile::copy(editors[i]->keeper->copyPath(), orphan))
                return {};
            ExecOn(orphan, {QStringLiteral("Update RecoveryOrigin set WrittenAt = '%1'")
                                .arg(orphans[int(i)].writtenAt.toString(Qt::ISODateWithMs))});
            planted << orphan;
        }
        return planted;
    }
    QString plantOrphan(const QString &model, const QString &origin, const QDateTime &writtenAt)
    {
        const QStringList planted = plantOrphans({{model, origin, writtenAt}});
        return planted.value(0);
    }

    QTemporaryDir m_dir;
    int m_files = 0;
    QList<bool> m_answers;
    QStringList m_asked;
    QStringList m_told;
};

QTEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
