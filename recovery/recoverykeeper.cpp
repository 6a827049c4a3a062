#include "recovery/recoverykeeper.h"

#include "core/error.h"
#include "core/shownpath.h"
#include "database/database.h"
#include "history/modelhistory.h"
#include "model/state.h"
#include "recovery/recoveryfolder.h"
#include "recovery/recoveryoffer.h"
#include "recovery/recoveryorigin.h"
#include "storage/columns.h"
#include "storage/modelfilewrite.h"
#include "storage/modelrows.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace {

// Long enough that a burst of edits makes one copy, short enough that
// little is lost; not restarted by further changes, so that continuous
// editing is still kept every second.
constexpr int WriteDelayMs = 1000;

// What the user is told of a copy not written: it speaks of the copy, for
// nobody asked for a save, and of what to do.
QString notWritten(const QString &copy, QString problem)
{
    if (!problem.endsWith(QLatin1Char('.')))
        problem += QLatin1Char('.');
    return QStringLiteral("The recovery copy %1 could not be written: %2 Until a copy is written, a crash loses the "
                          "changes made since the last one; save the model to keep them.")
        .arg(platform::ShownPath(copy), problem);
}

QString lockProblem(QLockFile::LockError error)
{
    switch (error) {
    case QLockFile::LockFailedError:
        return QStringLiteral("another editor holds it");
    case QLockFile::PermissionError:
        return QStringLiteral("the folder is not writable");
    default:
        return QStringLiteral("it cannot be made");
    }
}

} // namespace

RecoveryKeeper::RecoveryKeeper(DiagramState &model, ModelHistory &history, QObject *parent)
    : QObject(parent), m_model(model), m_history(history), m_worker(new QObject)
{
    m_store.path = m_copyPath = NewRecoveryCopyPath();
    m_timer.setSingleShot(true);
    m_timer.setInterval(WriteDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryKeeper::writeNow);
    connect(&history, &ModelHistory::changed, this, &RecoveryKeeper::historyChanged);

    // One worker, so that writes and removals happen in the order asked.
    m_thread.setObjectName(QStringLiteral("recovery"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

RecoveryKeeper::~RecoveryKeeper()
{
    m_timer.stop();
    queueRemoval();
    QMetaObject::invokeMethod(m_worker, [this] { m_store.lock.reset(); }, Qt::QueuedConnection);
    // An event loop told to quit leaves the jobs still queued undone.
    QMetaObject::invokeMethod(m_worker, [] { }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void RecoveryKeeper::setOrigin(const QString &file, qint64 revision)
{
    m_origin = KeptOrigin(file);
    m_revision = revision;
}

void RecoveryKeeper::scheduleWrite()
{
    m_forced = true;
    if (!m_timer.isActive())
        m_timer.start();
}

void RecoveryKeeper::adopt(RecoveryCopy &&copy)
{
    queueRemoval();
    // The lock travels to the worker; a raw pointer, since a queued job is
    // copied.
    QLockFile *lock = copy.lock.release();
    QMetaObject::invokeMethod(m_worker, [this, file = copy.file, lock] {
        m_store.path = file;
        m_store.lock.reset(lock);
    }, Qt::QueuedConnection);
    m_copyPath = copy.file;
    m_mayExist = true;
    setOrigin(copy.origin, copy.revision);
    scheduleWrite();
}

void RecoveryKeeper::waitUntilIdle()
{
    // The worker takes jobs in order: when this empty one has run, so has
    // every one before it, and their answers wait in this thread's queue.
    QMetaObject::invokeMethod(m_worker, [] { }, Qt::BlockingQueuedConnection);
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void RecoveryKeeper::historyChanged()
{
    if (m_history.modified()) {
        if (!m_timer.isActive())
            m_timer.start();
        return;
    }
    m_timer.stop();
    m_forced = false;
    queueRemoval();
}

void RecoveryKeeper::writeNow()
{
    if (!m_history.modified() && !m_forced)
        return;
    m_forced = false;

    std::shared_ptr<const ModelRows> rows;
    try {
        rows = std::make_shared<const ModelRows>(CollectModelRows(*m_model.RootLevel));
    } catch (const ColumnSizeError &e) {
        report(QStringLiteral("The recovery copy %1 could not be written: %2. Shorten it: until then, a crash loses "
                              "the changes made since the last copy.")
                   .arg(platform::ShownPath(m_copyPath), e.fact()));
        return;
    } catch (const platform::Error &e) {
        report(notWritten(m_copyPath, e.message()));
        return;
    }

    const RecoveryOrigin origin{m_origin, m_revision, QDateTime::currentDateTimeUtc()};
    const quint64 number = ++m_writes;
    m_newest.store(number);
    m_mayExist = true;
    QMetaObject::invokeMethod(m_worker, [this, rows, origin, number] {
        if (m_newest.load() != number)
            return;
        QElapsedTimer clock;
        clock.start();
        QString problem = m_store.lock ? QString() : takeLock(m_store);
        if (problem.isEmpty()) {
            try {
                ModelFileSeed seed;
                seed.alsoWrite = [&origin](platform::Connection &, platform::Query &query) {
                    WriteRecoveryOrigin(query, origin);
                };
                WriteModelFile(m_store.path, *rows, seed);
            } catch (const platform::Error &e) {
                problem = e.message();
            } catch (const std::exception &e) {
                problem = QString::fromLocal8Bit(e.what());
            }
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (problem.isEmpty())
            QMetaObject::invokeMethod(this, [this, ms] { writeDone(ms); }, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(this, [this, problem, path = m_store.path] {
                report(notWritten(path, problem));
            }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void RecoveryKeeper::queueRemoval()
{
    if (!m_mayExist)
        return;
    // Writes still queued are of a model that no longer needs keeping.
    m_newest.store(++m_writes);
    QMetaObject::invokeMethod(m_worker, [this] {
        if (m_store.lock)
            QFile::remove(m_store.path);
    }, Qt::QueuedConnection);
}

QString RecoveryKeeper::takeLock(Store &store)
{
    const QString folder = QFileInfo(store.path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("the folder %1 cannot be made.").arg(platform::ShownPath(folder));
    // The copies hold unsaved work: nobody else may read them, whatever the
    // umask lets the files themselves be.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    auto lock = std::make_unique<QLockFile>(RecoveryLockOf(store.path));
    // Held for as long as the editor runs: only a dead holder makes it stale.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return QStringLiteral("its lock file %1 cannot be taken (%2).")
            .arg(platform::ShownPath(RecoveryLockOf(store.path)), lockProblem(lock->error()));
    store.lock = std::move(lock);
    return QString();
}

void RecoveryKeeper::report(const QString &message)
{
    if (m_reported)
        return;
    m_reported = true;
    emit failed(message);
}

void RecoveryKeeper::writeDone(double ms)
{
    // A failure after this one is news again.
    m_reported = false;
    m_lastWriteMs = ms;
    emit written();
}
