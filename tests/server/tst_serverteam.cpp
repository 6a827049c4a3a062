#include "servereditor.h"

#include "../edit/editfixture.h"
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "app/forms.h"
#include "core/error.h"
#include "dbdesign/Unit5.h"
#include "dbdesign/Unit6.h"
#include "storage/modelfile.h"
#include "widgets/memo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {

QByteArray passwordOf(const QString &login)
{
    return login.toUtf8() + "-Pw!7";
}

// The password a prompt asks for twice.
QByteArray typedTwice(const QString &login)
{
    return passwordOf(login) + '\n' + passwordOf(login) + '\n';
}

} // namespace

// Users with logins of their own sharing one model on a server through a
// group role, set up with the steps the server guide gives administrators.
class TestServerTeam : public QObject, protected ServerEditorSuite
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.failure().isEmpty(), qPrintable(m_server.failure()));
        // As the server guide has it, from a fresh server on.
        admin("createuser", {"--no-login", "sales_team"});
        admin("createuser", {"--pwprompt", "--role", "sales_team", "anna"}, typedTwice("anna"));
        admin("createuser", {"--pwprompt", "--role", "sales_team", "bob"}, typedTwice("bob"));
        admin("createdb", {"--owner", "sales_team", "sales"});
        const Result made = procmodeler("anna", {"--new-database", m_server.urlAs("anna", "sales"), "--team", "sales_team"});
        QVERIFY2(made.code == 0, qPrintable(made.err));
        QCOMPARE(made.out, m_server.urlAs("anna", "sales") + QLatin1Char('\n'));

        // Outside the group; and a group that lost the right to create
        // tables with the ownership of its database.
        admin("createuser", {"--pwprompt", "carl"}, typedTwice("carl"));
        admin("createuser", {"--no-login", "archivists"});
        superuser("postgres", "grant archivists to anna");
        admin("createdb", {"--owner", "archivists", "archive"});
        QCOMPARE(procmodeler("anna", {"--new-database", m_server.urlAs("anna", "archive"), "--team", "archivists"}).code, 0);
        superuser("postgres", QStringLiteral("alter database archive owner to ") + PrivateServer::user());
    }

    void init() { f.setUp(); }

    void cleanup()
    {
        f.tearDown();
        qunsetenv("PGPASSWORD");
    }

    // Each member designs a table and saves, each save making the model
    // tables the other's last save made; each then sees both tables, which
    // the group owns like everything else of the model.
    void membersShareTheModel()
    {
        loadAs("anna");
        designTable(QStringLiteral("AnnaStaff"), 200);
        save();

        loadAs("bob");
        QCOMPARE(designedTables(), QStringList{"AnnaStaff"});
        designTable(QStringLiteral("BobDepts"), 500);
        save();
        QVERIFY(showsInDbModel({"AnnaStaff", "BobDepts"}));

        loadAs("anna");
        QCOMPARE(designedTables(), (QStringList{"AnnaStaff", "BobDepts"}));
        QVERIFY(showsInDbModel({"AnnaStaff", "BobDepts"}));
        save();

        QCOMPARE(superuser("sales",
                     "select string_agg(tablename || ' ' || tableowner, ', ' order by tablename) from pg_tables "
                     "where schemaname = 'public'"),
            QStringLiteral("AnnaStaff sales_team, BobDepts sales_team, arches sales_team, modelrevision sales_team, "
                           "modelteam sales_team, objects sales_team, relations sales_team"));
        QCOMPARE(superuser("sales", "select Revision from ModelRevision"), QStringLiteral("3"));

        // A session that only reads, as --export opens, acts as the group as well.
        qputenv("PGPASSWORD", passwordOf("bob"));
        QCOMPARE(OpenModel(m_server.urlAs("bob", "sales"), OpenMode::ReadOnly).model.TableCount, 2);
    }

    // One message that names the group and how an administrator grants
    // what is missing; the model on screen stays and the server is as it
    // was, to the last row and owner.
    void othersAreRefused_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("why");
        QTest::newRow("not a member") << "carl" << "sales"
                                      << "the login \"carl\" is not a member of the group \"sales_team\", and only "
                                         "its members may act as it. An administrator makes it one with: grant "
                                         "sales_team to carl";
        QTest::newRow("a group that may not create tables")
            << "anna" << "archive"
            << "the group \"archivists\" may not create tables in the schema \"public\", and every save makes the "
               "model tables again. An administrator grants it with: grant create on schema public to archivists";
    }
    void othersAreRefused()
    {
        QFETCH(QString, login);
        QFETCH(QString, database);
        QFETCH(QString, why);
        const QString before = dump(database);
        f.make(Process, 100, 100);
        const QImage shown = f.snapshot();
        loadAs(login, database);
        QCOMPARE(f.messages,
            QStringList{QStringLiteral("Cannot open the model in %1: %2").arg(m_server.urlAs(login, database), why)});
        QCOMPARE(f.snapshot(), shown);
        QCOMPARE(f.level().ElementSlots[0].Element->Kind, Process);

        // Nor does an open of its own get further.
        qputenv("PGPASSWORD", passwordOf(login));
        QVERIFY(ErrorOf([&] { OpenModel(m_server.urlAs(login, database)); }).contains(why));
        QCOMPARE(dump(database), before);
    }

    // A new model for a group is refused before anything is made.
    void aNewModelForAGroupIsRefused_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("team");
        QTest::addColumn<QString>("why");
        QTest::newRow("not a member") << "carl" << "sales_team" << "grant sales_team to carl";
        QTest::newRow("a group that may not create tables")
            << "anna" << "archivists" << "grant create on schema public to archivists";
        QTest::newRow("no such role") << "anna" << "nobody" << "create role nobody nologin";
        QTest::newRow("a name that needs quotes") << "anna" << "Sales\"; drop table x; --"
                                                  << "create role \"Sales\"\"; drop table x; --\" nologin";
    }
    void aNewModelForAGroupIsRefused()
    {
        QFETCH(QString, login);
        QFETCH(QString, team);
        QFETCH(QString, why);
        const QString database = QStringLiteral("empty%1").arg(++m_count);
        admin("createdb", {"--owner", "sales_team", database});
        const QString before = dump(database);
        const Result r = procmodeler(login, {"--new-database", m_server.urlAs(login, database), "--team", team});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.startsWith(QStringLiteral("procmodeler: Cannot make the model in %1: ")
                                      .arg(m_server.urlAs(login, database)))
                     && r.err.contains(why) && r.err.count(QLatin1Char('\n')) == 1,
            qPrintable(r.err));
        QCOMPARE(dump(database), before);
        QCOMPARE(superuser(database, "select count(*) from pg_tables where schemaname = 'public'"), QStringLiteral("0"));
    }

    // A group whose name must be quoted owns what its members make.
    void aGroupNameThatNeedsQuotes()
    {
        const QString team = QStringLiteral("Crew \"A\"; --");
        superuser("postgres", "create role \"Crew \"\"A\"\"; --\" nologin; grant \"Crew \"\"A\"\"; --\" to bob");
        admin("createdb", {"--owner", team, "crew"});
        QCOMPARE(procmodeler("bob", {"--new-database", m_server.urlAs("bob", "crew"), "--team", team}).code, 0);
        qputenv("PGPASSWORD", passwordOf("bob"));
        OpenedModel opened = OpenModel(m_server.urlAs("bob", "crew"));
        SaveThrough(opened, *ModelFromText(QStringLiteral("P O | 1>0")), opened.revision.Number);
        QCOMPARE(superuser("crew", "select string_agg(distinct tableowner, ', ') from pg_tables where schemaname = 'public'"),
            team);
        QCOMPARE(superuser("crew", "select count(*) from pg_tables where schemaname = 'public'"), QStringLiteral("5"));
    }

