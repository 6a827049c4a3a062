#include "database/serverteam.h"

#include "core/error.h"
#include "database/serverdialect.h"
#include "database/serverstatement.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace platform {

namespace {

// The server's insufficient_privilege.
const QLatin1String noPrivilege("42501");

} // namespace

QString RecordedTeam(const QSqlDatabase &db)
{
    // Unquoted when made, the name is kept in lower case.
    QSqlQuery present = RunOnServer(db,
        QStringLiteral("select 1 from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                       "where n.nspname = current_schema() and c.relname = ? and c.relkind = 'r'"),
        {TeamTable().toLower()});
    if (!present.next())
        return {};
    QSqlQuery q = RunOnServer(db, QStringLiteral("select Team from %1 limit 2").arg(TeamTable()));
    if (!q.next())
        return {};
    const QString team = q.value(0).toString();
    if (q.next())
        throw Error(QStringLiteral("the table %1 names more than one group for the model; it keeps one.").arg(TeamTable()));
    return team;
}

QString ActAsTeam(const QSqlDatabase &db, const QString &team)
{
    // The names as an administrator would type them into the statement
    // that grants what is missing.
    QSqlQuery names = RunOnServer(db,
        QStringLiteral("select exists (select 1 from pg_roles where rolname = ?), session_user, quote_ident(?), "
                       "quote_ident(session_user)"),
        {team, team});
    names.next();
    const bool exists = names.value(0).toBool();
    const QString login = names.value(1).toString();
    const QString teamName = names.value(2).toString();
    const QString loginName = names.value(3).toString();
    if (!exists)
        return QStringLiteral("the group \"%1\" does not exist on the server. An administrator makes it with: "
                              "create role %2 nologin")
            .arg(team, teamName);

    QSqlQuery setRole(db);
    if (!setRole.exec(QStringLiteral("set role ") + ServerDialect().quote(team))) {
        if (setRole.lastError().nativeErrorCode() != noPrivilege)
            return ServerMessage(setRole.lastError());
        return QStringLiteral("the login \"%1\" is not a member of the group \"%2\", and only its members may "
                              "act as it. An administrator makes it one with: grant %3 to %4")
            .arg(login, team, teamName, loginName);
    }

    // A session that only reads makes nothing.
    QSqlQuery rights = RunOnServer(db,
        QStringLiteral("select current_setting('default_transaction_read_only') = 'on', "
                       "coalesce(has_schema_privilege(current_schema(), 'CREATE'), true), current_schema(), "
                       "quote_ident(current_schema())"));
    rights.next();
    if (rights.value(0).toBool() || rights.value(1).toBool())
        return {};
    return QStringLiteral("the group \"%1\" may not create tables in the schema \"%2\", and every save makes the "
                          "model tables again. An administrator grants it with: grant create on schema %3 to %4")
        .arg(team, rights.value(2).toString(), rights.value(3).toString(), teamName);
}

QString JoinRecordedTeam(const QSqlDatabase &db, const QString &url)
{
    QString why;
    try {
        const QString team = RecordedTeam(db);
        if (team.isEmpty())
            return {};
        why = ActAsTeam(db, team);
    } catch (const Error &e) {
        why = e.message();
    }
    return why.isEmpty() ? QString() : QStringLiteral("Cannot open the model in %1: %2").arg(url, why);
}

void RecordTeam(const QSqlDatabase &db, const QString &team)
{
    RunOnServer(db, QStringLiteral("create table %1(Team varchar(64))").arg(TeamTable()));
    // A user outside the group reads which group to ask for.
    RunOnServer(db, QStringLiteral("grant select on %1 to public").arg(TeamTable()));
    RunOnServer(db, QStringLiteral("insert into %1 (Team) values (?)").arg(TeamTable()), {team});
}

} // namespace platform
