#include "storage/revision.h"

#include "platform/database.h"
#include "platform/error.h"

#include <QDateTime>
#include <QList>
#include <QVariant>
#include <QSysInfo>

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
    // Made at a file's first save; "if not exists" for a second editor
    // saving a moment later.
    if (connection.GetFieldNames(RevisionTable()).isEmpty())
        run(query, QStringLiteral("Create Table If Not Exists ModelRevision(Revision integer, SavedAt varchar(32), "
                                  "SavedBy varchar(255))"));
    StoredRevision next{loaded + 1, QDateTime::currentDateTimeUtc().toString(Qt::ISODate), SaverName()};
    write(query,
        QStringLiteral("Update ModelRevision Set Revision = :Next, SavedAt = :SavedAt, SavedBy = :SavedBy "
                       "Where Revision = :Loaded"),
        next, {{QStringLiteral("Loaded"), loaded}});
    if (query.RowsAffected() == 1)
        return next;

    const StoredRevision stored = ReadRevision(connection, query);
    if (stored.Number == 0 && loaded == 0) {
        // The first save of a file that had no revision yet.
        write(query,
            QStringLiteral("Insert into ModelRevision (Revision, SavedAt, SavedBy) values (:Next, :SavedAt, :SavedBy)"),
            next);
        return next;
    }
    throw platform::Error(QStringLiteral("The model was saved by %1 at %2 after you loaded it; your save was not "
                                         "written. Use Save As to keep your version, or Load to see theirs.")
                              .arg(stored.SavedBy.isEmpty() ? QStringLiteral("another editor") : stored.SavedBy,
                                  shownTime(stored.SavedAt)));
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
