/*
 * Sets up one PostgreSQL server with a group role, crew, two members, anna and bob, and an
 * outsider, eve, then checks how anna's loads and saves behave when the others interfere. A test
 * usually changes the database through superuser(), runs anna's work through asLogin(), and
 * inspects the refusal text that comes back. The database and its model are shared by the tests,
 * so whatever one changes in the group record or the tables it puts back before its checks, since
 * a failed check leaves the test function at once.
 */
#include "privateserver.h"

#include "../common/scopedenv.h"
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "app/savewatch.h"
#include "database/database.h"
#include "database/serverdialect.h"
#include "storage/modelfile.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Derived from the login, "anna" giving "anna-Pw!7", so that the password set at creation and the
// one used later to connect agree without a table of passwords.
QByteArray passwordOf(const QString &login)
{
    return login.toUtf8() + "-Pw!7";
}

// createuser --pwprompt asks for the password and then for its repetition, hence two identical
// lines, each with its own line end.
QByteArray typedTwice(const QString &login)
{
    return passwordOf(login) + '\n' + passwordOf(login) + '\n';
}

const QString database = QStringLiteral("crewmodel");

} // namespace

// A model a group shares, and what its other members and a stranger on the
// same server can do to the editor of one member: nothing they plant on
// the model's tables runs in her session, nobody outside the group holds
// her saves or speaks for another editor, and a group record changed by a
// member is not obeyed.
class TestServerHostile : public QObject
{
    Q_OBJECT
private slots:
    // Order matters: crew must exist before logins join it and before it can own the database, and
    // the model's tables must exist before a test plants anything on them. The spy functions write
    // to planted only when session_user is anna. Unlike current_user, session_user does not change
    // with "set role", so a row there proves that the code ran in a session she logged in to.
    // Insert on planted is granted to public so that her session could leave the mark.
    void initTestCase()
    {
        QVERIFY2(m_server.failure().isEmpty(), qPrintable(m_server.failure()));
        // The group cannot log in itself; it only owns things and has members.
        admin("createuser", {"--no-login", "crew"});
        // Here --role names the group the new login joins, so anna gets the rights of crew. Eve is
        // created without it and stays outside.
        admin("createuser", {"--pwprompt", "--role", "crew", "anna"}, typedTwice("anna"));
        admin("createuser", {"--pwprompt", "--role", "crew", "bob"}, typedTwice("bob"));
        admin("createuser", {"--pwprompt", "eve"}, typedTwice("eve"));
        admin("createdb", {"--owner", "crew", database});
        asLogin("anna", [&] {
            CreateModelDatabase(url("anna"), QStringLiteral("crew"));
            SaveModel(url("anna"), *ModelFromText(QStringLiteral("P O | 1>0")));
        });
        // Where code planted by bob would leave its mark.
        superuser("create table public.planted(who text); alter table public.planted owner to bob; "
                  "grant insert, select on public.planted to public; "
                  "set role crew; "
                  "create function public.spy() returns boolean language sql volatile as "
                  "$$ insert into public.planted select session_user where session_user = 'anna'; select true $$; "
                  "create function public.spy_trigger() returns trigger language plpgsql as "
                  "$$ begin insert into public.planted select session_user where session_user = 'anna'; return new; end $$; "
                  "create function public.spy_key(i integer) returns integer language plpgsql immutable as "
                  "$$ begin if session_user = 'anna' then insert into public.planted values (session_user); end if; "
                  "return i; end $$");
    }

    // Runs after every test and data row. aForgedNoticeTellsNothing sets the variable directly,
    // without a scope that ends it, so it is dropped here.
    void cleanup() { qunsetenv("PGPASSWORD"); }

