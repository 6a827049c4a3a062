#include "recovery/recoveryorigin.h"

#include "core/error.h"
#include "database/database.h"
#include "database/serverlocation.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

void run(platform::Query &query, const QString &statement)
{
    query.SQL = QStringList{statement};
    query.ExecSQL();
}

QString bracketed(const QString &table)
{
    return QLatin1Char('[') + table + QLatin1Char(']');
}

// The longest time text a copy's row may hold: ISO 8601 with milliseconds
// and an offset is 29 characters.
constexpr int LongestTime = 64;

} // namespace

QString KeptOrigin(const QString &location)
{
    if (location.isEmpty())
        return QString();
    if (platform::ServerLocation::isServerUrl(location)) {
        try {
            return platform::ServerLocation::parse(location).url();
        } catch (const platform::Error &) {
            // Not a location the program opens (one with a password, say):
            // nothing is kept rather than the text.
            return QString();
        }
    }
    // The folder the editor runs in now is not the one a restore runs in.
    return QFileInfo(location).absoluteFilePath();
}

QString OriginRefusal(const QString &origin)
{
    if (origin.isEmpty())
        return QString();
    if (origin.size() > LongestOrigin)
        return QStringLiteral("its origin is longer than %1 characters").arg(LongestOrigin);
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    if (origin.contains(control))
        return QStringLiteral("its origin holds a control character");
    if (platform::ServerLocation::isServerUrl(origin)) {
        try {
            platform::ServerLocation::parse(origin);
        } catch (const platform::Error &) {
            // The parser's reason may quote the URL, password and all.
            return QStringLiteral("its origin is not a server location the program opens, or holds a password");
        }
        return QString();
    }
    if (!QDir::isAbsolutePath(origin))
        return QStringLiteral("its origin is not an absolute path");
    return QString();
}

void WriteRecoveryOrigin(platform::Query &query, const RecoveryOrigin &origin)
{
    const QString table = bracketed(RecoveryOriginTable());
    // A path may be longer than any varchar the engine allows.
    run(query, QStringLiteral("Create Table %1(File text, Revision integer, WrittenAt varchar(32))").arg(table));
    query.SQL = QStringList{
        QStringLiteral("Insert into %1 (File, Revision, WrittenAt) values (:File, :Revision, :WrittenAt)").arg(table)};
    query.clearParameters();
    query.setParameter(QStringLiteral("File"), origin.file);
    query.setParameter(QStringLiteral("Revision"), origin.revision);
    query.setParameter(QStringLiteral("WrittenAt"), origin.writtenAt.toUTC().toString(Qt::ISODateWithMs));
    query.ExecSQL();
    query.clearParameters();
}

RecoveryOrigin ReadRecoveryOrigin(const QString &path)
{
    platform::Connection connection;
    connection.setConnectionString(platform::Connection::connectionStringFor(path));
    connection.setReadOnly(true);
    connection.Open();
    platform::Query query(connection);

    // The table of today's copies first; an older copy's otherwise.
    query.SQL = QStringList{QStringLiteral("select name from sqlite_master where type = 'table' and name in ('%1', '%2') "
                                           "order by name = '%1' desc limit 1")
                                .arg(RecoveryOriginTable(), OldRecoveryOriginTable())};
    query.Open();
    if (query.Eof())
        throw platform::Error(QStringLiteral("it tells nothing of its origin"));
    const QString table = query.FieldAsString(0);
    query.Close();

    // Lengths and kinds are looked at by the engine: a text beyond the
    // bounds is never fetched, and a table of many rows never read.
    query.SQL = QStringList{
        QStringLiteral("select typeof(File), length(File), case when length(File) <= %2 then File end, Revision, "
                       "typeof(WrittenAt), case when length(WrittenAt) <= %3 then WrittenAt end from %1 limit 2")
            .arg(bracketed(table))
            .arg(LongestOrigin)
            .arg(LongestTime)};
    query.Open();
    if (query.Eof())
        throw platform::Error(QStringLiteral("it tells nothing of its origin"));
    const QString fileType = query.FieldAsString(0);
    const qint64 fileLength = query.FieldValue(1).toLongLong();
    RecoveryOrigin origin;
    origin.file = query.FieldAsString(2);
    origin.revision = query.FieldValue(3).toLongLong();
    const QString timeType = query.FieldAsString(4);
    const QString writtenAt = query.FieldAsString(5);
    query.Next();
    const bool more = !query.Eof();
    query.Close();

    if (more)
        throw platform::Error(QStringLiteral("it tells of more than one origin"));
    if (fileType != QLatin1String("text") && fileType != QLatin1String("null"))
        throw platform::Error(QStringLiteral("its origin is not a text"));
    if (fileLength > LongestOrigin)
        throw platform::Error(QStringLiteral("its origin is longer than %1 characters").arg(LongestOrigin));
    if (const QString refusal = OriginRefusal(origin.file); !refusal.isEmpty())
        throw platform::Error(refusal);
    if (timeType == QLatin1String("text"))
        origin.writtenAt = QDateTime::fromString(writtenAt, Qt::ISODateWithMs);
    if (!origin.writtenAt.isValid())
        throw platform::Error(QStringLiteral("it tells no time it was written"));
    origin.writtenAt = origin.writtenAt.toUTC();
    return origin;
}