private:
    struct Result
    {
        int code;
        QString out;
        QString err;
    };

    // A step of the administrator's, which must work.
    void admin(const char *program, const QStringList &arguments, const QByteArray &input = {})
    {
        bool ok = false;
        const QString out = m_server.client(QLatin1String(program), arguments, input, &ok);
        if (!ok)
            QFAIL(qPrintable(QStringLiteral("%1 %2: %3").arg(QLatin1String(program), arguments.join(' '), out)));
    }

    QString superuser(const QString &database, const QString &sql)
    {
        bool ok = false;
        const QString out = m_server.psql(database, sql, &ok);
        if (!ok)
            qWarning("%s", qPrintable(out));
        return out;
    }

    // Every table of the database with its owner, rights and rows.
    QString dump(const QString &database)
    {
        bool ok = false;
        const QString out = m_server.client(QStringLiteral("pg_dump"), {database}, {}, &ok);
        if (!ok)
            return QStringLiteral("pg_dump failed: ") + out;
        // Newer dumps hold a key of their own, new at every run.
        QStringList lines = out.split(QLatin1Char('\n'));
        lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("\\restrict"))
                                                        || line.startsWith(QLatin1String("\\unrestrict")); });
        return lines.join(QLatin1Char('\n'));
    }

    // The program itself, as the login, with the password in the
    // environment as ~/.pgpass would give it.
    Result procmodeler(const QString &login, const QStringList &arguments)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), QString::fromUtf8(passwordOf(login)));
        env.remove(QStringLiteral("DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PROCMODELER_BINARY), arguments);
        if (!p.waitForFinished(60000))
            return {-1, {}, QStringLiteral("did not finish")};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
    }

    // "Load" of the model as the login.
    void loadAs(const QString &login, const QString &database = QStringLiteral("sales"))
    {
        qputenv("PGPASSWORD", passwordOf(login));
        const QString url = m_server.urlAs(login, database);
        platform::seams().openFile = [url](QWidget *, const QString &) { return url; };
        f.saveAnswer = platform::SaveAnswer::Discard;
        Form1->LoadButton->click();
    }

    // A table of two fields designed for a new object, through the designer.
    void designTable(const QString &table, int x)
    {
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        const body &e = f.make(Object, x, 300);
        f.menuChoices = {QStringLiteral("CreateTable")};
        f.rightClick(centreOf(e).x(), centreOf(e).y());
        QVERIFY(Form5->isVisible());
        Form5->Edit1->setText(QStringLiteral("Name"));
        Form5->ComboBox1->setCurrentText(QStringLiteral("varchar"));
        Form5->Edit3->setText(QStringLiteral("40"));
        Form5->Button1->click();
        Form5->Edit2->setText(table);
        Form5->Button2->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
    }

    void save()
    {
        Form1->Button9->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QVERIFY(!Form1->isWindowModified());
    }

    static QStringList designedTables()
    {
        QStringList names;
        for (int i = 0; i < Form1->TableCount; ++i)
            names << Form1->TableSlots[i]->Element->TableName;
        names.sort();
        return names;
    }

    // "Show DB Model" draws a box for each table, outlined in the memo.
    static bool showsInDbModel(const QStringList &tables)
    {
        const qsizetype before = Form1->Memo1->Lines().size();
        Form1->Button10->click();
        const QString outline = Form1->Memo1->Lines().mid(before).join(QLatin1Char('\n'));
        for (const QString &table : tables)
            if (!outline.contains(table))
                return false;
        return Form6->isVisible() && Form6->state().BoxWidth > 0;
    }
};

QTEST_MAIN(TestServerTeam)
#include "tst_serverteam.moc"
