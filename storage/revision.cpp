#include "storage/revision.h"

#include "core/error.h"
#include "core/shownpath.h"
#include "core/showntext.h"
#include "database/database.h"
#include "database/serverlocation.h"
#include "database/transaction.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QVariant>
#include <QSysInfo>

#include <optional>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

void run(platform::Query &query, const QString &statement)
{
    query.Close();
    query.SQL = QStringList{statement};
    query.ExecSQL();
}

// Runs a statement that writes the revision next, given as :Next,
// :SavedAt and :SavedBy, and others.
void write(platform::Query &query, const QString &statement, const StoredRevision &next,
    const QList<std::pair<QString, QVariant>> &others = {})
{
    query.Close();
    query.SQL = QStringList{statement};
    query.clearParameters();
    query.setParameter(QStringLiteral("Next"), next.Number);
    query.setParameter(QStringLiteral("SavedAt"), next.SavedAt);
    query.setParameter(QStringLiteral("SavedBy"), next.SavedBy);
    for (const auto &[name, value] : others)
        query.setParameter(name, value);
    query.ExecSQL();
}

StoredRevision rowOf(platform::Query &query)
{
    StoredRevision r;
    r.Number = query.FieldValue(0).toLongLong();
    r.SavedAt = query.FieldAsString(1);
    r.SavedBy = query.FieldAsString(2);
    return r;
}

// The stored time as the user's clock shows it.
QString shownTime(const QString &savedAt)
{
    if (savedAt.isEmpty())
        return QStringLiteral("an unknown time");
    const QDateTime at = QDateTime::fromString(savedAt, Qt::ISODate);
    return at.isValid() ? at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : savedAt;
}

QString savedByAndAt(const StoredRevision &stored)
{
    return QStringLiteral("%1 at %2")
        .arg(stored.SavedBy.isEmpty() ? QStringLiteral("another editor") : platform::ShownText(stored.SavedBy),
            platform::ShownText(shownTime(stored.SavedAt), 40));
}

// On a server the listeners hear of the save when it commits, and of
// nothing when it is rolled back.
void announce(platform::Connection &connection, platform::Query &query, const StoredRevision &next)
{
    if (!platform::ServerLocation::isServerUrl(connection.dataSource()))
        return;
    query.Close();
    query.SQL = QStringList{QStringLiteral("select pg_catalog.pg_notify(:Channel, :Payload)")};
    query.clearParameters();
    query.setParameter(QStringLiteral("Channel"), RevisionChannel());
    query.setParameter(QStringLiteral("Payload"), RevisionPayload(next));
    query.Open();
    query.Close();
}

// Who saves: on a server the login, which tells apart two people at one
// machine account, with the machine's user@host beside it; on a file the
// machine's user@host.
QString saverOn(platform::Connection &connection, platform::Query &query)
{
    if (!platform::ServerLocation::isServerUrl(connection.dataSource()))
        return SaverName();
    query.Close();
    query.SQL = QStringList{QStringLiteral("select session_user")};
    query.clearParameters();
    query.Open();
    const QString login = query.Eof() ? QString() : query.FieldAsString(0);
    query.Close();
    return (login + QStringLiteral(" (") + SaverName() + QLatin1Char(')')).left(255);
}

// Where the user sees theirs: a server model is not opened by "Load".
QString theirsBy(const platform::Connection &connection)
{
    return platform::ServerLocation::isServerUrl(connection.dataSource())
        ? QStringLiteral("\"Открыть модель на сервере…\"")
        : QStringLiteral("Load");
}

// Why a save into a file that another one took the place of is refused.
QString replacedRefusal(const QString &path)
{
    const QString shown = platform::ShownPath(path);
    const QString choice = QStringLiteral("your save was not written. Use Save As to keep your version");
    if (!QFileInfo::exists(path))
        return QStringLiteral("%1 was moved or deleted after you loaded it; %2.").arg(shown, choice);
    if (const auto stored = RevisionAt(path))
        return QStringLiteral("The file %1 was replaced after you loaded it: the model in it now was saved by %2; "
                              "%3, or Load to see theirs.")
            .arg(shown, savedByAndAt(*stored), choice);
    return QStringLiteral("The file %1 was replaced by another program after you loaded it; %2, or Load to see "
                          "what it holds now.")
        .arg(shown, choice);
}

} // namespace

