#include "platform/serverdialect.h"

#include "platform/error.h"
#include "platform/lockwait.h"
#include "platform/serverlocation.h"
#include "platform/serverstatement.h"
#include "platform/serverteam.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace platform {

namespace {

// The exact name of a table of the schema that matches in any letter case,
// its exact spelling first; empty when there is none.
QString tableNamed(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q = RunOnServer(db,
        QStringLiteral("select table_name from information_schema.tables where table_schema = current_schema() "
                       "and lower(table_name) = lower(?) order by table_name = ? desc limit 1"),
        {table, table});
    return q.next() ? q.value(0).toString() : QString();
}

// Any number, the same in every editor: the lock names this program's saves.
const qint64 saveLock = 0x70726f636d6f64; // "procmod"

// The server's code for a lock not granted within lock_timeout.
const QLatin1String lockNotAvailable("55P03");

// Runs each locking statement in short tries, letting the windows repaint
// between them, until all are held or the wait is over; false when another
// session still holds one. A statement that fails otherwise (a table that
// is missing) is left to the statements after it to report.
bool lockInTries(const QSqlDatabase &db, const QStringList &statements)
{
    QSqlQuery q(db);
    // Each try waits this long inside the server; the rest of the
    // transaction is given the whole wait, so that no lock is waited for
    // without end.
    q.exec(QStringLiteral("set local lock_timeout = %1").arg(ServerDialect::LockTryMs));
    QElapsedTimer waited;
    waited.start();
    for (const QString &statement : statements) {
        for (;;) {
            // A refused lock would end the whole transaction without it.
            q.exec(QStringLiteral("savepoint model_lock"));
            if (q.exec(statement)) {
                q.exec(QStringLiteral("release savepoint model_lock"));
                break;
            }
            const QString code = q.lastError().nativeErrorCode();
            q.exec(QStringLiteral("rollback to savepoint model_lock"));
            if (code != lockNotAvailable)
                break;
            if (waited.elapsed() >= ServerDialect::LockWaitMs)
                return false;
            whileLocked();
        }
    }
    q.exec(QStringLiteral("set local lock_timeout = %1").arg(ServerDialect::LockWaitMs));
    return true;
}

// The session that holds the model's tables or its save lock, in what the
// server tells of it (its user always; the rest to its own user or a
// member of pg_read_all_stats).
QString holder(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool asked = q.exec(
        QStringLiteral("select a.usename, a.application_name, host(a.client_addr), a.pid, "
                       "extract(epoch from a.xact_start)::bigint, a.state "
                       "from pg_locks l join pg_stat_activity a on a.pid = l.pid "
                       "where l.pid <> pg_backend_pid() and (l.relation in (select c.oid from pg_class c "
                       "where c.relnamespace = (select oid from pg_namespace where nspname = current_schema()) "
                       "and c.relname in ('objects', 'arches', 'relations')) "
                       "or (l.locktype = 'advisory' and l.classid = %1 and l.objid = %2)) "
                       "order by l.granted desc, l.mode = 'AccessExclusiveLock' desc, a.xact_start limit 1")
            .arg(saveLock >> 32)
            .arg(saveLock & 0xffffffff));
    if (!asked || !q.next())
        return QStringLiteral("the server does not say which");
    QStringList parts{QStringLiteral("user ") + q.value(0).toString()};
    if (const QString program = q.value(1).toString(); !program.isEmpty())
        parts << QStringLiteral("program ") + program;
    if (const QString address = q.value(2).toString(); !address.isEmpty())
        parts << QStringLiteral("from ") + address;
    parts << QStringLiteral("process ") + q.value(3).toString();
    if (!q.value(4).isNull())
        parts << QStringLiteral("in a transaction since ")
                     + QDateTime::fromSecsSinceEpoch(q.value(4).toLongLong())
                           .toLocalTime()
                           .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (const QString state = q.value(5).toString(); !state.isEmpty())
        parts << state;
    return parts.join(QStringLiteral(", "));
}

// Why a save or a load gave up waiting, naming the session it waited for.
QString heldRefusal(const QSqlDatabase &db, bool save)
{
    return QStringLiteral("The model was not %1: another session holds the model's tables on the server (%2), "
                          "and the %3 waited %4 seconds for it. %5")
        .arg(save ? QStringLiteral("saved") : QStringLiteral("loaded"), holder(db),
            save ? QStringLiteral("save") : QStringLiteral("load"))
        .arg(ServerDialect::LockWaitMs / 1000)
        .arg(save ? QStringLiteral("Nothing was written; try again once that session is done.")
                  : QStringLiteral("Try again once that session is done."));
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
    // Names the editor's sessions to other editors waiting for their locks.
    options << QStringLiteral("application_name=procmodeler");
    if (!location.sslMode.isEmpty())
        options << QStringLiteral("sslmode=") + location.sslMode;
    db.setConnectOptions(options.join(QLatin1Char(';')));
    QString failure;
    if (!db.open()) {
        failure = QStringLiteral("Cannot connect to %1: %2").arg(location.url(), ServerMessage(db.lastError()));
    } else if (settings.readOnly) {
        QSqlQuery readOnly(db);
        if (!readOnly.exec(QStringLiteral("set session characteristics as transaction read only")))
            failure = QStringLiteral("Cannot connect to %1: %2").arg(location.url(), ServerMessage(readOnly.lastError()));
    }
    // Before anything is read or made: what a member makes, its group owns.
    if (failure.isEmpty())
        failure = JoinRecordedTeam(db, location.url());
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
    QSqlQuery q = RunOnServer(db, QStringLiteral("select table_name from information_schema.tables where table_schema = "
                                         "current_schema() order by table_type, table_name"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

std::vector<std::pair<QString, int>> ServerDialect::columns(const QSqlDatabase &db, const QString &table) const
{
    // One query from the catalog itself: a load asks this for every
    // designed table, and the information schema's views are slow to ask.
    QSqlQuery q = RunOnServer(db,
        QStringLiteral("select c.relname, a.attname, case when a.atttypid in ('varchar'::regtype, 'bpchar'::regtype) "
                       "and a.atttypmod > 4 then a.atttypmod - 4 else 0 end "
                       "from pg_attribute a join pg_class c on c.oid = a.attrelid "
                       "where c.relnamespace = (select oid from pg_namespace where nspname = current_schema()) "
                       "and c.relkind in ('r', 'v', 'm', 'f', 'p') and lower(c.relname) = lower(?) "
                       "and a.attnum > 0 and not a.attisdropped "
                       "order by c.relname = ? desc, c.relname, a.attnum"),
        {table, table});
    std::vector<std::pair<QString, int>> columns;
    QString first;
    while (q.next()) {
        // Its exact spelling first; another table of the same letters aside.
        if (first.isNull())
            first = q.value(0).toString();
        else if (q.value(0).toString() != first)
            break;
        columns.emplace_back(q.value(1).toString(), q.value(2).toInt());
    }
    return columns;
}

bool ServerDialect::isView(const QSqlDatabase &db, const QString &table) const
{
    const QString name = tableNamed(db, table);
    if (name.isEmpty())
        return false;
    QSqlQuery q = RunOnServer(db,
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
    // first read (neither a lock nor a setting takes one). A missing table
    // is the reader's to report.
    if (!lockInTries(db, {QStringLiteral("lock table objects, arches, relations in access share mode")}))
        throw Error(heldRefusal(db, false));
}

void ServerDialect::holdOtherSaves(const QSqlDatabase &db) const
{
    // Two first saves would both make the revision table, and the server
    // refuses the second with an error of its catalog rather than letting
    // it wait; a lock of the database's own, held to the end of the save,
    // queues them, and the second then finds the revision moved on. The
    // tables are then taken whole before the first write, so that a
    // session reading them (a backup, one left in a transaction) is waited
    // for here, for a bounded time, and not at a drop.
    if (!lockInTries(db, {QStringLiteral("select pg_advisory_xact_lock(%1)").arg(saveLock),
                             QStringLiteral("lock table objects, arches, relations in access exclusive mode")}))
        throw Error(heldRefusal(db, true));
}

bool ServerDialect::connectionLost(const QSqlDatabase &db) const
{
    // Qt's driver answers libpq's own state of the connection.
    return !db.isOpen();
}

bool ServerDialect::endsSession(const QSqlError &e) const
{
    // Connection exceptions, and the server shutting down or ending the
    // session (57P01-57P03, and 57P05 for an idle session). An error with
    // no code at all is libpq's own: the server answers every refusal with
    // a code, and a server that died answers nothing ("server closed the
    // connection unexpectedly"), while the driver may still call the
    // connection open until the next statement.
    const QString code = e.nativeErrorCode();
    return e.type() == QSqlError::ConnectionError || (e.type() != QSqlError::NoError && code.isEmpty())
        || code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02")
        || code == QLatin1String("57P03") || code == QLatin1String("57P05");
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

namespace {

// A column's values as one array literal, each text in double quotes with
// its quotes and backslashes escaped, so that no value ends another.
QString arrayOf(const std::vector<std::vector<QVariant>> &rows, size_t column, bool texts)
{
    QString array = QStringLiteral("{");
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0)
            array += QLatin1Char(',');
        const QVariant &value = rows[r][column];
        if (!texts) {
            array += QString::number(value.toLongLong());
            continue;
        }
        QString text = value.toString();
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        array += QLatin1Char('"') + text + QLatin1Char('"');
    }
    return array + QLatin1Char('}');
}

} // namespace

void ServerDialect::insertInBulk(const QSqlDatabase &db, const QString &table, const QStringList &columns,
    const std::vector<std::vector<QVariant>> &rows) const
{
    if (rows.empty())
        return;
    // One array per column, unnested into rows in their order: a handful
    // of parameters instead of one round trip, or thousands of
    // parameters, a row.
    QStringList arrays;
    QStringList values;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const bool texts = rows.front()[size_t(c)].metaType().id() == QMetaType::QString;
        arrays << (texts ? QStringLiteral("cast(? as text[])") : QStringLiteral("cast(? as bigint[])"));
        values << arrayOf(rows, size_t(c), texts);
    }
    RunOnServer(db,
        QStringLiteral("insert into %1 (%2) select * from unnest(%3)")
            .arg(table, columns.join(QStringLiteral(", ")), arrays.join(QStringLiteral(", "))),
        values);
}

QString ServerDialect::quote(const QString &name) const
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace platform
