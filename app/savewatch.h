#pragma once

#include "storage/revision.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QSqlDriver;

namespace platform {
class Connection;
} // namespace platform

// Watches the model database the connection has open for saves by other
// editors: on a server it listens for the notification a save sends when it
// commits, and then reads the revision table itself (anyone who may connect
// may notify, so what a notification says is never shown); on a file it
// watches the file and its folder (another editor's Save As renames a file
// over it) and reads the file's revision. Only a revision newer than the
// one the editor loaded or saved last is told, so the editor's own saves
// never are.
class SaveWatch : public QObject
{
    Q_OBJECT
public:
    SaveWatch(platform::Connection &connection, std::function<qint64()> knownRevision,
        QObject *parent = nullptr);

    // Another database took the connection, or none is open now: watches
    // what it has open.
    void rewatch();

signals:
    // Someone else saved the model open: the revision they wrote.
    void savedElsewhere(const StoredRevision &revision);

private:
    void listen();
    void heard(const QString &channel, int source);
    void readServer();
    void watchFile();
    // The file looks changed since it was read last: read it soon.
    void fileTouched();
    void readFile();
    void tell(const StoredRevision &revision);

    platform::Connection &m_connection;
    std::function<qint64()> m_known;
    QString m_location;
    QPointer<QSqlDriver> m_driver;
    QFileSystemWatcher m_files;
    QTimer m_poll;    // for file systems that tell of no change
    QTimer m_settle;  // a save writes the file in several steps
    QTimer m_heard;   // one read of the server for a burst of notifications
    // The file as stat saw it at the last reading.
    struct Look
    {
        QDateTime modified;
        QDateTime changed;
        qint64 size = -1;
        bool operator==(const Look &) const = default;
    };
    Look m_read;
    // The save told last, so that a replaced file is told once.
    StoredRevision m_told;
};
