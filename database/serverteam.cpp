/*
 * Lets a session work as the group role that a model records. On opening, JoinRecordedTeam reads
 * the recorded name, checks that the model tables belong to that role, and only then has ActAsTeam
 * run set role; a step that objects ends the chain with a sentence for the user. RecordTeam is the
 * writing side, run inside its caller's transaction. The role is session state on the server: it
 * stays after these functions return and decides who owns what is made later.
 */
#include "database/serverteam.h"

#include "core/error.h"
#include "core/showntext.h"
#include "database/serverdialect.h"
#include "database/serverstatement.h"
#include "database/servertrust.h"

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
    const QString table = TeamTable().toLower();
    // No table means no group, answered before a transaction is opened.
    if (PresentTables(db, {table}).isEmpty())
        return {};
    // Read only once the table is seen to hold nobody's code, and held so
    // that none is added before the read.
    RunOnServer(db, QStringLiteral("begin"));
    try {
        // set local lasts only until the commit or rollback below, so the ten-second limit does
        // not carry over to later statements.
        RunOnServer(db, QStringLiteral("set local lock_timeout = 10000"));
        RunOnServer(db, QStringLiteral("lock table %1 in access share mode").arg(table));
        RefuseForeignCode(db, {table}, QStringLiteral("таблица %1 не прочитана").arg(TeamTable()));
        // Two rows are enough to tell one group from several; no row gives an empty team, the same
        // answer as no table.
        QSqlQuery q = RunOnServer(db, QStringLiteral("select Team from %1 limit 2").arg(table));
        QString team;
        bool several = false;
        if (q.next()) {
            team = q.value(0).toString();
            several = q.next();
        }
        RunOnServer(db, QStringLiteral("commit"));
        if (several)
            throw Error(QStringLiteral("the table %1 names more than one group for the model; it keeps one.")
                            .arg(TeamTable()));
        return team;
    } catch (...) {
        // Run without RunOnServer, whose throw would replace the error being passed on. When
        // several groups were found the commit has already ended the transaction, and the server
        // merely warns about this rollback.
        QSqlQuery(db).exec(QStringLiteral("rollback"));
        throw;
    }
}

QString ActAsTeam(const QSqlDatabase &db, const QString &team)
{
    // The names as an administrator would type them into the statement
    // that grants what is missing.
    QSqlQuery names = RunOnServer(db,
        QStringLiteral("select exists (select 1 from pg_roles where rolname = ?), session_user, pg_catalog.quote_ident(?), "
                       "pg_catalog.quote_ident(session_user)"),
        {team, team});
    // The statement has no from clause, so it gives one row even for an unknown role. quote_ident
    // adds quotes only where they are needed: My Team becomes "My Team", while sales stays as it
    // is.
    names.next();
    const bool exists = names.value(0).toBool();
    const QString login = names.value(1).toString();
    const QString teamName = names.value(2).toString();
    const QString loginName = names.value(3).toString();
    if (!exists)
        return QStringLiteral("the group \"%1\" does not exist on the server. An administrator makes it with: "
                              "create role %2 nologin")
            .arg(ShownText(team), ShownText(teamName));
    // Acting as such a role, a member would have rights far beyond the
    // model's: never taken, and never advised.
    QSqlQuery powers = RunOnServer(db,
        QStringLiteral("select r.rolsuper, r.rolcreaterole, r.rolcreatedb from pg_catalog.pg_roles r "
                       "where r.rolname = ?"),
        {team});
    powers.next();
    if (powers.value(0).toBool() || powers.value(1).toBool() || powers.value(2).toBool())
        return QStringLiteral("группа «%1» на сервере %2, и редактор не действует от её имени: группа модели — "
                              "обычная роль без входа (create role … nologin), которой не даны права "
                              "суперпользователя и права создавать роли и базы данных.")
            .arg(ShownText(team),
                powers.value(0).toBool() ? QStringLiteral("— суперпользователь")
                                         : QStringLiteral("может создавать роли или базы данных"));

    QSqlQuery setRole(db);
    // set role takes no bound value, so the name is quoted into the text. Only a missing privilege
    // leads to the membership advice; other failures are answered in the server's words.
    if (!setRole.exec(QStringLiteral("set role ") + ServerDialect().quote(team))) {
        if (setRole.lastError().nativeErrorCode() != noPrivilege)
            return ServerMessage(setRole.lastError());
        return QStringLiteral("the login \"%1\" is not a member of the group \"%2\", and only its members may "
                              "act as it. An administrator makes it one with: grant %3 to %4")
            .arg(ShownText(login), ShownText(team), ShownText(teamName), ShownText(loginName));
    }

    // A session that only reads makes nothing.
    QSqlQuery rights = RunOnServer(db,
        QStringLiteral("select pg_catalog.current_setting('default_transaction_read_only') = 'on', "
                       "coalesce(pg_catalog.has_schema_privilege(pg_catalog.current_schema(), 'CREATE'), true), pg_catalog.current_schema(), "
                       "pg_catalog.quote_ident(pg_catalog.current_schema())"));
    // The session acts as the group by now, so has_schema_privilege asks about the group's right
    // and not the login's. With no current schema the check yields null, which coalesce turns into
    // true, and no objection is made here.
    rights.next();
    if (rights.value(0).toBool() || rights.value(1).toBool())
        return {};
    return QStringLiteral("the group \"%1\" may not create tables in the schema \"%2\", and every save makes the "
                          "model tables again. An administrator grants it with: grant create on schema %3 to %4")
        .arg(ShownText(team), ShownText(rights.value(2).toString()), ShownText(rights.value(3).toString()), ShownText(teamName));
}

