#include "platform/serverdialect.h"

#include "platform/error.h"
#include "platform/serverlocation.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace platform {

namespace {

// A server's refusal as one line: libpq ends its messages with a newline.
QString serverMessage(const QSqlError &e)
{
    QString text = engineMessage(e).trimmed();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QSqlQuery run(const QSqlDatabase &db, const QString &statement, const QStringList &values = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(statement))
        throw Error(serverMessage(q.lastError()));
    for (const QString &value : values)
        q.addBindValue(value);
    if (!q.exec())
        throw Error(serverMessage(q.lastError()));
    return q;
}

// The exact name of a table of the schema that matches in any letter case,
// its exact spelling first; empty when there is none.
QString tableNamed(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q = run(db,
        QStringLiteral("select table_name from information_schema.tables where table_schema = current_schema() "
                       "and lower(table_name) = lower(?) order by table_name = ? desc limit 1"),
        {table, table});
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace

void ServerDialect::open(const QString &name, const QString &url, const OpenSettings &settings) const
{
    const ServerLocation location = ServerLocation::parse(url);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (!db.isValid()) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw Error(QStringLiteral("Cannot connect to %1: the PostgreSQL driver of Qt is not installed "
                                   "(scripts/setup installs it).")
                        .arg(location.url()));
    }
    db.setHostName(location.host);
    db.setPort(location.port);
    db.setDatabaseName(location.database);
    db.setUserName(location.user);
    db.setPassword(settings.password);
    QStringList options{QStringLiteral("connect_timeout=10")};
    if (!location.sslMode.isEmpty())
        options << QStringLiteral("sslmode=") + location.sslMode;
    db.setConnectOptions(options.join(QLatin1Char(';')));
    QString failure;
    if (!db.open()) {
        failure = QStringLiteral("Cannot connect to %1: %2").arg(location.url(), serverMessage(db.lastError()));
    } else if (settings.readOnly) {
        QSqlQuery readOnly(db);
        if (!readOnly.exec(QStringLiteral("set session characteristics as transaction read only")))
            failure = QStringLiteral("Cannot connect to %1: %2").arg(location.url(), serverMessage(readOnly.lastError()));
    }
    // The password is wanted only to connect.
    db.setPassword(QString());
    if (!settings.password.isEmpty())
        failure.replace(settings.password, QStringLiteral("(password)"));
    if (!failure.isEmpty()) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw Error(failure);
    }
}

QStringList ServerDialect::tables(const QSqlDatabase &db) const
{
    QSqlQuery q = run(db, QStringLiteral("select table_name from information_schema.tables where table_schema = "
                                         "current_schema() order by table_type, table_name"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

std::vector<std::pair<QString, int>> ServerDialect::columns(const QSqlDatabase &db, const QString &table) const
{
    const QString name = tableNamed(db, table);
    std::vector<std::pair<QString, int>> columns;
    if (name.isEmpty())
        return columns;
    QSqlQuery q = run(db,
        QStringLiteral("select column_name, coalesce(character_maximum_length, 0) from information_schema.columns "
                       "where table_schema = current_schema() and table_name = ? order by ordinal_position"),
        {name});
    while (q.next())
        columns.emplace_back(q.value(0).toString(), q.value(1).toInt());
    return columns;
}

bool ServerDialect::isView(const QSqlDatabase &db, const QString &table) const
{
    const QString name = tableNamed(db, table);
    if (name.isEmpty())
        return false;
    QSqlQuery q = run(db,
        QStringLiteral("select table_type from information_schema.tables where table_schema = current_schema() "
                       "and table_name = ?"),
        {name});
    return q.next() && q.value(0).toString() == QLatin1String("VIEW");
}

QString ServerDialect::beginRead() const
{
    // Every table read in it sees the same committed state.
    return QStringLiteral("START TRANSACTION ISOLATION LEVEL REPEATABLE READ");
}

void ServerDialect::waitForSaves(const QSqlDatabase &db) const
{
    // A save drops the model tables and makes them again, which a snapshot
    // taken before it commits would read as empty tables. The lock waits
    // for such a save, and the snapshot is taken only after it, at the
    // first read. A missing table is the reader's to report.
    QSqlQuery q(db);
    q.exec(QStringLiteral("savepoint model_tables"));
    if (q.exec(QStringLiteral("lock table objects, arches, relations in access share mode")))
        q.exec(QStringLiteral("release savepoint model_tables"));
    else
        q.exec(QStringLiteral("rollback to savepoint model_tables"));
}

QString ServerDialect::beginWrite() const
{
    // The save's first write, to the revision row, locks it: a second saver
    // waits there and then finds the revision moved on.
    return QStringLiteral("START TRANSACTION");
}

QString ServerDialect::selectInOrder(const QString &table) const
{
    // A table made and filled by one save lies on its pages in the order
    // of its rows.
    return QStringLiteral("Select * from %1 order by ctid").arg(table);
}

QString ServerDialect::quote(const QString &name) const
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace platform
