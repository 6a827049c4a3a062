// Kills a child process with SIGKILL at many moments of a save over an older
// model and checks after each kill that the file is a sound SQLite database
// holding either the whole former model or the whole new one, never a mix.

#include "bench/generatedmodel.h"
#include "core/error.h"
#include "database/database.h"
#include "storage/modelfile.h"
#include "storage/writer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include <signal.h>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The model in the file before each save, and the one the child saves: of
// different shapes, names and designed tables (both sets of tables are in
// the file, as the table designer would have made them).
GeneratedModelShape formerShape()
{
    GeneratedModelShape shape;
    shape.Levels = 12;
    shape.ElementsPerLevel = 200;
    shape.DesignedTables = 40;
    shape.TablePrefix = QStringLiteral("Old");
    shape.Seed = 7;
    return shape;
}

GeneratedModelShape newShape()
{
    GeneratedModelShape shape;
    shape.Levels = 20;
    shape.ElementsPerLevel = 250;
    shape.DesignedTables = 60;
    shape.TablePrefix = QStringLiteral("T");
    shape.Seed = 8;
    return shape;
}

// One run of the child.
struct ChildRun
{
    bool reachedSave = false;  // it wrote "saving"
    bool saveReturned = false; // it wrote "saved"
    bool killed = false;       // it ended by the signal
    double saveMs = 0;         // from "saving" to "saved", when "saved" came before any kill
    QString errors;
};

void sleepUntil(Clock::time_point when)
{
    std::this_thread::sleep_until(when);
}

} // namespace

class TestCrashSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aKilledSaveLeavesTheFormerOrTheNewModel();
    void withoutTheTransactionAKillTearsTheModel();

private:
    QStringList childArguments(bool withoutTransaction) const;
    ChildRun runChild(const QStringList &arguments, std::optional<double> killAfterMs);
    void restoreFormer();
    QString outcome(const QString &path) const;

    QTemporaryDir m_dir;
    QString m_former; // a file that holds the former model, never written after initTestCase
    QString m_work;   // the file the child saves into
    QString m_formerPrint;
    QString m_newPrint;
};

void TestCrashSave::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFile::exists(QStringLiteral(CRASHSAVER)));
    m_former = m_dir.filePath(QStringLiteral("former.db"));
    m_work = m_dir.filePath(QStringLiteral("work.db"));
    const QString latter = m_dir.filePath(QStringLiteral("latter.db"));

    const auto former = GenerateModel(formerShape());
    const auto latest = GenerateModel(newShape());
    CreateModelFileFor(m_former, {former.get(), latest.get()});
    {
        platform::Connection c;
        c.setConnectionString(platform::Connection::connectionStringFor(m_former));
        c.Open();
        platform::Query q(c);
        ModelWriter(c, q).save(*former, 0);
    }
    QVERIFY(QFile::copy(m_former, latter));
    {
        platform::Connection c;
        c.setConnectionString(platform::Connection::connectionStringFor(latter));
        c.Open();
        platform::Query q(c);
        ModelWriter(c, q).save(*latest, ReadRevision(c, q).Number);
    }

    // The fingerprints to compare with are those of the models as loaded,
    // and loading gives back exactly what was generated.
    m_formerPrint = ModelFingerprint(*OpenModel(m_former).model.RootLevel);
    m_newPrint = ModelFingerprint(*OpenModel(latter).model.RootLevel);
    QCOMPARE(m_formerPrint, ModelFingerprint(*former));
    QCOMPARE(m_newPrint, ModelFingerprint(*latest));
    QVERIFY(m_formerPrint != m_newPrint);
    QCOMPARE(outcome(m_former), QStringLiteral("former"));
    QCOMPARE(outcome(latter), QStringLiteral("new"));
    const ModelCounts counts = CountModel(*latest);
    qInfo("the child saves %d elements, %d arches, %d designed tables over %d elements", counts.Elements, counts.Arches,
        counts.Tables, CountModel(*former).Elements);
}

