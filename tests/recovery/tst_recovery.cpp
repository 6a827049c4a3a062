#include "../common/scopedenv.h"
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"
#include "hostilefolder.h"

#include "bench/generatedmodel.h"
#include "core/shownpath.h"
#include "history/modelhistory.h"
#include "model/state.h"
#include "recovery/recoveryfolder.h"
#include "recovery/recoverykeeper.h"
#include "recovery/recoveryoffer.h"
#include "recovery/recoveryorigin.h"
#include "widgets/seams.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>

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

using platform::RestoreAnswer;

QStringList folderEntries()
{
    return QDir(RecoveryFolder()).entryList(QDir::Files, QDir::Name);
}

QString questionOf(const QDateTime &writtenAt, const QString &origin = QString(), int others = 0)
{
    QString text = QStringLiteral("Восстановить несохранённую модель от %1?")
                       .arg(writtenAt.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    if (origin.startsWith(QLatin1String("postgresql://")))
        text += QStringLiteral("\nМодель на сервере %1.").arg(origin);
    else if (!origin.isEmpty())
        text += QStringLiteral("\nМодель файла %1.").arg(origin);
    if (others > 0)
        text += QStringLiteral("\nЕщё несохранённых копий: %1 — они будут предложены при следующих запусках.").arg(others);
    return text;
}

// The entry itself: a link is not followed.
QString kindOf(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("none");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("fifo");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("folder");
    return S_ISREG(info.st_mode) ? QStringLiteral("file") : QStringLiteral("other");
}

// What one start's offer, run as a process of its own, said.
struct ScanRun
{
    bool finished = false;
    QStringList told;
    QStringList asked;
    int fds = -1;
    qint64 scannedMs = -1;
    QString restored;
};

// Runs recoveryscan with at most 1,024 descriptors and 4 GB of address
// space (outside the sanitizer build), killed when it has not finished in
// time.
ScanRun runScan(const QString &answer, int limitMs)
{
    QProcess scan;
    scan.setChildProcessModifier([] {
        const rlimit files{1024, 1024};
        ::setrlimit(RLIMIT_NOFILE, &files);
#ifndef __SANITIZE_ADDRESS__
        // The sanitizer's shadow memory alone reserves terabytes of
        // address space; the plain build keeps the bound.
        const rlimit space{rlim_t(4) << 30, rlim_t(4) << 30};
        ::setrlimit(RLIMIT_AS, &space);
#endif
    });
    scan.start(QStringLiteral(RECOVERYSCAN), {answer});
    ScanRun run;
    run.finished = scan.waitForFinished(limitMs);
    if (!run.finished) {
        scan.kill();
        scan.waitForFinished();
    }
    for (const QByteArray &line : scan.readAllStandardOutput().split('\n')) {
        QString text = QString::fromUtf8(line);
        const QString what = text.section(QLatin1Char(' '), 0, 0);
        text = text.section(QLatin1Char(' '), 1).replace(QLatin1String("\\n"), QLatin1String("\n"));
        if (what == QLatin1String("told"))
            run.told << text;
        else if (what == QLatin1String("asked"))
            run.asked << text;
        else if (what == QLatin1String("fds"))
            run.fds = text.toInt();
        else if (what == QLatin1String("scanned"))
            run.scannedMs = text.toLongLong();
        else if (what == QLatin1String("restored"))
            run.restored = text;
    }
    return run;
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
            return m_answers.isEmpty() ? RestoreAnswer::Later : m_answers.takeFirst();
        };
        platform::seams().messageBox = [this](const QString &text) { m_told << text; };
    }

    void cleanup() { platform::resetSeams(); }

    void aChangeIsKeptAsASaveWouldStoreIt_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("kept");
        QTest::newRow("a new model") << "P" << QString() << QString();
        QTest::newRow("levels, switches and arches of a file")
            << "P(O P(S2 O | 1>0) | 1>0) O S-3 | 1>0 2>1" << "/models/заказы.db" << "/models/заказы.db";
        QTest::newRow("designed tables and their keys")
            << "P O[Staff:ID:Dept>Depts.ID] P(O[Depts:ID:Name]) | 1>0" << "/models/staff.db" << "/models/staff.db";
        // Its name was the copy's own table once, which dropped it.
        QTest::newRow("a designed table named RecoveryOrigin")
            << "P O[RecoveryOrigin:ID:Name] O[recovery_origin:ID] | 1>0" << "/models/r.db" << "/models/r.db";
        QTest::newRow("a relative path, kept as the folder of now makes it")
            << "P" << "models/r.db" << QDir::current().absoluteFilePath(QStringLiteral("models/r.db"));
        QTest::newRow("a server") << "P" << "postgresql://ann@db.example.org/orders"
                                  << "postgresql://ann@db.example.org:5432/orders";
        QTest::newRow("a server URL with a password is not kept")
            << "P" << "postgresql://ann:s3cret@db.example.org/orders" << QString();
    }

    void aChangeIsKeptAsASaveWouldStoreIt()
    {
        QFETCH(QString, model);
        QFETCH(QString, origin);
        QFETCH(QString, kept);
        Editor editor(model);
        editor.keeper->setOrigin(origin, 5);
        QSignalSpy written(editor.keeper.get(), &RecoveryKeeper::written);
        const QDateTime changed = QDateTime::currentDateTimeUtc().addMSecs(-1);
        editor.rename(QStringLiteral("Склад"));
        QVERIFY(written.wait(CopyWaitMs));

        const QString copy = editor.keeper->copyPath();
        QCOMPARE(LoadedText(copy), savedText(*editor.model.RootLevel));
        const RecoveryOrigin read = ReadRecoveryOrigin(copy);
        QCOMPARE(read.file, kept);
        QCOMPARE(read.revision, 5);
        QVERIFY(read.writtenAt >= changed && read.writtenAt <= QDateTime::currentDateTimeUtc());
        // The copy and its lock, nothing else.
        QCOMPARE(folderEntries(), (QStringList{QFileInfo(copy).fileName(), QFileInfo(RecoveryLockOf(copy)).fileName()}));
    }

    // Unsaved work is the user's alone, whatever the umask lets new files be.
    void theCopiesFolderIsTheUsersAlone()
    {
        QVERIFY(QDir().mkpath(RecoveryFolder()));
        QVERIFY(QFile::setPermissions(RecoveryFolder(), QFileDevice::Permissions(0x7755)));
        Editor editor(QStringLiteral("P O"));
        QSignalSpy written(editor.keeper.get(), &RecoveryKeeper::written);
        editor.rename(QStringLiteral("Склад"));
        QVERIFY(written.wait(CopyWaitMs));
        const QFileDevice::Permissions owner
            = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
            | QFileDevice::WriteUser | QFileDevice::ExeUser;
        QCOMPARE(QFileInfo(RecoveryFolder()).permissions(), owner);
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
        QTest::newRow("a folder of a path too long to show") << "long";
    }

    void aCopyThatCannotBeWrittenIsToldOnceAndEditingGoesOn()
    {
        QFETCH(QString, problem);
        std::unique_ptr<ScopedEnv> dataHome;
        if (problem == QLatin1String("long")) {
            const QString home = m_dir.filePath(QString(200, u'd') + QLatin1Char('/') + QString(200, u'e'));
            dataHome = std::make_unique<ScopedEnv>("XDG_DATA_HOME", QFile::encodeName(home));
        }
        if (problem != QLatin1String("text")) {
            // A file where the folder should be.
            QVERIFY(QDir().mkpath(QFileInfo(RecoveryFolder()).absolutePath()));
            QFile blocker(RecoveryFolder());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const QString tooLong(300, u'я');
        const QString name = problem == QLatin1String("text") ? tooLong : QStringLiteral("Склад");
        Editor editor(QStringLiteral("P O"));
        QSignalSpy written(editor.keeper.get(), &RecoveryKeeper::written);
        QSignalSpy failed(editor.keeper.get(), &RecoveryKeeper::failed);
        editor.rename(name);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, CopyWaitMs);
        const QString told = failed.first().first().toString();
        QVERIFY2(told.startsWith(QStringLiteral("The recovery copy %1 could not be written: ")
                                     .arg(platform::ShownPath(editor.keeper->copyPath()))),
            qPrintable(told));
        // Of the copy, as nobody asked for a save, and what to do.
        QVERIFY2(!told.contains(QLatin1String("not saved")) && !told.contains(QLatin1String("save again")),
            qPrintable(told));
        QVERIFY2(told.contains(problem == QLatin1String("text") ? QStringLiteral("Shorten it") : QStringLiteral("save the model")),
            qPrintable(told));
        if (problem == QLatin1String("long")) {
            QVERIFY2(!told.contains(RecoveryFolder()) && told.contains(QChar(0x2026)), qPrintable(told));
            QVERIFY2(told.size() < 600, qPrintable(told));
        }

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
            // A failure after a copy was written is told again.
            editor.rename(tooLong);
            QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 2, CopyWaitMs);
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
        QCOMPARE(OrphanCopyFiles(), QStringList());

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
        QCOMPARE(OrphanCopyFiles(), QStringList());

        holder.kill(); // SIGKILL: the lock file stays behind
        QVERIFY(holder.waitForFinished(CopyWaitMs));
        QVERIFY(QFile::exists(RecoveryLockOf(orphan)));
        const RecoveryScan scan = ScanRecoveryFolder();
        QVERIFY(scan.newest);
        QCOMPARE(scan.newest->file, orphan);
        QCOMPARE(scan.othersKept, 0);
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

        const RecoveryScan scan = ScanRecoveryFolder();
        QVERIFY(scan.newest);
        QCOMPARE(scan.newest->file, orphan);
        QCOMPARE(scan.othersKept, 0);
        QVERIFY(!QFile::exists(orphanTemporary));
        QVERIFY(!QFile::exists(neverKeptTemporary));
        QVERIFY(!QFile::exists(RecoveryLockOf(neverKept)));
        QVERIFY(QFile::exists(aliveTemporary));
        QVERIFY(QFile::exists(RecoveryLockOf(alive.keeper->copyPath())));
    }

    // One question a start, of the newest copy, however many are kept: the
    // others wait for later starts; only "Удалить копию" removes one.
    void theNewestCopyIsOfferedAndTheOthersWait_data()
    {
        QTest::addColumn<RestoreAnswer>("answer");
        QTest::addColumn<QList<int>>("left"); // of the copies planted
        // Planted: 0 the oldest, 1 of a file, 2 the newest.
        QTest::newRow("restored") << RestoreAnswer::Restore << QList<int>{0, 1, 2};
        QTest::newRow("discarded") << RestoreAnswer::Discard << QList<int>{0, 1};
        QTest::newRow("later: escaped or closed") << RestoreAnswer::Later << QList<int>{0, 1, 2};
    }

    void theNewestCopyIsOfferedAndTheOthersWait()
    {
        QFETCH(RestoreAnswer, answer);
        QFETCH(QList<int>, left);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QStringList models{QStringLiteral("P"), QStringLiteral("O P | 0>1"), QStringLiteral("P(O) O")};
        const QStringList origins{QString(), QStringLiteral("/models/b.db"), QString()};
        const QList<QDateTime> times{now.addSecs(-3 * 3600), now.addSecs(-2 * 3600), now.addSecs(-3600)};
        // Listed in another order than written.
        const QStringList planted
            = plantOrphans({{models[1], origins[1], times[1]}, {models[2], origins[2], times[2]},
                {models[0], origins[0], times[0]}});
        QCOMPARE(planted.size(), 3);
        const QStringList byAge{planted[2], planted[0], planted[1]};

        m_answers = {answer};
        std::optional<RestoredModel> result = OfferRecovery(nullptr);
        QCOMPARE(m_asked, QStringList{questionOf(times[2], QString(), 2)});
        QCOMPARE(m_told, QStringList());
        QCOMPARE(result.has_value(), answer == RestoreAnswer::Restore);
        if (result) {
            QCOMPARE(result->copy.file, byAge[2]);
            QCOMPARE(DescribeModel(*result->model.RootLevel), savedText(*ModelFromText(models[2])));
        }

        QStringList files;
        for (int i : left)
            files << QFileInfo(byAge[i]).fileName();
        // Only the restored copy stays locked, by the one restoring it.
        if (result)
            files << QFileInfo(RecoveryLockOf(result->copy.file)).fileName();
        files.sort();
        QCOMPARE(folderEntries(), files);

        // The next start asks of the newest copy still there.
        result.reset();
        m_asked.clear();
        m_answers = {RestoreAnswer::Later};
        OfferRecovery(nullptr);
        const int newest = left.last();
        QCOMPARE(m_asked, QStringList{questionOf(times[newest], origins[newest], int(left.size()) - 1)});
    }

    // The box itself: Escape and the title bar's close button leave the copy
    // for the next start, as a button that is neither Restore nor Discard.
    void theRealQuestionKeepsTheCopyUnlessDiscarded_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<RestoreAnswer>("answer");
        QTest::newRow("Escape") << "escape" << RestoreAnswer::Later;
        QTest::newRow("the box closed") << "close" << RestoreAnswer::Later;
        QTest::newRow("Позже") << "Позже" << RestoreAnswer::Later;
        QTest::newRow("Удалить копию") << "Удалить копию" << RestoreAnswer::Discard;
        QTest::newRow("Восстановить") << "Восстановить" << RestoreAnswer::Restore;
    }

    void theRealQuestionKeepsTheCopyUnlessDiscarded()
    {
        QFETCH(QString, how);
        QFETCH(RestoreAnswer, answer);
        platform::resetSeams();
        QString buttons;
        QTimer::singleShot(0, [&] {
            QMessageBox *box = nullptr;
            QTRY_VERIFY(box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
            for (QAbstractButton *b : box->buttons())
                buttons += b->text() + QLatin1Char('|');
            if (how == QLatin1String("escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (how == QLatin1String("close"))
                box->close();
            else
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == how)
                        b->click();
        });
        const RestoreAnswer given = platform::seams().restoreQuestion(nullptr, QStringLiteral("Восстановить?"));
        QCOMPARE(given, answer);
        QVERIFY2(buttons.contains(QStringLiteral("Удалить копию")), qPrintable(buttons));
    }

    void aRestoredCopyBecomesTheKeepersOwn()
    {
        const QString orphan = plantOrphan(QStringLiteral("P O"), QStringLiteral("/models/a.db"),
            QDateTime::currentDateTimeUtc());
        QVERIFY(!orphan.isEmpty());
        m_answers = {RestoreAnswer::Restore};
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
        QCOMPARE(OrphanCopyFiles(), QStringList());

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

        m_answers = {RestoreAnswer::Restore, RestoreAnswer::Restore};
        std::optional<RestoredModel> restored = OfferRecovery(nullptr);
        // A copy found broken only as it is restored leaves the next copy to
        // the next start.
        if (!restored)
            restored = OfferRecovery(nullptr);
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
        QCOMPARE(OrphanCopyFiles(), QStringList{good});
        QCOMPARE(ScanRecoveryFolder().setAside, QStringList());
        QVERIFY(QFile::exists(aside));
    }

    // Whatever the folder holds, a start waits on it for about a second at
    // most, asks one question and holds no more than a few descriptors;
    // what is no plain file is set aside unopened, renamed, never removed.
    // Each start runs as a process of its own, under 1,024 descriptors, and
    // is killed when it has not finished in a time far beyond the second.
    void aStartWaitsOnNothingTheFolderHolds_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<int>("others");   // kept for later starts, as the question says
        QTest::addColumn<QString>("told"); // a part of the message, empty for none
        QTest::addColumn<QString>("aside"); // kind of the entry set aside as "<newest>.broken-1" + suffix
        QTest::newRow("a lock that is a FIFO") << "fifo lock" << 0 << "its lock file is not a plain file" << "fifo .lock";
        QTest::newRow("a lock that is a link to /dev/zero")
            << "zero lock" << 0 << "its lock file is not a plain file" << "link .lock";
        QTest::newRow("a copy that is a FIFO") << "fifo copy" << 0 << "it is not a plain file" << "fifo .db";
        QTest::newRow("a copy that is a link to /dev/zero") << "zero copy" << 0 << "it is not a plain file" << "link .db";
        QTest::newRow("a copy that is a folder") << "folder copy" << 0 << "it is not a plain file" << "folder .db";
        QTest::newRow("3,000 copies") << "3000 copies" << 2999 << "" << "";
        QTest::newRow("an origin of 5 MB") << "long origin" << 0 << "longer than 4096 characters" << "file .db";
        QTest::newRow("an origin of a million rows")
            << "many origins" << 0 << "more than one origin" << "file .db";
    }

    void aStartWaitsOnNothingTheFolderHolds()
    {
        QFETCH(QString, plant);
        QFETCH(int, others);
        QFETCH(QString, told);
        QFETCH(QString, aside);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QStringList planted = plantOrphans(
            {{QStringLiteral("P O"), QStringLiteral("/models/good.db"), now.addSecs(-3600)}, {QStringLiteral("O"), QString(), now}});
        QCOMPARE(planted.size(), 2);
        const QString good = planted[0];
        const QString newest = planted[1];
        const QString lock = RecoveryLockOf(newest);
        const QString zero = QStringLiteral("/dev/zero");
        if (plant == QLatin1String("fifo lock")) {
            QVERIFY(hostile::makeFifo(lock));
        } else if (plant == QLatin1String("zero lock")) {
            QVERIFY(hostile::makeLink(lock, zero));
        } else if (plant.endsWith(QLatin1String(" copy"))) {
            QVERIFY(QFile::remove(newest));
            if (plant.startsWith(QLatin1String("fifo")))
                QVERIFY(hostile::makeFifo(newest));
            else if (plant.startsWith(QLatin1String("zero")))
                QVERIFY(hostile::makeLink(newest, zero));
            else
                QVERIFY(QDir().mkdir(newest));
        } else if (plant == QLatin1String("3000 copies")) {
            // The newest is asked of; the others are the older one and links to it.
            QVERIFY(hostile::linkCopies(good, 700000, 2998));
        } else if (plant == QLatin1String("long origin")) {
            hostile::setOriginFile(newest, QStringLiteral("'/' || hex(zeroblob(2621440))"));
            QVERIFY(hostile::setWrittenAt(newest, now));
        } else if (plant == QLatin1String("many origins")) {
            hostile::repeatOriginRow(newest, 1000000);
            QVERIFY(hostile::setWrittenAt(newest, now));
        }

        QElapsedTimer clock;
        clock.start();
        const ScanRun run = runScan(QStringLiteral("later"), 60000);
        const qint64 ms = clock.elapsed();
        QVERIFY2(run.finished, qPrintable(QStringLiteral("still running after %1 ms").arg(ms)));
        qInfo("%s: the start asked after %lld ms, with %d descriptors open", qPrintable(plant), run.scannedMs, run.fds);
        // About a second is the goal; this only tells a wait from a hang
        // on a machine under load.
        QVERIFY2(run.scannedMs >= 0 && run.scannedMs < 20000, qPrintable(QString::number(run.scannedMs)));
        QVERIFY2(run.fds > 0 && run.fds < 64, qPrintable(QString::number(run.fds)));

        const QString question = plant == QLatin1String("3000 copies")
            ? questionOf(now, QString(), others)
            : questionOf(now.addSecs(-3600), QStringLiteral("/models/good.db"), others);
        QCOMPARE(run.asked, QStringList{question});
        if (told.isEmpty()) {
            QCOMPARE(run.told, QStringList());
            return;
        }
        QCOMPARE(run.told.size(), 1);
        QVERIFY2(run.told[0].contains(QFileInfo(newest).fileName()) && run.told[0].contains(told)
                && run.told[0].contains(QLatin1String("set aside")),
            qPrintable(run.told[0]));
        QString stem = newest;
        stem.chop(3);
        const QString suffix = aside.section(QLatin1Char(' '), 1);
        QCOMPARE(kindOf(stem + QStringLiteral(".broken-1") + suffix), aside.section(QLatin1Char(' '), 0, 0));
        QCOMPARE(kindOf(suffix == QLatin1String(".lock") ? lock : newest), QStringLiteral("none"));
        // The next start finds the good copy alone and tells nothing more.
        const ScanRun next = runScan(QStringLiteral("later"), 60000);
        QCOMPARE(next.told, QStringList());
        QCOMPARE(next.asked, QStringList{question});
    }

    // An origin is a plain value, checked before it is used: the question
    // shows no password, and a restore never binds to a file of the folder
    // it runs in.
    void anOriginIsCheckedBeforeUse_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("refusal"); // empty: offered
        QTest::newRow("an absolute path") << "/models/a.db" << "";
        QTest::newRow("a server") << "postgresql://ann@db.example.org:5432/orders" << "";
        QTest::newRow("a relative path") << "model.db" << "not an absolute path";
        QTest::newRow("a server with a password")
            << "postgresql://ann:s3cret@db.example.org/orders" << "or holds a password";
        QTest::newRow("a server with a password setting")
            << "postgresql://ann@db.example.org/orders?password=s3cret" << "or holds a password";
        QTest::newRow("a line break") << "/models/a.db\nМодель файла /etc/passwd" << "control character";
        QTest::newRow("4,097 characters") << QLatin1Char('/') + QString(4096, u'a') << "longer than 4096";
        QTest::newRow("an older copy's table") << "old /models/a.db" << "";
    }

    void anOriginIsCheckedBeforeUse()
    {
        QFETCH(QString, origin);
        QFETCH(QString, refusal);
        const QDateTime at = QDateTime::currentDateTimeUtc();
        const QString copy = plantOrphan(QStringLiteral("P O"), QString(), at);
        QVERIFY(!copy.isEmpty());
        if (origin.startsWith(QLatin1String("old "))) {
            origin = origin.mid(4);
            ExecOn(copy, {QStringLiteral("alter table [Recovery.Origin] rename to RecoveryOrigin")});
        }
        ExecOn(copy, {QStringLiteral("update [%1] set File = '%2'").arg(hostile::originTableOf(copy), origin)});

        m_answers = {RestoreAnswer::Restore};
        std::optional<RestoredModel> restored = OfferRecovery(nullptr);
        if (refusal.isEmpty()) {
            QCOMPARE(m_told, QStringList());
            QCOMPARE(m_asked, QStringList{questionOf(at, origin)});
            QVERIFY(restored);
            QCOMPARE(restored->copy.origin, origin);
            return;
        }
        QCOMPARE(m_asked, QStringList());
        QVERIFY(!restored);
        QCOMPARE(m_told.size(), 1);
        QVERIFY2(m_told[0].contains(refusal) && m_told[0].contains(QLatin1String("set aside")), qPrintable(m_told[0]));
        QVERIFY2(!m_told[0].contains(QLatin1String("s3cret")), qPrintable(m_told[0]));
        QVERIFY(!QFile::exists(copy));
    }

    // Relative, XDG_DATA_HOME is ignored as the XDG rules say: the copies
    // never land in whatever folder the editor was started in.
    void aRelativeDataHomeIsIgnored()
    {
        const QString home = m_dir.filePath(QStringLiteral("home"));
        const ScopedEnv homeVariable("HOME", QFile::encodeName(home));
        const ScopedEnv dataHome("XDG_DATA_HOME", "relative/data");
        QCOMPARE(RecoveryFolder(), home + QStringLiteral("/.local/share/procmodeler/recovery"));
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

        m_answers = {RestoreAnswer::Restore};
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
            ExecOn(orphan, {QStringLiteral("Update [%1] set WrittenAt = '%2'")
                                .arg(hostile::originTableOf(orphan), orphans[int(i)].writtenAt.toString(Qt::ISODateWithMs))});
            // As a keeper's rename into place leaves it.
            if (!hostile::setWrittenAt(orphan, orphans[int(i)].writtenAt))
                return {};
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
    QList<RestoreAnswer> m_answers;
    QStringList m_asked;
    QStringList m_told;
};

QTEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
