#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

struct DiagramState;
struct RecoveryCopy;
class ModelHistory;
class QLockFile;

// Keeps a recovery copy of the model while it differs from what was last
// loaded or saved: about a second after a change, the model's rows are
// taken on this thread and written on a worker thread of its own, so that
// editing never waits for the disk. The copy goes when the model is saved,
// discarded or replaced, and when the keeper ends.
//
// The copy is a model database of its own in RecoveryFolder(), named after
// this editor, beside a lock file that tells other editors it is alive.
class RecoveryKeeper : public QObject
{
    Q_OBJECT
public:
    RecoveryKeeper(DiagramState &model, ModelHistory &history, QObject *parent = nullptr);
    // A normal end: the copy is removed and its lock released.
    ~RecoveryKeeper() override;

    // Where the model shown came from, recorded in every copy: after a
    // load, a Save As or a new model. A file is kept by its absolute path, a
    // server by its URL without a password.
    void setOrigin(const QString &file, qint64 revision);
    // Writes a copy soon although no change came (a model just restored).
    void scheduleWrite();
    // Takes a restored copy as this keeper's own, file and lock, with its
    // origin, and writes over it soon.
    void adopt(RecoveryCopy &&copy);
    // Returns when the worker has done every write and removal asked so far
    // and their signals were emitted.
    void waitUntilIdle();

    QString copyPath() const { return m_copyPath; }
    // How long the worker took for the last copy it wrote.
    double lastWriteMs() const { return m_lastWriteMs; }

signals:
    // A copy has just been put in place.
    void written();
    // A copy could not be written; told once until a copy is written
    // again, editing goes on.
    void failed(const QString &message);

private:
    // The copy's file and lock, touched by jobs on the worker thread only,
    // so that no folder, lock or file operation ever keeps editing waiting.
    struct Store
    {
        QString path;
        std::unique_ptr<QLockFile> lock;
    };

    void historyChanged();
    void writeNow();
    void queueRemoval();
    // On the worker: the lock of the copy, taken at the first write.
    static QString takeLock(Store &store);
    void report(const QString &message);
    void writeDone(double ms);

    DiagramState &m_model;
    ModelHistory &m_history;
    QTimer m_timer;
    QThread m_thread;
    QObject *m_worker;
    Store m_store;
    QString m_copyPath; // the store's path, as this thread knows it
    // A write or an adoption was asked for: there may be a copy to remove.
    bool m_mayExist = false;
    QString m_origin;
    qint64 m_revision = 0;
    bool m_forced = false;
    bool m_reported = false;
    double m_lastWriteMs = 0;
    // The newest write asked for: an older one still queued behind a slow
    // write is skipped, since a newer model follows it.
    std::atomic<quint64> m_newest = 0;
    quint64 m_writes = 0;
};