QStringList TestCrashSave::childArguments(bool withoutTransaction) const
{
    const GeneratedModelShape s = newShape();
    QStringList arguments{m_work, QString::number(s.Levels), QString::number(s.ElementsPerLevel),
        QString::number(s.DesignedTables), s.TablePrefix, QString::number(s.Seed)};
    if (withoutTransaction)
        arguments << QStringLiteral("--without-transaction");
    return arguments;
}

// Starts the child; with a delay, sends it SIGKILL that long after it said
// it starts the save, else lets it finish.
ChildRun TestCrashSave::runChild(const QStringList &arguments, std::optional<double> killAfterMs)
{
    ChildRun run;
    QProcess child;
    child.start(QStringLiteral(CRASHSAVER), arguments);
    if (!child.waitForStarted(10000)) {
        run.errors = QStringLiteral("did not start: ") + child.errorString();
        return run;
    }
    QByteArray out;
    const auto waitFor = [&](const QByteArray &line) {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!out.contains(line) && Clock::now() < deadline) {
            if (!child.waitForReadyRead(100) && child.state() == QProcess::NotRunning)
                break;
            out += child.readAllStandardOutput();
        }
        return out.contains(line);
    };

    run.reachedSave = waitFor("saving\n");
    const auto started = Clock::now();
    if (run.reachedSave && killAfterMs) {
        const auto killAt = started + std::chrono::microseconds(qint64(*killAfterMs * 1000));
        // Until the kill is due, a save that returns tells how long it took.
        while (Clock::now() + std::chrono::milliseconds(2) < killAt && child.state() != QProcess::NotRunning) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(killAt - Clock::now()).count();
            if (!child.waitForReadyRead(int(left) - 1))
                continue;
            out += child.readAllStandardOutput();
            if (run.saveMs == 0 && out.contains("saved\n"))
                run.saveMs = msBetween(started, Clock::now());
        }
        sleepUntil(killAt);
        if (child.state() != QProcess::NotRunning)
            ::kill(pid_t(child.processId()), SIGKILL);
    } else if (run.reachedSave && waitFor("saved\n")) {
        run.saveMs = msBetween(started, Clock::now());
    }
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        run.errors += QStringLiteral("did not end; ");
    }
    out += child.readAllStandardOutput();
    run.saveReturned = out.contains("saved\n");
    run.killed = child.exitStatus() == QProcess::CrashExit;
    if (!run.killed && child.exitCode() != 0)
        run.errors += QString::fromUtf8(child.readAllStandardError());
    return run;
}

// The work file holds the former model again, and nothing is left of the
// last run (a journal left by a kill would be rolled back into the copy).
void TestCrashSave::restoreFormer()
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(m_work + QLatin1String(suffix));
    QVERIFY(QFile::copy(m_former, m_work));
}

// "former" or "new" when the file holds that whole model, else what is
// wrong with it.
QString TestCrashSave::outcome(const QString &path) const
{
    QStringList integrity;
    try {
        platform::Connection c;
        c.setConnectionString(platform::Connection::connectionStringFor(path));
        c.Open();
        platform::Query q(c);
        q.SQL = QStringList{QStringLiteral("pragma integrity_check")};
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            integrity << q.FieldAsString(0);
    } catch (const platform::Error &e) {
        return QStringLiteral("integrity_check refused: ") + e.message();
    }
    if (integrity != QStringList{QStringLiteral("ok")})
        return QStringLiteral("integrity_check: ") + integrity.join(QStringLiteral("; ")).left(300);

    try {
        const OpenedModel opened = OpenModel(path);
        const QString print = ModelFingerprint(*opened.model.RootLevel);
        if (print == m_formerPrint)
            return QStringLiteral("former");
        if (print == m_newPrint)
            return QStringLiteral("new");
        const ModelCounts c = CountModel(*opened.model.RootLevel);
        return QStringLiteral("torn: %1 levels, %2 elements, %3 arches, %4 tables (fingerprint %5)")
            .arg(c.Levels)
            .arg(c.Elements)
            .arg(c.Arches)
            .arg(c.Tables)
            .arg(FingerprintDigest(print));
    } catch (const platform::Error &e) {
        return QStringLiteral("load refused: ") + e.message();
    }
}

