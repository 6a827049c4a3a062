#include "privateserver.h"
#include "servereditor.h"

#include "../common/showntitle.h"
#include "../edit/editfixture.h"
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "app/forms.h"
#include "app/recentservers.h"
#include "app/usersettings.h"
#include "database/database.h"
#include "storage/modelfile.h"
#include "widgets/serverdialog.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QtTest>

namespace {

// What the sqlite3 tool prints for a file, read only: the file is read as
// any other program would read it.
QString sqlite3(const QString &file, const QString &command)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("sqlite3")),
        {QStringLiteral("-readonly"), file, command});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("sqlite3 failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

// A model on the tests' own PostgreSQL server and the files and messages
// made of it in the editor: "Сохранить как…" into a file, the login dialog
// after a refusal, and what a load refuses or tells.
class TestServerSaveAs : public QObject, protected ServerEditorSuite
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.failure().isEmpty(), qPrintable(m_server.failure()));
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            QSKIP("the sqlite3 tool is not installed");
        qunsetenv("PGPASSWORD");
    }

    void init()
    {
        f.setUp();
        UserSettings().clear();
    }

    void cleanup() { f.tearDown(); }

    // The file holds each designed table as a file's designer would have
    // made it, with the server's rows; a table the server lacks keeps its
    // field names, as before.
    void saveAsKeepsTypesAndRows()
    {
        newModel(QStringLiteral("O[Depts:ID:Code:Name] O[Staff:ID:Dept>Depts.ID:Note] O[Gone:A:B] P | 3>0"),
            {QStringLiteral("create table \"Depts\"(\"ID\" int, \"Code\" char(10), \"Name\" varchar(40))"),
                QStringLiteral("insert into \"Depts\" values (1, 'S', 'Sales'), (2, 'Ц', 'Цех \"№1\" O''Neil')"),
                QStringLiteral("create table \"Staff\"(\"ID\" int, \"Dept\" int, \"Note\" varchar(40), \"Flag\" char)"),
                QStringLiteral("insert into \"Staff\" values (10, 2, NULL, 'y'), (11, 1, 'Ann', NULL)"),
                QStringLiteral("create table \"Gone\"(\"A\" int, \"B\" int)")});
        openServer({login(m_database)});
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        // Designed in the model, no longer on the server.
        QCOMPARE(m_server.psql(m_database, QStringLiteral("drop table \"Gone\"")), QString());
        f.make(Process, 500, 300);
        const qint64 revision = asOwner([&] { return OpenModel(m_url).revision.Number; });
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("copy.db"));
        f.saveChoices = {file};

        Form1->SaveModelAs->trigger();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(Form1->ADOConnection1.dataSource(), file);
        QVERIFY(!Form1->isWindowModified());
        QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А0 — copy.db"));
        QCOMPARE(sqlite3(file, QStringLiteral(".schema Depts")),
            QStringLiteral("CREATE TABLE [Depts] ([ID] int, [Code] char(10), [Name] varchar(40));"));
        QCOMPARE(sqlite3(file, QStringLiteral(".schema Staff")),
            QStringLiteral("CREATE TABLE [Staff] ([ID] int, [Dept] int, [Note] varchar(40), [Flag] char);"));
        QCOMPARE(sqlite3(file, QStringLiteral(".schema Gone")), QStringLiteral("CREATE TABLE [Gone] ([A], [B]);"));
        QCOMPARE(sqlite3(file, QStringLiteral("select *, typeof(ID) from Depts")),
            QStringLiteral("1|S         |Sales|integer\n2|Ц         |Цех \"№1\" O'Neil|integer"));
        QCOMPARE(sqlite3(file, QStringLiteral("select ID, Dept, coalesce(Note, 'NULL'), coalesce(Flag, 'NULL') from Staff")),
            QStringLiteral("10|2|NULL|y\n11|1|Ann|NULL"));
        QCOMPARE(sqlite3(file, QStringLiteral("select * from Relations")), QStringLiteral("Staff.Dept|Depts.ID"));
        QCOMPARE(sqlite3(file, QStringLiteral("select count(*) from Objects")), QStringLiteral("5"));
        // The file loads as the model on screen, and the server was only read.
        QCOMPARE(DescribeModel(*OpenModel(file).model.RootLevel), DescribeModel(*Form1->RootLevel));
        QCOMPARE(m_server.psql(m_database, QStringLiteral("select count(*) from \"Staff\"")), QStringLiteral("2"));
        QCOMPARE(asOwner([&] { return OpenModel(m_url).revision.Number; }), revision);
    }

    // A table that cannot be made in a file stops the Save As whole: no
    // file, the tables copied before it gone with it, the server model
    // still open and unsaved.
    void saveAsThatFailsPartWayWritesNothing()
    {
        newModel(QStringLiteral("O[Depts:ID:Name] O[Odd:ID]"),
            {QStringLiteral("create table \"Depts\"(\"ID\" int, \"Name\" varchar(40))"),
                QStringLiteral("insert into \"Depts\" values (1, 'Sales')"),
                QStringLiteral("create table \"Odd\"(\"ID\" int, \"a.b\" int)")});
        openServer({login(m_database)});
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        f.make(Process, 500, 300);
        QTemporaryDir dir;
        f.saveChoices = {dir.filePath(QStringLiteral("odd.db"))};

        Form1->SaveModelAs->trigger();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(QLatin1String("'a.b' is not a valid name")), qPrintable(f.messages[0]));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
        QCOMPARE(Form1->ADOConnection1.dataSource(), m_url);
        QVERIFY(Form1->isWindowModified());
    }

    // A refused login shows why and asks again with host, port, database
    // and user as they were typed, the password empty; the next answer
    // opens the model.
    void aRefusedLoginKeepsTheFields_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("why");
        QTest::newRow("wrong password") << "" << "" << "wrong" << "password authentication failed";
        QTest::newRow("unknown user") << "" << "nobody" << "wrong" << "\"nobody\"";
        QTest::newRow("unknown database") << "nowhere" << "" << PrivateServer::password() << "does not exist";
        QTest::newRow("a database with no model") << "postgres" << "" << PrivateServer::password()
                                                  << "no such table: Objects";
    }
    void aRefusedLoginKeepsTheFields()
    {
        QFETCH(QString, database);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, why);
        newModel(QStringLiteral("P O | 1>0"));
        platform::ServerLogin refused = login(database.isEmpty() ? m_database : database);
        if (!user.isEmpty())
            refused.user = user;
        refused.password = password;
        openServer({refused, login(m_database)});

        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(why), qPrintable(f.messages[0]));
        refused.password.clear();
        QCOMPARE(f.rememberedLogins.value(0), refused);
        // The dialog shown with them.
        platform::ServerDialog dialog(f.rememberedLogins);
        QCOMPARE(dialog.Host->text(), refused.host);
        QCOMPARE(dialog.Port->value(), refused.port);
        QCOMPARE(dialog.Database->text(), refused.database);
        QCOMPARE(dialog.User->text(), refused.user);
        QCOMPARE(dialog.Password->text(), QString());

        QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А0 — %1 (%2)").arg(m_database, m_server.socketFolder()));
        QCOMPARE(DescribeModel(*Form1->RootLevel),
            asOwner([&] { return DescribeModel(*OpenModel(m_url).model.RootLevel); }));
        // Only the login that opened the model is remembered.
        QCOMPARE(RecentServers().logins().size(), 1);
        QCOMPARE(RecentServers().logins().value(0).database, m_database);
    }

    // A text longer than its column is refused at load as in a file, with
    // the row named, before the rows come over; the model on screen stays.
    void aTextTooLongForItsColumnIsRefused_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("message");
        QTest::newRow("a name of 3 MB")
            << QStringList{"alter table objects alter column uppername type text",
                   "update objects set uppername = repeat('я', 3145728) where id = '1'"}
            << "the row Objects \"1\" holds a text of 3145728 characters in its column UpperName, which holds at "
               "most 255.";
        QTest::newRow("an arch end of 51")
            << QStringList{"alter table arches alter column secondobj_id type varchar(100)",
                   "update arches set secondobj_id = repeat('1', 51)"}
            << "the row Arches \"1\" to \"" + QStringLiteral("1").repeated(40)
                   + "\" holds a text of 51 characters in its column SecondObj_ID, which holds at most 50.";
    }
    void aTextTooLongForItsColumnIsRefused()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, message);
        newModel(QStringLiteral("P O | 1>0"));
        for (const QString &statement : statements) {
            bool ok = false;
            const QString out = m_server.psql(m_database, statement, &ok);
            QVERIFY2(ok, qPrintable(out));
        }
        f.make(Switch, 300, 300);
        const QImage before = f.snapshot();
        const QString title = ShownTitle(Form1);
        openServer({login(m_database)});
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0], QStringLiteral("The model was not loaded: ") + message);
        QCOMPARE(f.snapshot(), before);
        QCOMPARE(ShownTitle(Form1), title);
        QCOMPARE(f.level().ElementSlots[0].Element->Kind, Switch);
    }

    // What a load tells of a server model names the model database, not a
    // file: rows it left unread, and designed tables left behind on it.
    void notesOfAServerModelNameTheModelDatabase()
    {
        newModel(QStringLiteral("P O[Depts:ID]"),
            {QStringLiteral("insert into objects values ('3', '', '', '', 0, 0, 0, 0, 0)"),
                QStringLiteral("create table \"Depts\"(\"ID\" int)")});
        openServer({login(m_database)});
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].startsWith(QLatin1String("1 row of the model database was not read (Objects \"3\")")),
            qPrintable(f.messages[0]));

        QTemporaryDir dir;
        const QString empty = NewModelFile(dir.filePath(QStringLiteral("empty.db")));
        platform::seams().openFile = [&](QWidget *, const QString &) { return empty; };
        f.messages.clear();
        Form1->LoadButton->click();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(QLatin1String("It lacks the designed tables Depts, which are in the model "
                                                      "database used before")),
            qPrintable(f.messages[0]));
    }

    // Last: it stops the server. A server that is down does not keep the
    // model from a file: it is written with the designed tables' fields by
    // name, and the user is told why.
    void saveAsWithTheServerDown()
    {
        newModel(QStringLiteral("O[Depts:ID:Name] P | 1>0"),
            {QStringLiteral("create table \"Depts\"(\"ID\" int, \"Name\" varchar(40))"),
                QStringLiteral("insert into \"Depts\" values (1, 'Sales')")});
        openServer({login(m_database)});
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        f.make(Process, 500, 300);
        m_server.stop();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("kept.db"));
        f.saveChoices = {file};

        Form1->SaveModelAs->trigger();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].startsWith(QStringLiteral("The model was saved in %1, but its designed tables Depts "
                                                         "hold only their fields' names there")
                                              .arg(file)),
            qPrintable(f.messages[0]));
        QVERIFY2(f.messages[0].contains(QLatin1String("the model database on the server could not be read")),
            qPrintable(f.messages[0]));
        QCOMPARE(sqlite3(file, QStringLiteral(".schema Depts")), QStringLiteral("CREATE TABLE [Depts] ([ID], [Name]);"));
        QCOMPARE(sqlite3(file, QStringLiteral("select count(*) from Objects")), QStringLiteral("3"));
        QCOMPARE(Form1->ADOConnection1.dataSource(), file);
        QVERIFY(!Form1->isWindowModified());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.db"});
    }
};

QTEST_MAIN(TestServerSaveAs)
#include "tst_serversaveas.moc"
