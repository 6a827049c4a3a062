#include "app/savewatch.h"

#include "core/error.h"
#include "database/database.h"
#include "database/serverlocation.h"
#include "database/transaction.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>

namespace {

// A save commits in several writes to the file and its journal: one read
// for a burst of them; a read that meets the commit is made again.
constexpr int settleMs = 150;
// Network and some container file systems send no change events.
constexpr int pollMs = 1000;
// The revision is read between other editors' writes, never waiting long
// for one: the window must stay responsive.
constexpr int readWaitMs = 200;
// Notifications come in bursts (and anyone may send them): one read of the
// server for all that arrive this close together.
constexpr int heardMs = 100;

bool sameSave(const StoredRevision &a, const StoredRevision &b)
{
    return a.Number == b.Number && a.SavedAt == b.SavedAt && a.SavedBy == b.SavedBy;
}

} // namespace

SaveWatch::SaveWatch(platform::Connection &connection, std::function<qint64()> knownRevision, QObject *parent)
    : QObject(parent), m_connection(connection), m_known(std::move(knownRevision))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    m_poll.setInterval(pollMs);
    connect(&m_settle, &QTimer::timeout, this, &SaveWatch::readFile);
    m_heard.setSingleShot(true);
    m_heard.setInterval(heardMs);
    connect(&m_heard, &QTimer::timeout, this, &SaveWatch::readServer);
    connect(&m_poll, &QTimer::timeout, this, &SaveWatch::fileTouched);
    // Counted from the first change, so that a busy folder cannot put the
    // reading off for ever.
    auto soon = [this] {
        if (!m_settle.isActive())
            m_settle.start();
    };
    connect(&m_files, &QFileSystemWatcher::fileChanged, this, soon);
    connect(&m_files, &QFileSystemWatcher::directoryChanged, this, soon);
}

void SaveWatch::rewatch()
{
    m_location = m_connection.Connected() ? m_connection.dataSource() : QString();
    m_told = {};
    m_settle.stop();
    m_poll.stop();
    m_heard.stop();
    if (const QStringList watched = m_files.files() + m_files.directories(); !watched.isEmpty())
        m_files.removePaths(watched);
    if (m_driver && m_driver != QSqlDatabase::database(m_connection.sqlName(), false).driver()) {
        m_driver->disconnect(this);
        m_driver = nullptr;
    }
    if (m_location.isEmpty())
        return;
    if (platform::ServerLocation::isServerUrl(m_location))
        listen();
    else
        watchFile();
}

void SaveWatch::listen()
{
    QSqlDriver *driver = QSqlDatabase::database(m_connection.sqlName(), false).driver();
    if (!driver)
        return;
    if (m_driver != driver) {
        m_driver = driver;
        connect(driver, &QSqlDriver::notification, this,
            [this](const QString &channel, QSqlDriver::NotificationSource source, const QVariant &) {
                heard(channel, int(source));
            });
    }
    // LISTEN lasts as long as the server's session: a new connection
    // listens anew.
    if (!driver->subscribedToNotifications().contains(RevisionChannel()))
        driver->subscribeToNotification(RevisionChannel());
}

void SaveWatch::heard(const QString &channel, int source)
{
    // The editor's own save comes back on its own session.
    if (channel != RevisionChannel() || source == QSqlDriver::SelfSource)
        return;
    if (!m_heard.isActive())
        m_heard.start();
}

void SaveWatch::readServer()
{
    if (m_location.isEmpty() || !platform::ServerLocation::isServerUrl(m_location) || !m_connection.Connected())
        return;
    // Heard while the editor's own transaction waits for a lock: read
    // when it is over.
    if (m_connection.inTransaction()) {
        m_heard.start();
        return;
    }
    try {
        platform::Query query(m_connection);
        platform::Transaction read(m_connection);
        const StoredRevision stored = ReadRevision(m_connection, query);
        read.rollback();
        if (stored.Number > m_known())
            tell(stored);
    } catch (const platform::Error &) {
        // Unread, nothing is told; the next save says what is wrong.
    }
}

void SaveWatch::watchFile()
{
    const QFileInfo file(m_location);
    m_files.addPath(file.absolutePath());
    m_files.addPath(m_location);
    m_read = {file.lastModified(), file.metadataChangeTime(), file.size()};
    m_poll.start();
}

void SaveWatch::fileTouched()
{
    const QFileInfo file(m_location);
    const Look now{file.lastModified(), file.metadataChangeTime(), file.size()};
    if (now != m_read && !m_settle.isActive())
        readFile();
}

void SaveWatch::readFile()
{
    if (m_location.isEmpty() || platform::ServerLocation::isServerUrl(m_location))
        return;
    // A file renamed over the watched one is watched no longer.
    if (!m_files.files().contains(m_location) && QFileInfo::exists(m_location))
        m_files.addPath(m_location);
    const QFileInfo file(m_location);
    const Look now{file.lastModified(), file.metadataChangeTime(), file.size()};
    const auto revision = RevisionAt(m_location, readWaitMs);
    if (!revision)
        return; // locked by a save under way, or no model: read again when it changes or at the next poll
    m_read = now;
    // A file renamed over this one tells its own revision, which may be
    // lower than the one loaded here.
    if (revision->Number > m_known() || m_connection.fileReplaced())
        tell(*revision);
}

void SaveWatch::tell(const StoredRevision &revision)
{
    if (sameSave(revision, m_told))
        return;
    m_told = revision;
    emit savedElsewhere(revision);
}