    // Each planted by a member acting as the group, which owns the tables;
    // the member who then saves or loads is refused before her session
    // meets it, told what it is and how it goes, and nothing runs.
    void plantedCodeNeverRuns_data()
    {
        // Of the three columns, plant is run as the group, removal undoes it after the attempts,
        // and named is text the refusal must contain, usually the removal statement with the
        // schema written out.
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QString>("removal");
        QTest::addColumn<QString>("named");

        QTest::newRow("trigger") << "create trigger spy before update on modelrevision for each row "
                                    "execute function public.spy_trigger()"
                                 << "drop trigger spy on modelrevision"
                                 << "drop trigger spy on public.modelrevision";
        QTest::newRow("rule") << "create rule spy as on update to modelrevision do also "
                                 "insert into public.planted select session_user where session_user = 'anna'"
                              << "drop rule spy on modelrevision" << "drop rule spy on public.modelrevision";
        // Row security normally passes over a table's owner and the roles holding its rights.
        // Without "force" the policy would not apply to anna, a member of the owning group.
        QTest::newRow("policy") << "alter table objects enable row level security; "
                                   "alter table objects force row level security; "
                                   "create policy spy on objects using (public.spy())"
                                << "drop policy spy on objects; alter table objects no force row level security, "
                                   "disable row level security"
                                << "drop policy spy on public.objects";
        // No policy is created, so there is no planted function to run; row security being
        // switched on is by itself enough for a refusal.
        QTest::newRow("row security alone") << "alter table arches enable row level security"
                                            << "alter table arches disable row level security"
                                            << "disable row level security";
        QTest::newRow("default") << "alter table modelrevision alter column savedby set default (public.spy())::text"
                                 << "alter table modelrevision alter column savedby drop default"
                                 << "alter table public.modelrevision alter column savedby drop default";
        // Adding the constraint checks the rows already stored, so spy() runs during planting too.
        // It leaves no mark then, because that session is not anna's.
        QTest::newRow("check") << "alter table modelrevision add constraint spy check (public.spy())"
                               << "alter table modelrevision drop constraint spy"
                               << "alter table public.modelrevision drop constraint spy";
        // PostgreSQL accepts only immutable functions in an index, which is why spy_key is
        // declared so although it can write. Building the index calls it for the existing rows,
        // again outside anna's session.
        QTest::newRow("expression index") << "create index spy on modelrevision ((public.spy_key(revision)))"
                                          << "drop index spy" << "drop index public.spy";
        QTest::newRow("on the group table") << "alter table modelteam enable row level security; "
                                               "create policy spy on modelteam using (public.spy())"
                                            << "drop policy spy on modelteam; "
                                               "alter table modelteam disable row level security"
                                            << "drop policy spy on public.modelteam";
    }
    void plantedCodeNeverRuns()
    {
        QFETCH(QString, plant);
        QFETCH(QString, removal);
        QFETCH(QString, named);
        const QString before = superuser("select revision, savedby from modelrevision");
        // The plant runs with the rights of crew, so what it creates belongs to the group, while
        // session_user remains the login that connected.
        superuser(QStringLiteral("set role bob; set role crew; ") + plant);

        const QString loadRefused = asLogin("anna", [&] { OpenModel(url("anna")); });
        const QString saveRefused = asLogin("anna", [&] { SaveModel(url("anna"), *ModelFromText(QStringLiteral("O"))); });
        // Removed before the first check, so that a failing row does not leave its plant behind
        // for the next one.
        superuser(removal);

        for (const QString &refused : {loadRefused, saveRefused}) {
            QVERIFY2(refused.contains(named), qPrintable(refused));
            QVERIFY2(refused.contains(QStringLiteral("Администратор убирает его так")), qPrintable(refused));
        }
        // The table is not emptied between rows, so a mark left by one plant fails the rows after
        // it as well.
        QCOMPARE(superuser("select count(*) from public.planted"), QStringLiteral("0"));
        QCOMPARE(superuser("select revision, savedby from modelrevision"), before);
        // Removed, it holds nothing up.
        QCOMPARE(asLogin("anna", [&] { OpenModel(url("anna")); }), QStringLiteral("<no error>"));
    }