namespace {

// The group a model records must be the one its tables belong to: a record
// changed by a member is not obeyed. Answers why not, empty when it is.
QString RecordedTeamOwns(const QSqlDatabase &db, const QString &team)
{
    // Owners are compared by oid. A group that does not exist becomes oid 0, which no role has, so
    // whichever of the four tables are present count as someone else's. Absent tables give no row.
    // The order and the limit make the message name the first offender by name.
    QSqlQuery q = RunOnServer(db,
        QStringLiteral("select c.relname::pg_catalog.text, pg_catalog.pg_get_userbyid(c.relowner)::pg_catalog.text "
                       "from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                       "where n.nspname = pg_catalog.current_schema() "
                       "and c.relname::pg_catalog.text = any (cast(? as pg_catalog.text[])) "
                       "and c.relowner <> coalesce((select r.oid from pg_catalog.pg_roles r where r.rolname = ?), "
                       "0::pg_catalog.oid) order by 1 limit 1"),
        {TextArray(ModelTables() << QStringLiteral("modelrevision")), team});
    if (!q.next())
        return {};
    return QStringLiteral("в таблице %1 записана группа «%2», но таблица модели %3 принадлежит роли «%4». Запись "
                          "изменена не тем, кто делал модель, и редактор ей не следует. Администратор проверяет, "
                          "какой группе принадлежит модель, и исправляет запись: update %5 set team = '…'")
        .arg(TeamTable(), ShownText(team), ShownText(q.value(0).toString()), ShownText(q.value(1).toString()),
            TeamTable().toLower());
}

} // namespace

QString JoinRecordedTeam(const QSqlDatabase &db, const QString &url)
{
    QString why;
    // RunOnServer throws while ActAsTeam mostly answers in words; catching here gives the caller
    // one kind of failure.
    try {
        const QString team = RecordedTeam(db);
        if (team.isEmpty())
            return {};
        why = RecordedTeamOwns(db, team);
        if (why.isEmpty())
            why = ActAsTeam(db, team);
    } catch (const Error &e) {
        why = e.message();
    }
    // Both values go into one arg call: in a url with "%2Frun" in it, a second, chained call would
    // replace that "%2" too.
    return why.isEmpty() ? QString() : QStringLiteral("Cannot open the model in %1: %2").arg(url, why);
}

void RecordTeam(const QSqlDatabase &db, const QString &team)
{
    // The server folds the bare name to modelteam, the form RecordedTeam looks up. The table gets
    // no key, constraint or default: RefuseForeignCode reports those, and RecordedTeam would then
    // refuse to read the group.
    RunOnServer(db, QStringLiteral("create table %1(Team varchar(64))").arg(TeamTable()));
    // A user outside the group reads which group to ask for.
    RunOnServer(db, QStringLiteral("grant select on %1 to public").arg(TeamTable()));
    RunOnServer(db, QStringLiteral("insert into %1 (Team) values (?)").arg(TeamTable()), {team});
}

} // namespace platform
