#include "privateserver.h"

#include "../storage/storagefixture.h"

#include "core/error.h"
#include "database/database.h"
#include "database/serverlocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A model database named by a postgresql:// URL, on a server of the test's own.
class TestServerConnection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.failure().isEmpty(), qPrintable(m_server.failure()));
        QCOMPARE(m_server.createDatabase(QStringLiteral("model")), QString());
        bool ok = false;
        const QString out = m_server.psql(QStringLiteral("model"),
            QStringLiteral("create table Objects(ID varchar(50), UpperName varchar(255)); "
                           "create table \"Staff\"(\"ID\" int, \"Dept\" int); create view Everything as select 1"),
            &ok);
        QVERIFY2(ok, qPrintable(out));
        // No password from the environment unless a test gives one.
        qunsetenv("PGPASSWORD");
        qputenv("HOME", m_home.path().toUtf8());
    }

    void locations_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown"); // the URL kept, or the refusal's start
        QTest::newRow("host, port, user") << "postgresql://ann@db.example:6543/orders"
                                          << "postgresql://ann@db.example:6543/orders";
        QTest::newRow("defaults") << "postgres://db/orders" << "postgresql://db:5432/orders";
        QTest::newRow("socket folder") << "postgresql://ann@%2Frun%2Fpostgresql/orders"
                                       << "postgresql://ann@%2Frun%2Fpostgresql:5432/orders";
        QTest::newRow("sslmode") << "postgresql://db/orders?sslmode=require"
                                 << "postgresql://db:5432/orders?sslmode=require";
        QTest::newRow("IPv6") << "postgresql://[::1]:5433/m" << "postgresql://[::1]:5433/m";
        QTest::newRow("password in the user part") << "postgresql://ann:secret@db/orders"
                                                   << "The server location is not accepted: it holds a password";
        QTest::newRow("password as a setting") << "postgresql://db/orders?password=secret"
                                               << "The server location is not accepted: it holds a password";
        QTest::newRow("no database") << "postgresql://db" << "The server location is not accepted: it names no database";
        QTest::newRow("bad port") << "postgresql://db:99999/x" << "The server location is not accepted: the port";
        QTest::newRow("unknown setting") << "postgresql://db/x?options=-c%20x" << "The server location is not accepted";
        QTest::newRow("unknown sslmode") << "postgresql://db/x?sslmode=maybe" << "The server location is not accepted";
    }

    void locations()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        QString got;
        try {
            got = platform::ServerLocation::parse(url).url();
        } catch (const platform::Error &e) {
            got = e.message();
            QVERIFY2(!got.contains(QLatin1String("secret")), qPrintable(got));
        }
        QVERIFY2(got.startsWith(shown), qPrintable(got));
    }

    void thePasswordComesFrom_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("the connection") << "connection";
        QTest::newRow("PGPASSWORD") << "environment";
        QTest::newRow("~/.pgpass") << "pgpass";
    }

    void thePasswordComesFrom()
    {
        QFETCH(QString, from);
        platform::Connection c;
        c.setConnectionString(platform::Connection::connectionStringFor(m_server.url(QStringLiteral("model"))));
        QFile pgpass(QDir(m_home.path()).filePath(QStringLiteral(".pgpass")));
        if (from == QLatin1String("connection")) {
            c.setPassword(PrivateServer::password());
        } else if (from == QLatin1String("environment")) {
            qputenv("PGPASSWORD", PrivateServer::password().toUtf8());
        } else {
            QVERIFY(pgpass.open(QIODevice::WriteOnly));
            pgpass.write(QStringLiteral("*:*:*:%1:%2\n").arg(PrivateServer::user(), PrivateServer::password()).toUtf8());
            pgpass.close();
            pgpass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        const QString failure = ErrorOf([&] { c.Open(); });
        qunsetenv("PGPASSWORD");
        pgpass.remove();
        QCOMPARE(failure, QStringLiteral("<no error>"));

        // The schema's own tables and views, as the server names them.
        QCOMPARE(c.GetTableNames(), (QStringList{"Staff", "objects", "everything"}));
        QCOMPARE(c.GetFieldNames(QStringLiteral("Objects")), (QStringList{"id", "uppername"}));
        QCOMPARE(c.GetFieldNames(QStringLiteral("Staff")), (QStringList{"ID", "Dept"}));
        QCOMPARE(c.GetFieldNames(QStringLiteral("Missing")), QStringList{});
    }

    void refusalsSayWhyAndNeverShowThePassword_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("why");
        QTest::newRow("wrong password") << "model" << "Wrong-Pw-1" << "password authentication failed";
        QTest::newRow("no password") << "model" << "" << "no password supplied";
        QTest::newRow("no such database") << "nothing" << PrivateServer::password() << "database \"nothing\" does not exist";
    }

    void refusalsSayWhyAndNeverShowThePassword()
    {
        QFETCH(QString, database);
        QFETCH(QString, password);
        QFETCH(QString, why);
        platform::Connection c;
        c.setConnectionString(platform::Connection::connectionStringFor(m_server.url(database)));
        c.setPassword(password);
        const QString failure = ErrorOf([&] { c.Open(); });
        QVERIFY2(failure.startsWith(QStringLiteral("Cannot connect to %1: ").arg(m_server.url(database))),
                 qPrintable(failure));
        QVERIFY2(failure.contains(why), qPrintable(failure));
        if (!password.isEmpty())
            QVERIFY2(!failure.contains(password), qPrintable(failure));
        QVERIFY(!c.Connected());
    }

    // Last: the server stops.
    void aServerThatIsDown()
    {
        m_server.stop();
        platform::Connection c;
        c.setConnectionString(platform::Connection::connectionStringFor(m_server.url(QStringLiteral("model"))));
        c.setPassword(PrivateServer::password());
        const QString failure = ErrorOf([&] { c.Open(); });
        QVERIFY2(failure.startsWith(QStringLiteral("Cannot connect to ")), qPrintable(failure));
        QVERIFY2(failure.contains(QLatin1String("No such file or directory"))
                     || failure.contains(QLatin1String("Connection refused")),
                 qPrintable(failure));
        QVERIFY2(!failure.contains(PrivateServer::password()), qPrintable(failure));
    }

private:
    PrivateServer m_server;
    QTemporaryDir m_home;
};

QTEST_MAIN(TestServerConnection)
#include "tst_serverconnection.moc"
