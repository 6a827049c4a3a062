#include "database/serverdialect.h"

#include "core/error.h"
#include "core/showntext.h"
#include "database/lockwait.h"
#include "database/serverlocation.h"
#include "database/serverstatement.h"
#include "database/serverteam.h"
#include "database/servertrust.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <algorithm>

namespace platform {

namespace {

// The server's code for a lock not granted within lock_timeout.
const QLatin1String lockNotAvailable("55P03");

// Runs each locking statement in short tries, letting the windows repaint
// between them, until all are held or the wait is over; false when another
// session still holds one. A statement that fails otherwise (a table that
// is missing) gives way to the next of its choices, if any, and is
// otherwise left to the statements after it to report.
bool lockInTries(const QSqlDatabase &db, const QList<QStringList> &choices)
{
    QSqlQuery q(db);
    // Each try waits this long inside the server; the rest of the
    // transaction is given the whole wait, so that no lock is waited for
    // without end.
    q.exec(QStringLiteral("set local lock_timeout = %1").arg(ServerDialect::LockTryMs));
    QElapsedTimer waited;
    waited.start();
    for (const QStringList &statements : choices) {
        for (qsizetype i = 0; i < statements.size();) {
            // A refused lock would end the whole transaction without it.
            q.exec(QStringLiteral("savepoint model_lock"));
            if (q.exec(statements[i])) {
                q.exec(QStringLiteral("release savepoint model_lock"));
                break;
            }
            const QString code = q.lastError().nativeErrorCode();
            q.exec(QStringLiteral("rollback to savepoint model_lock"));
            if (code != lockNotAvailable) {
                ++i;
                continue;
            }
            if (waited.elapsed() >= ServerDialect::LockWaitMs)
                return false;
            whileLocked();
        }
    }
    q.exec(QStringLiteral("set local lock_timeout = %1").arg(ServerDialect::LockWaitMs));
    return true;
}

// The session that holds the model's tables, in what the
// server tells of it (its user always; the rest to its own user or a
// member of pg_read_all_stats).
QString holder(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool asked = q.exec(
        QStringLiteral("select a.usename, a.application_name, pg_catalog.host(a.client_addr), a.pid, "
                       "extract(epoch from a.xact_start)::bigint, a.state "
                       "from pg_locks l join pg_stat_activity a on a.pid = l.pid "
                       "where l.pid <> pg_backend_pid() and (l.relation in (select c.oid from pg_class c "
                       "where c.relnamespace = (select oid from pg_namespace where nspname = pg_catalog.current_schema()) "
                       "and c.relname in ('objects', 'arches', 'relations', 'modelrevision'))) "
                       "order by l.granted desc, l.mode = 'AccessExclusiveLock' desc, a.xact_start limit 1"));
    if (!asked || !q.next())
        return QStringLiteral("the server does not say which");
    // Any session names its own program, and the name is shown as text.
    QStringList parts{QStringLiteral("user ") + ShownText(q.value(0).toString())};
    if (const QString program = q.value(1).toString(); !program.isEmpty())
        parts << QStringLiteral("program ") + ShownText(program);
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
    if (failure.isEmpty()) {
        try {
            PinSearchPath(db);
        } catch (const Error &e) {
            failure = QStringLiteral("Cannot connect to %1: %2").arg(location.url(), e.message());
        }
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
                                         "pg_catalog.current_schema() order by table_type, table_name"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

namespace {

// A column's varchar or char size, 0 for other types.
const QLatin1String columnSize("case when a.atttypid in ('varchar'::regtype, 'bpchar'::regtype) "
                               "and a.atttypmod > 4 then a.atttypmod - 4 else 0 end");

} // namespace

std::vector<std::vector<std::pair<QString, int>>> ServerDialect::columnsOfTables(const QSqlDatabase &db,
    const QStringList &tables) const
{
    std::vector<std::vector<std::pair<QString, int>>> all(size_t(tables.size()));
    if (tables.isEmpty())
        return all;
    // One query for every table, each found as columns() finds it.
    QSqlQuery q = RunOnServer(db,
        QStringLiteral("select w.n, c.relname, a.attname, %1 "
                       "from unnest(cast(? as text[])) with ordinality as w(name, n) "
                       "join pg_class c on pg_catalog.lower(c.relname) = pg_catalog.lower(w.name) "
                       "join pg_attribute a on a.attrelid = c.oid "
                       "where c.relnamespace = (select oid from pg_namespace where nspname = pg_catalog.current_schema()) "
                       "and c.relkind in ('r', 'v', 'm', 'f', 'p') and a.attnum > 0 and not a.attisdropped "
                       "order by w.n, c.relname = w.name desc, c.relname, a.attnum")
            .arg(columnSize),
        {TextArray(tables)});
    qint64 current = -1;
    QString first;
    while (q.next()) {
        const qint64 n = q.value(0).toLongLong();
        if (n != current) {
            current = n;
            first = q.value(1).toString();
        } else if (q.value(1).toString() != first) {
            continue; // another table of the same letters
        }
        all[size_t(n - 1)].emplace_back(q.value(2).toString(), q.value(3).toInt());
    }
    return all;
}

std::vector<std::pair<QString, int>> ServerDialect::columns(const QSqlDatabase &db, const QString &table) const
{
    // One query from the catalog itself: a load asks this for every
    // designed table, and the information schema's views are slow to ask.
    QSqlQuery q = RunOnServer(db,
        QStringLiteral("select c.relname, a.attname, %1 "
                       "from pg_attribute a join pg_class c on c.oid = a.attrelid "
                       "where c.relnamespace = (select oid from pg_namespace where nspname = pg_catalog.current_schema()) "
                       "and c.relkind in ('r', 'v', 'm', 'f', 'p') and pg_catalog.lower(c.relname) = pg_catalog.lower(?) "
                       "and a.attnum > 0 and not a.attisdropped "
                       "order by c.relname = ? desc, c.relname, a.attnum")
            .arg(columnSize),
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
    // The table of that name in any letter case, its exact spelling first,
    // and its type in one question: a load asks this of every model table.
    QSqlQuery q = RunOnServer(db,
        QStringLiteral("select table_type from information_schema.tables where table_schema = pg_catalog.current_schema() "
                       "and pg_catalog.lower(table_name) = pg_catalog.lower(?) order by table_name = ? desc limit 1"),
        {table, table});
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
    //
    // Held, the tables cannot take a policy, a rule, a default or a new
    // type until the read is over, so what the catalogue shows after the
    // lock is what the reads meet. A model saved before the program kept
    // a revision has no revision table.
    if (!lockInTries(db, {{QStringLiteral("lock table objects, arches, relations, modelrevision in access share mode"),
                             QStringLiteral("lock table objects, arches, relations in access share mode")}}))
        throw Error(heldRefusal(db, false));
    RefuseForeignCode(db, TrustedTables(), QStringLiteral("Модель на сервере не прочитана"));
}

void ServerDialect::holdOtherSaves(const QSqlDatabase &db) const
{
    // The model tables are taken whole before the first write, so that a
    // session reading them (a backup, one left in a transaction) is waited
    // for here, for a bounded time, and not at a drop; two saves queue
    // here, and the second then finds the revision moved on. Only those
    // who may write the tables can take the lock: a stranger on the server
    // holds no save up. The revision table is held against new triggers,
    // indexes and policies, which readers are not.
    const QStringList present = PresentTables(db, TrustedTables());
    QStringList missing;
    for (const QString &table : ModelTables())
        if (!present.contains(table))
            missing << table;
    if (!missing.isEmpty())
        throw Error(QStringLiteral("Модель не сохранена: в базе данных %1 на сервере нет таблиц модели (%2). "
                                   "Ничего не записано. Новую модель в пустой базе делает procmodeler "
                                   "--new-database.")
                        .arg(ShownText(db.databaseName()), missing.join(QStringLiteral(", "))));
    if (!lockInTries(db, {{QStringLiteral("lock table objects, arches, relations in access exclusive mode")}}))
        throw Error(heldRefusal(db, true));
    // A save that held the tables before this one may have made the
    // revision table.
    const QStringList held = PresentTables(db, TrustedTables());
    if (held.contains(QStringLiteral("modelrevision"))
        && !lockInTries(db, {{QStringLiteral("lock table modelrevision in share row exclusive mode")}}))
        throw Error(heldRefusal(db, true));
    RefuseForeignCode(db, held, QStringLiteral("Модель не сохранена"));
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

namespace {

// libpq's connection under Qt's, when no statement of Qt's is under way on it.
PGconn *handleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    // Qt names the type by libpq's struct behind the typedef ("pg_conn*").
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    PGconn *connection = *static_cast<PGconn *const *>(handle.constData());
    if (!connection || PQstatus(connection) != CONNECTION_OK || PQtransactionStatus(connection) == PQTRANS_ACTIVE)
        return nullptr;
    return connection;
}

// A refusal as Qt's driver reports one: libpq's message and the server's code.
QSqlError serverError(PGconn *connection, const PGresult *result, const QString &what,
    QSqlError::ErrorType type = QSqlError::StatementError)
{
    QString text = QString::fromUtf8(PQerrorMessage(connection));
    // Which line of a copy was refused is no part of what the user reads:
    // the statement it stands for has no lines.
    if (const qsizetype context = text.indexOf(QLatin1String("CONTEXT:  COPY ")); context >= 0)
        text.truncate(context);
    QString code;
    if (result) {
        code = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        text += QStringLiteral("(%1)").arg(code);
    }
    return QSqlError(QStringLiteral("QPSQL: ") + what, text, type, code);
}

// The rest of a statement's results, so that the connection is idle again.
void drain(PGconn *connection)
{
    while (PGresult *rest = PQgetResult(connection))
        PQclear(rest);
}

// A value as COPY's text format writes it: a tab ends a value and a new
// line a row, so those and the backslash are escaped.
void appendCopyText(QByteArray &out, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Most texts hold none of the four: taken whole.
    const auto plain = [](char c) { return c != '\\' && c != '\t' && c != '\n' && c != '\r'; };
    if (std::all_of(bytes.cbegin(), bytes.cend(), plain)) {
        out += bytes;
        return;
    }
    for (const char c : bytes) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

// The rows into the table through COPY, at the server's own pace; false
// when libpq cannot be reached here. A refusal throws with the server's
// words, as the statement it stands for would.
bool copyIn(const QSqlDatabase &db, const QString &table, const QStringList &columns,
    const std::vector<std::vector<QVariant>> &rows)
{
    PGconn *connection = handleOf(db);
    if (!connection || PQtransactionStatus(connection) != PQTRANS_INTRANS)
        return false;
    QByteArray data;
    // Some 40 bytes a row, grown at most a few times more.
    data.reserve(qsizetype(rows.size()) * 64);
    std::vector<bool> texts;
    for (const QVariant &value : rows.front())
        texts.push_back(value.metaType().id() == QMetaType::QString);
    for (const auto &row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                data += '\t';
            if (texts[c])
                appendCopyText(data, row[c].metaType().id() == QMetaType::QString
                        ? *static_cast<const QString *>(row[c].constData())
                        : row[c].toString());
            else
                data += QByteArray::number(row[c].toLongLong());
        }
        data += '\n';
    }
    const auto refused = [&](PGresult *result) {
        const QString text = ServerMessage(db, serverError(connection, result, QStringLiteral("Unable to copy rows")));
        PQclear(result);
        drain(connection);
        throw Error(text);
    };
    const QByteArray statement
        = QStringLiteral("copy %1 (%2) from stdin").arg(table, columns.join(QStringLiteral(", "))).toUtf8();
    PGresult *result = PQexec(connection, statement.constData());
    if (PQresultStatus(result) != PGRES_COPY_IN)
        refused(result);
    PQclear(result);
    if (PQputCopyData(connection, data.constData(), int(data.size())) != 1 || PQputCopyEnd(connection, nullptr) != 1)
        refused(nullptr);
    result = PQgetResult(connection);
    if (PQresultStatus(result) != PGRES_COMMAND_OK)
        refused(result);
    PQclear(result);
    drain(connection);
    return true;
}

} // namespace

void ServerDialect::insertInBulk(const QSqlDatabase &db, const QString &table, const QStringList &columns,
    const std::vector<std::vector<QVariant>> &rows) const
{
    if (rows.empty())
        return;
    if (copyIn(db, table, columns, rows))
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

namespace {

// The server's types whose values are read straight from libpq, each as
// Qt's driver gives it; a selection with another is left to Qt.
enum TypeOid : Oid { Int8 = 20, Int2 = 21, Int4 = 23, Text = 25, Bpchar = 1042, Varchar = 1043 };

bool readsDirect(Oid type)
{
    switch (type) {
    case Int8:
    case Int2:
    case Int4:
    case Text:
    case Bpchar:
    case Varchar:
        return true;
    default:
        return false;
    }
}

struct Clear
{
    void operator()(PGresult *result) const { PQclear(result); }
};

} // namespace

DirectRead ServerDialect::readDirect(const QSqlDatabase &db, const QString &select, const RowTaker &take,
    int &columns, QSqlError &error) const
{
    PGconn *connection = handleOf(db);
    if (!connection)
        return DirectRead::NotTaken;
    const QByteArray statement = select.toUtf8();
    // Prepared and described first, so that a statement whose columns Qt
    // must read is left to it before it has run.
    std::unique_ptr<PGresult, Clear> result(PQprepare(connection, "", statement.constData(), 0, nullptr));
    drain(connection);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        error = serverError(connection, result.get(), QStringLiteral("Unable to prepare statement"),
            result ? QSqlError::StatementError : QSqlError::ConnectionError);
        return result ? DirectRead::NotPrepared : DirectRead::Broken;
    }
    result.reset(PQdescribePrepared(connection, ""));
    drain(connection);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        error = serverError(connection, result.get(), QStringLiteral("Unable to prepare statement"),
            result ? QSqlError::StatementError : QSqlError::ConnectionError);
        return DirectRead::Broken;
    }
    columns = PQnfields(result.get());
    std::vector<Oid> types(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        types[size_t(c)] = PQftype(result.get(), c);
        if (!readsDirect(types[size_t(c)]))
            return DirectRead::NotTaken;
    }
    result.reset(PQexecPrepared(connection, "", 0, nullptr, nullptr, nullptr, 0));
    drain(connection);
    PGresult *r = result.get();
    // A statement that returns no rows has no columns either.
    if (PQresultStatus(r) == PGRES_COMMAND_OK) {
        columns = 0;
        return DirectRead::Done;
    }
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        error = serverError(connection, r, QStringLiteral("Unable to create query"),
            r ? QSqlError::StatementError : QSqlError::ConnectionError);
        return DirectRead::Broken;
    }
    const int rows = PQntuples(r);
    std::vector<QVariant> row(static_cast<size_t>(columns));
    for (int i = 0; i < rows; ++i) {
        for (int c = 0; c < columns; ++c) {
            QVariant &value = row[size_t(c)];
            const Oid type = types[size_t(c)];
            const bool integer = type == Int2 || type == Int4;
            if (PQgetisnull(r, i, c)) {
                value = QVariant(integer ? QMetaType::fromType<int>()
                        : type == Int8   ? QMetaType::fromType<qlonglong>()
                                         : QMetaType::fromType<QString>());
                continue;
            }
            const char *text = PQgetvalue(r, i, c);
            const int length = PQgetlength(r, i, c);
            if (integer) {
                value = QByteArray::fromRawData(text, length).toInt();
            } else if (type == Int8) {
                const QByteArray digits = QByteArray::fromRawData(text, length);
                // As Qt's driver reads it: unsigned unless negative.
                value = text[0] == '-' ? QVariant(digits.toLongLong()) : QVariant(digits.toULongLong());
            } else {
                value = QString::fromUtf8(text, length);
            }
        }
        take(row);
    }
    return DirectRead::Done;
}

QString ServerDialect::quote(const QString &name) const
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace platform
