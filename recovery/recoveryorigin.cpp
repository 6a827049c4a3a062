#include "recovery/recoveryorigin.h"

#include "platform/database.h"
#include "platform/error.h"

namespace {

void run(platform::Query &query, const QString &statement)
{
    query.SQL = QStringList{statement};
    query.ExecSQL();
}

} // namespace

void WriteRecoveryOrigin(platform::Query &query, const RecoveryOrigin &origin)
{
    run(query, QStringLiteral("Drop Table If Exists RecoveryOrigin"));
    // A path may be longer than any varchar the engine allows.
    run(query, QStringLiteral("Create Table RecoveryOrigin(File text, Revision integer, WrittenAt varchar(32))"));
    query.SQL = QStringList{
        QStringLiteral("Insert into RecoveryOrigin (File, Revision, WrittenAt) values (:File, :Revision, :WrittenAt)")};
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
    query.SQL = QStringList{QStringLiteral("Select File, Revision, WrittenAt from RecoveryOrigin")};
    query.Open();
    if (query.Eof())
        throw platform::Error(QStringLiteral("it tells nothing of its origin"));
    RecoveryOrigin origin;
    origin.file = query.FieldAsString(0);
    origin.revision = query.FieldValue(1).toLongLong();
    origin.writtenAt = QDateTime::fromString(query.FieldAsString(2), Qt::ISODateWithMs);
    query.Close();
    if (!origin.writtenAt.isValid())
        throw platform::Error(QStringLiteral("it tells no time it was written"));
    origin.writtenAt = origin.writtenAt.toUTC();
    return origin;
}
