/*
 * Looks in the server's catalogue for things attached to given tables that could run code in this
 * session, and stops the caller with an Error when it finds one. RefuseForeignCode binds the table
 * names into one large query whose seven columns fill a Found, and described turns the first row
 * into a sentence and a removal statement. The first column is a word that selects the branch in
 * described, so the query and the branches must change together. The lookups cover the current
 * schema, which PinSearchPath fixes for the session.
 */
#include "database/servertrust.h"

#include "core/error.h"
#include "core/showntext.h"
#include "database/serverstatement.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <utility>

namespace platform {

namespace {

// Every name, function and operator below comes from the catalogue by its
// schema, and every comparison is between values of one built-in type, so
// that nothing a member made is called while looking for what members made.
const QLatin1String foundCode(
    "with t as (select c.oid, c.relname::pg_catalog.text as tbl, c.relkind, c.relrowsecurity, c.relforcerowsecurity, "
    "pg_catalog.pg_get_userbyid(c.relowner)::pg_catalog.text as owner, "
    "pg_catalog.quote_ident(n.nspname) || '.' || pg_catalog.quote_ident(c.relname) as qualified, "
    "pg_catalog.quote_ident(n.nspname) as schema "
    "from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
    "where n.nspname = pg_catalog.current_schema() "
    "and c.relname::pg_catalog.text = any (cast(? as pg_catalog.text[]))) "
    "select 'kind'::pg_catalog.text, t.tbl, t.qualified, t.relkind::pg_catalog.text, t.owner, "
    "''::pg_catalog.text, ''::pg_catalog.text from t where t.relkind <> 'r'::pg_catalog.char "
    "union all select 'trigger', t.tbl, t.qualified, pg_catalog.quote_ident(g.tgname), t.owner, "
    "g.tgfoid::pg_catalog.regprocedure::pg_catalog.text, pg_catalog.pg_get_userbyid(p.proowner)::pg_catalog.text "
    "from t join pg_catalog.pg_trigger g on g.tgrelid = t.oid join pg_catalog.pg_proc p on p.oid = g.tgfoid "
    "where not g.tgisinternal "
    "union all select 'rule', t.tbl, t.qualified, pg_catalog.quote_ident(r.rulename), t.owner, '', '' "
    "from t join pg_catalog.pg_rewrite r on r.ev_class = t.oid "
    "union all select 'policy', t.tbl, t.qualified, pg_catalog.quote_ident(p.polname), t.owner, '', '' "
    "from t join pg_catalog.pg_policy p on p.polrelid = t.oid "
    "union all select 'rowsecurity', t.tbl, t.qualified, '', t.owner, '', '' "
    "from t where t.relrowsecurity or t.relforcerowsecurity "
    "union all select case when a.attgenerated <> ''::pg_catalog.char then 'generated' else 'default' end, "
    "t.tbl, t.qualified, pg_catalog.quote_ident(a.attname), t.owner, '', '' "
    "from t join pg_catalog.pg_attrdef d on d.adrelid = t.oid "
    "join pg_catalog.pg_attribute a on a.attrelid = d.adrelid and a.attnum = d.adnum "
    "union all select 'constraint', t.tbl, t.qualified, pg_catalog.quote_ident(k.conname), t.owner, '', '' "
    "from t join pg_catalog.pg_constraint k on k.conrelid = t.oid "
    "union all select 'index', t.tbl, t.qualified, t.schema || '.' || pg_catalog.quote_ident(i.relname), t.owner, '', '' "
    "from t join pg_catalog.pg_index x on x.indrelid = t.oid join pg_catalog.pg_class i on i.oid = x.indexrelid "
    "union all select 'type', t.tbl, t.qualified, pg_catalog.quote_ident(a.attname), t.owner, "
    "y.oid::pg_catalog.regtype::pg_catalog.text, pg_catalog.pg_get_userbyid(y.typowner)::pg_catalog.text "
    "from t join pg_catalog.pg_attribute a on a.attrelid = t.oid join pg_catalog.pg_type y on y.oid = a.atttypid "
    "where a.attnum > 0::pg_catalog.int2 and not a.attisdropped "
    "and y.oid >= 16384::pg_catalog.oid "
    "limit 100");

// What a relation of a kind other than a plain table is, in words, and the
// word its drop statement takes.
std::pair<QString, QString> kindOf(const QString &relkind)
{
    // The letters are pg_class.relkind values. A partitioned table is dropped with the plain word
    // table, while a view, a materialized view and a foreign table each need their own.
    if (relkind == QLatin1String("v"))
        return {QStringLiteral("представление"), QStringLiteral("view")};
    if (relkind == QLatin1String("m"))
        return {QStringLiteral("материализованное представление"), QStringLiteral("materialized view")};
    if (relkind == QLatin1String("f"))
        return {QStringLiteral("внешняя таблица"), QStringLiteral("foreign table")};
    if (relkind == QLatin1String("p"))
        return {QStringLiteral("секционированная таблица"), QStringLiteral("table")};
    return {QStringLiteral("объект вида «%1»").arg(ShownText(relkind)), QStringLiteral("table")};
}

// One row of foundCode, in the order of its columns. object changes its meaning with what: the
// relkind letter for kind, a quoted name for a trigger or a column, empty for rowsecurity.
// function and functionOwner are filled for a trigger, and hold the type and its owner for type.
struct Found
{
    QString what, table, qualified, object, owner, function, functionOwner;
};

// What was found, in words, and the statement that removes it.
std::pair<QString, QString> described(const Found &f)
{
    // This text is for reading and includes the owner. The removal statements use f.qualified
    // instead, which the query has already quoted, as in "Team A".objects.
    const QString table = QStringLiteral("%1 (владелец: %2)").arg(ShownText(f.qualified), ShownText(f.owner));
    const QString object = ShownText(f.object);
    // Here object is a relkind letter and not a name, so the statement drops the relation itself:
    // a view called objects in schema m gives drop view m.objects.
    if (f.what == QLatin1String("kind")) {
        const auto [words, drop] = kindOf(f.object);
        return {QStringLiteral("%1 на сервере — не обычная таблица, а %2").arg(table, words),
            QStringLiteral("drop %1 %2").arg(drop, ShownText(f.qualified))};
    }
    // A trigger's name is unique only within its table, so the statement needs both. The
    // function's owner is given beside the table's, since the two may differ.
    if (f.what == QLatin1String("trigger"))
        return {QStringLiteral("на таблице %1 стоит триггер %2, он вызывает функцию %3 (владелец: %4)")
                    .arg(table, object, ShownText(f.function), ShownText(f.functionOwner)),
            QStringLiteral("drop trigger %1 on %2").arg(object, ShownText(f.qualified))};
    if (f.what == QLatin1String("rule"))
        return {QStringLiteral("на таблице %1 стоит правило %2").arg(table, object),
            QStringLiteral("drop rule %1 on %2").arg(object, ShownText(f.qualified))};
    if (f.what == QLatin1String("policy"))
        return {QStringLiteral("на таблице %1 стоит политика защиты строк %2").arg(table, object),
            QStringLiteral("drop policy %1 on %2").arg(object, ShownText(f.qualified))};
    // The query reports a table when either of two flags is set, so the statement clears both;
    // clearing one could leave the table refused again.
    if (f.what == QLatin1String("rowsecurity"))
        return {QStringLiteral("на таблице %1 включена защита строк").arg(table),
            QStringLiteral("alter table %1 no force row level security, disable row level security")
                .arg(ShownText(f.qualified))};
    // Defaults and generated expressions both come from pg_attrdef, and the query tells them apart
    // by attgenerated. They need separate statements, because the server refuses drop default on a
    // generated column.
    if (f.what == QLatin1String("default"))
        return {QStringLiteral("у столбца %1 таблицы %2 есть значение по умолчанию").arg(object, table),
            QStringLiteral("alter table %1 alter column %2 drop default").arg(ShownText(f.qualified), object)};
    if (f.what == QLatin1String("generated"))
        return {QStringLiteral("столбец %1 таблицы %2 вычисляется выражением").arg(object, table),
            QStringLiteral("alter table %1 alter column %2 drop expression").arg(ShownText(f.qualified), object)};
    if (f.what == QLatin1String("constraint"))
        return {QStringLiteral("на таблице %1 стоит ограничение %2").arg(table, object),
            QStringLiteral("alter table %1 drop constraint %2").arg(ShownText(f.qualified), object)};
    // object already carries the schema here, as in m.objects_idx, because drop index names no
    // table that would lead the server to it.
    if (f.what == QLatin1String("index"))
        return {QStringLiteral("у таблицы %1 есть индекс %2").arg(table, object),
            QStringLiteral("drop index %1").arg(object)};
    // Reached by type rows: columns whose type has an oid from 16384 up, the range given to
    // objects made after the server was initialised. A new word in the query without a branch
    // above would also end here and be described as a column type.
    return {QStringLiteral("столбец %1 таблицы %2 имеет тип %3 (владелец: %4)")
                .arg(object, table, ShownText(f.function), ShownText(f.functionOwner)),
        QStringLiteral("alter table %1 drop column %2").arg(ShownText(f.qualified), object)};
}

} // namespace

// The list is made anew on each call, so a caller may append to it, as RecordedTeamOwns does.
// Lower case matters, since the names are compared with the catalogue as exact text.
QStringList ModelTables()
{
    return {QStringLiteral("objects"), QStringLiteral("arches"), QStringLiteral("relations")};
}

QStringList TrustedTables()
{
    return ModelTables() + QStringList{QStringLiteral("modelrevision"), QStringLiteral("modelteam")};
}

// Asking for ModelTeam would not find modelteam, so callers fold the names first. Absent names are
// left out, and the answer is in the server's sort order, not in the order asked.
QStringList PresentTables(const QSqlDatabase &db, const QStringList &tables)
{
    QSqlQuery q = RunOnServer(db,
        QStringLiteral("select c.relname::pg_catalog.text from pg_catalog.pg_class c "
                       "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                       "where n.nspname = pg_catalog.current_schema() "
                       "and c.relname::pg_catalog.text = any (cast(? as pg_catalog.text[])) order by 1"),
        {TextArray(tables)});
    QStringList present;
    while (q.next())
        present << q.value(0).toString();
    return present;
}

void RefuseForeignCode(const QSqlDatabase &db, const QStringList &tables, const QString &refusal)
{
    // Absent tables and tables with nothing attached both give no rows, so neither is an error
    // here.
    QSqlQuery q = RunOnServer(db, foundCode, {TextArray(tables)});
    if (!q.next())
        return;
    const Found first{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
        q.value(4).toString(), q.value(5).toString(), q.value(6).toString()};
    // The query stops at 100 rows, so this count reaches 99 at most. The rows are not sorted:
    // which one comes first, and is described, is up to the server.
    int more = 0;
    while (q.next())
        ++more;
    const auto [what, removal] = described(first);
    // One arg call fills all three places, so a "%3" inside a name from the server is not taken
    // for a marker.
    QString message = QStringLiteral("%1: %2. Такой объект выполнил бы чужой код в вашем сеансе с вашими правами, "
                                     "поэтому редактор ничего не читает и не пишет в этой модели. "
                                     "Администратор убирает его так: %3")
                          .arg(refusal, what, removal);
    if (more > 0)
        message += QStringLiteral(" (найдено ещё таких объектов: %1)").arg(more);
    throw Error(message);
}

// The false makes the setting last for the session and not just for one transaction. When the path
// leads to no schema, the where clause leaves no row, set_config is not called and the path stays
// as it was. The name is quoted because the setting is read as a list of identifiers: Team A must
// go in as "Team A".
void PinSearchPath(const QSqlDatabase &db)
{
    // The schema the login's own path leads to now is the model's, and the
    // only one named: no schema made later ("$user") comes before it, and
    // the catalogue, searched first when unnamed, wins any call of the same
    // name and types. Calls whose values the server would convert are
    // named with the catalogue's schema.
    RunOnServer(db,
        QStringLiteral("select pg_catalog.set_config('search_path', "
                       "pg_catalog.quote_ident(pg_catalog.current_schema()), false) "
                       "where pg_catalog.current_schema() is not null"));
}

} // namespace platform