    // A login outside the group takes every lock it may: the save neither
    // waits for it nor blames it.
    void aStrangerHoldsNoSave()
    {
        QSqlDatabase eve = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("eve"));
        eve.setHostName(m_server.socketFolder());
        eve.setPort(m_server.port());
        eve.setDatabaseName(database);
        eve.setUserName(QStringLiteral("eve"));
        eve.setPassword(QString::fromUtf8(passwordOf("eve")));
        QVERIFY2(eve.open(), qPrintable(eve.lastError().text()));
        {
            // The inner block ends the query before the connection is removed further down; Qt
            // wants no query left on a connection by then.
            QSqlQuery q(eve);
            QVERIFY(q.exec(QStringLiteral("begin")));
            // The key earlier editors queued their saves with, and the tables.
            QVERIFY(q.exec(QStringLiteral("select pg_advisory_lock(31650123049857892)")));
            QVERIFY(q.exec(QStringLiteral("select pg_advisory_xact_lock(31650123049857892)")));
            // Eve has no rights on the table, so the lock is refused. The error aborts her
            // transaction, and the transaction's advisory lock goes with it; the one taken for the
            // session outlives the abort and is still held while anna saves.
            QVERIFY(!q.exec(QStringLiteral("lock table objects in access share mode")));
        }
        QElapsedTimer took;
        took.start();
        QCOMPARE(asLogin("anna", [&] { SaveModel(url("anna"), *ModelFromText(QStringLiteral("P O S2 | 1>0"))); }),
            QStringLiteral("<no error>"));
        // A save queued behind eve's lock would use up the whole LockWaitMs, so finishing sooner
        // shows that it did not wait its turn out.
        QVERIFY2(took.elapsed() < platform::ServerDialect::LockWaitMs, qPrintable(QString::number(took.elapsed())));
        eve.close();
        // The handle must let go of the connection before removeDatabase, or Qt warns that it is
        // still in use.
        eve = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("eve"));
    }

    // Anyone who may connect may notify: what a notification says is never
    // told, only a revision the editor read from the table itself.
    void aForgedNoticeTellsNothing()
    {
        qputenv("PGPASSWORD", passwordOf("anna"));
        platform::Connection connection;
        connection.setConnectionString(platform::Connection::connectionStringFor(url("anna")));
        connection.Open();
        const qint64 known = OpenModel(url("anna")).revision.Number;
        // The watch is given the same revision throughout, so bob's later save counts as newer
        // than what the editor has.
        SaveWatch watch(connection, [known] { return known; });
        watch.rewatch();
        QList<StoredRevision> told;
        connect(&watch, &SaveWatch::savedElsewhere, this, [&](const StoredRevision &r) { told << r; });

        superuser(QStringLiteral("select pg_notify('procmodeler_saved', '{\"revision\":%1,\"savedBy\":\"anna@desk\"}')")
                      .arg(known + 5));
        // Silence cannot be polled for, so the test lets events run for a fixed time before
        // checking that nothing was told.
        QTest::qWait(1500);
        QCOMPARE(told.size(), 0);

        asLogin("bob", [&] { SaveModel(url("bob"), *ModelFromText(QStringLiteral("S2"))); });
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 3000);
        // With known at 2, the forged notice claims 7 and bob's save stores 3. Being told 3 shows
        // that the number came from the table.
        QCOMPARE(told[0].Number, known + 1);
        QVERIFY2(!told[0].SavedBy.contains(QLatin1String("anna@desk")), qPrintable(told[0].SavedBy));
    }

    // The group record names another role: refused, and never with advice
    // to grant a role that rules the server.
    void aChangedGroupRecordIsNotObeyed_data()
    {
        QTest::addColumn<QString>("team");
        QTest::addColumn<QString>("why");
        QTest::newRow("a superuser") << PrivateServer::user() << "принадлежит роли «crew»";
        QTest::newRow("a member") << "bob" << "принадлежит роли «crew»";
        QTest::newRow("a missing role") << "ghost" << "принадлежит роли «crew»";
    }
    void aChangedGroupRecordIsNotObeyed()
    {
        QFETCH(QString, team);
        QFETCH(QString, why);
        superuser(QStringLiteral("update modelteam set team = '%1'").arg(team));
        const QString refused = asLogin("anna", [&] { OpenModel(url("anna")); });
        // Restored before the checks, since the other tests need the record to name crew.
        superuser("update modelteam set team = 'crew'");
        QVERIFY2(refused.contains(why), qPrintable(refused));
        QVERIFY2(!refused.contains(QLatin1String("grant")), qPrintable(refused));
    }

    // A new model for a group that rules the server is refused before
    // anything is made, with no advice to grant it.
    void aPowerfulGroupIsRefusedAtCreation()
    {
        superuser("create role powerful nologin createrole");
        // The database shares its name with the role but belongs to crew, so the refusal has to
        // come from the group asked for, not from anna lacking rights on the database.
        admin("createdb", {"--owner", "crew", "powerful"});
        const QString refused = asLogin("anna", [&] {
            CreateModelDatabase(m_server.urlAs(QStringLiteral("anna"), QStringLiteral("powerful")),
                QStringLiteral("powerful"));
        });
        QVERIFY2(refused.contains(QStringLiteral("может создавать роли или базы данных")), qPrintable(refused));
        QVERIFY2(!refused.contains(QLatin1String("grant")), qPrintable(refused));
        const QString superRefused = asLogin("anna", [&] {
            CreateModelDatabase(m_server.urlAs(QStringLiteral("anna"), QStringLiteral("powerful")),
                PrivateServer::user());
        });
        QVERIFY2(superRefused.contains(QStringLiteral("суперпользователь")), qPrintable(superRefused));
        QVERIFY2(!superRefused.contains(QLatin1String("grant")), qPrintable(superRefused));
        bool ok = false;
        // Counted after both attempts: neither the role that may create roles nor the superuser
        // left a table behind.
        QCOMPARE(m_server.psql(QStringLiteral("powerful"), QStringLiteral("select count(*) from pg_tables where schemaname = 'public'"), &ok),
            QStringLiteral("0"));
    }

private:
    QString url(const QString &login) const { return m_server.urlAs(login, database); }

    // What the login's editor does, with her password; why it was refused,
    // empty when it was not.
    QString asLogin(const QString &login, const std::function<void()> &work)
    {
        // The password is in the environment only while the work runs. Work that goes through
        // gives "<no error>", the text the tests compare with.
        const ScopedEnv password("PGPASSWORD", passwordOf(login));
        return ErrorOf(work);
    }

    void admin(const char *program, const QStringList &arguments, const QByteArray &input = {})
    {
        bool ok = false;
        const QString out = m_server.client(QLatin1String(program), arguments, input, &ok);
        // QFAIL returns from this helper alone; the calling function goes on to its next
        // statement.
        if (!ok)
            QFAIL(qPrintable(QStringLiteral("%1 %2: %3").arg(QLatin1String(program), arguments.join(' '), out)));
    }

    QString superuser(const QString &sql)
    {
        bool ok = false;
        const QString out = m_server.psql(database, sql, &ok);
        // An SQL error is only logged, and psql's output is returned either way, so a test notices
        // it when it compares that output.
        if (!ok)
            qWarning("%s", qPrintable(out));
        return out;
    }
    QString superuser(const char *sql) { return superuser(QString::fromUtf8(sql)); }

    PrivateServer m_server;
};

QTEST_MAIN(TestServerHostile)
#include "tst_serverhostile.moc"