void TestCrashSave::aKilledSaveLeavesTheFormerOrTheNewModel()
{
    // Saves left alone tell how long a save takes here. The kills are spread
    // over the shortest save seen so far, this one or a later one that
    // returned before its kill, so that a slow moment does not push them
    // past the end.
    double saveMs = 0;
    for (int i = 0; i < 2; ++i) {
        restoreFormer();
        const ChildRun whole = runChild(childArguments(false), std::nullopt);
        QVERIFY2(whole.reachedSave && whole.saveReturned && !whole.killed, qPrintable(whole.errors));
        QCOMPARE(outcome(m_work), QStringLiteral("new"));
        qInfo("a whole save takes %.0f ms", whole.saveMs);
        saveMs = i == 0 ? whole.saveMs : std::min(saveMs, whole.saveMs);
    }

    // 20 kills evenly over the save, then 8 more over its last tenth and a
    // little past it, where the commit writes the file.
    const int even = 20, late = 8, kills = even + late;
    int landed = 0, former = 0, latest = 0;
    QStringList wrong;
    for (int i = 0; i < kills; ++i) {
        restoreFormer();
        const double fraction = i < even ? (i + 0.5) / even : 0.9 + 0.15 * (i - even + 0.5) / late;
        const double delay = saveMs * fraction;
        const ChildRun run = runChild(childArguments(false), delay);
        QVERIFY2(run.reachedSave, qPrintable(run.errors));
        if (run.saveMs > 0)
            saveMs = std::min(saveMs, run.saveMs);
        // Killed before the save returned: the kill landed during the save.
        const bool duringSave = run.killed && !run.saveReturned;
        landed += duringSave ? 1 : 0;
        const QString result = outcome(m_work);
        former += result == QLatin1String("former") ? 1 : 0;
        latest += result == QLatin1String("new") ? 1 : 0;
        const QString line = QStringLiteral("kill at %1 ms%2: %3")
                                 .arg(delay, 0, 'f', 0)
                                 .arg(duringSave ? QString() : QStringLiteral(" (after the save)"))
                                 .arg(result);
        qInfo("%s", qPrintable(line));
        if (result != QLatin1String("former") && result != QLatin1String("new"))
            wrong << line;
    }
    qInfo("%d kills, %d during the save: %d former model, %d new model; shortest save %.0f ms", kills, landed, former,
        latest, saveMs);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    QVERIFY2(
        landed >= 10, qPrintable(QStringLiteral("only %1 of %2 kills landed during the save").arg(landed).arg(kills)));
}

// The control case: the same statements, each committed on its own, torn by
// a kill. Shows that the check above would see a save that is not atomic.
void TestCrashSave::withoutTheTransactionAKillTearsTheModel()
{
    int torn = 0;
    QStringList results;
    for (double delay : {100.0, 300.0, 600.0}) {
        restoreFormer();
        const ChildRun run = runChild(childArguments(true), delay);
        QVERIFY2(run.reachedSave, qPrintable(run.errors));
        const QString result = outcome(m_work);
        results << QStringLiteral("kill at %1 ms%2: %3")
                       .arg(delay)
                       .arg(run.saveReturned ? QStringLiteral(" (after the save)") : QString())
                       .arg(result);
        torn += result != QLatin1String("former") && result != QLatin1String("new") ? 1 : 0;
    }
    qInfo("%s", qPrintable(results.join(QLatin1Char('\n'))));
    QVERIFY2(torn >= 1, qPrintable(results.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestCrashSave)
#include "tst_crashsave.moc"