StoredRevision ReadRevision(platform::Connection &connection, platform::Query &query)
{
    if (connection.GetFieldNames(RevisionTable()).isEmpty())
        return {};
    query.Close();
    query.SQL = QStringList{QStringLiteral("select Revision, SavedAt, SavedBy from ModelRevision "
                                           "order by Revision desc limit 1")};
    query.clearParameters();
    query.Open();
    const StoredRevision r = query.Eof() ? StoredRevision{} : rowOf(query);
    query.Close();
    return r;
}

StoredRevision MoveRevisionOn(platform::Connection &connection, platform::Query &query, qint64 loaded)
{
    // Written into, a file renamed over or deleted would keep nothing.
    if (connection.fileReplaced())
        throw platform::Error(replacedRefusal(connection.dataSource()));
    // Made at a file's first save; "if not exists" for a second editor
    // saving a moment later.
    if (connection.GetFieldNames(RevisionTable()).isEmpty())
        run(query, QStringLiteral("Create Table If Not Exists ModelRevision(Revision integer, SavedAt varchar(32), "
                                  "SavedBy varchar(255))"));
    StoredRevision next{loaded + 1, QDateTime::currentDateTimeUtc().toString(Qt::ISODate), saverOn(connection, query)};
    write(query,
        QStringLiteral("Update ModelRevision Set Revision = :Next, SavedAt = :SavedAt, SavedBy = :SavedBy "
                       "Where Revision = :Loaded"),
        next, {{QStringLiteral("Loaded"), loaded}});
    if (query.RowsAffected() == 1) {
        announce(connection, query, next);
        return next;
    }

    const StoredRevision stored = ReadRevision(connection, query);
    if (stored.Number == 0 && loaded == 0) {
        // The first save of a file that had no revision yet.
        write(query,
            QStringLiteral("Insert into ModelRevision (Revision, SavedAt, SavedBy) values (:Next, :SavedAt, :SavedBy)"),
            next);
        announce(connection, query, next);
        return next;
    }
    throw platform::Error(QStringLiteral("The model was saved by %1 after you loaded it; your save was not "
                                         "written. Use Save As to keep your version, or %2 to see theirs.")
                              .arg(savedByAndAt(stored), theirsBy(connection)));
}

QString SaverName()
{
    QString login = qEnvironmentVariable("USER");
    if (login.isEmpty())
        login = qEnvironmentVariable("USERNAME");
#ifdef Q_OS_UNIX
    // A service or a shell started without a login sets neither.
    if (login.isEmpty())
        if (const passwd *account = getpwuid(geteuid()))
            login = QString::fromLocal8Bit(account->pw_name);
#endif
    if (login.isEmpty())
        login = QStringLiteral("unknown");
    return (login + QLatin1Char('@') + QSysInfo::machineHostName()).left(255);
}

std::optional<StoredRevision> RevisionAt(const QString &path, int busyTimeout)
{
    try {
        platform::Connection now;
        now.setConnectionString(platform::Connection::connectionStringFor(path));
        now.setReadOnly(true);
        now.setBusyTimeout(busyTimeout);
        now.Open();
        platform::Query query(now);
        platform::Transaction read(now);
        const StoredRevision stored = ReadRevision(now, query);
        read.rollback();
        if (stored.Number > 0)
            return stored;
    } catch (const platform::Error &) {
        // Not a model file, or unreadable: it tells nothing.
    }
    return std::nullopt;
}

QString RevisionPayload(const StoredRevision &revision)
{
    const QJsonObject o{{QStringLiteral("revision"), revision.Number},
        {QStringLiteral("savedAt"), revision.SavedAt}, {QStringLiteral("savedBy"), revision.SavedBy}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}
