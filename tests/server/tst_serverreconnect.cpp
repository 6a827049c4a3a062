#include "privateserver.h"
#include "servereditor.h"

#include "../common/showntitle.h"
#include "../edit/editfixture.h"
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "app/forms.h"
#include "app/usersettings.h"
#include "database/serverdialect.h"
#include "storage/modelfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

#include <utility>

namespace {

// Another session on the model database, left in a transaction that holds
// a lock on a model table, as a backup or a forgotten psql does.
class LockHolder
{
public:
    LockHolder(const PrivateServer &server, const QString &database, const QString &mode)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name());
        db.setHostName(server.socketFolder());
        db.setPort(server.port());
        db.setDatabaseName(database);
        db.setUserName(PrivateServer::user());
        db.setPassword(PrivateServer::password());
        db.setConnectOptions(QStringLiteral("application_name=nightly-backup"));
        QSqlQuery q(db);
        m_failure = !db.open()                                                                  ? db.lastError().text()
                  : !q.exec(QStringLiteral("begin"))                                           ? q.lastError().text()
                  : !q.exec(QStringLiteral("lock table arches in %1 mode").arg(mode)) ? q.lastError().text()
                                                                                               : QString();
    }
    ~LockHolder()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name(), false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name());
    }

    const QString &failure() const { return m_failure; }
    // The transaction ends, and its lock with it.
    void release()
    {
        if (!std::exchange(m_released, true))
            QSqlDatabase::database(name(), false).rollback();
    }

private:
    static QString name() { return QStringLiteral("holder"); }
    QString m_failure;
    bool m_released = false;
};

// The object each test makes, as DescribeModel shows it.
const QLatin1String madeObject("box 300,300 120x80");

} // namespace

// The editor on a model on the tests' private server when the server ends
// its connection or another session keeps the model's tables locked.
class TestServerReconnect : public QObject, protected ServerEditorSuite
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.failure().isEmpty(), qPrintable(m_server.failure()));
        qunsetenv("PGPASSWORD");
    }

    void init()
    {
        f.setUp();
        UserSettings().clear();
        m_url = newModel(QStringLiteral("P O | 1>0"));
    }

    void cleanup()
    {
        for (const QString &message : std::as_const(f.messages)) {
            QVERIFY2(!message.trimmed().isEmpty(), "a message box without text");
            QVERIFY(!message.contains(PrivateServer::password()));
        }
        f.tearDown();
        qunsetenv("PGPASSWORD");
        const QString failure = m_server.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The server ends the editor's connection between a change and Save:
    // the save goes through on a new connection, asking for the password
    // only when it was typed; with the server down it is refused in so many
    // words, keeping the change, the "*" and the recovery copy, and goes
    // through once the server is back.
    void aLostConnectionIsOpenedAgain_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("typed");
        QTest::newRow("restart") << "restart" << false;
        QTest::newRow("pg_terminate_backend") << "terminate" << false;
        QTest::newRow("stop") << "stop" << false;
        QTest::newRow("restart, password typed") << "restart" << true;
        QTest::newRow("stop, password typed") << "stop" << true;
    }
    void aLostConnectionIsOpenedAgain()
    {
        QFETCH(QString, fault);
        QFETCH(bool, typed);
        platform::ServerLogin typedLogin = login(m_database);
        platform::ServerLogin asked = typedLogin;
        asked.password.clear();
        if (!typed)
            qputenv("PGPASSWORD", PrivateServer::password().toUtf8());
        f.serverLogins = {typed ? typedLogin : asked};
        openServer();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        f.make(Object, 300, 300);
        const QString title = ShownTitle(Form1);
        QVERIFY(title.endsWith(QLatin1Char('*')));
        QTRY_VERIFY(QFile::exists(Form1->recovery().copyPath()));
        const QString before = asOwner([&] { return DescribeModel(*OpenModel(m_url).model.RootLevel); });

        const QString failure = fault == QLatin1String("restart") ? m_server.restart()
                              : fault == QLatin1String("stop")    ? (m_server.stop(), QString())
                                                                  : m_server.terminateSessions(m_database);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        f.rememberedLogins.clear();
        f.serverLogins = {typedLogin};
        Form1->Button9->click();
        // The typed password was not kept: the dialog asks for it, the rest
        // of the login filled in.
        QCOMPARE(f.rememberedLogins, typed ? QList<platform::ServerLogin>{asked} : QList<platform::ServerLogin>{});
        QCOMPARE(f.serverLogins.isEmpty(), typed);

        if (fault == QLatin1String("stop")) {
            QCOMPARE(f.messages.size(), 1);
            const QString message = f.messages[0];
            const QString start = QStringLiteral("Модель не сохранена: сервер %1 (%2) недоступен (")
                                      .arg(m_database, m_server.socketFolder());
            QVERIFY2(message.startsWith(start), qPrintable(message));
            QVERIFY2(message.endsWith(QStringLiteral("). Изменения не потеряны; попробуйте ещё раз.")), qPrintable(message));
            // The server's words: libpq could not reach its socket.
            QVERIFY2(message.size() > start.size() + 50, qPrintable(message));
            QCOMPARE(ShownTitle(Form1), title);
            Form1->recovery().waitUntilIdle();
            QVERIFY(QFile::exists(Form1->recovery().copyPath()));

            // Every later save, and the one asked for before another model
            // opens, says the same.
            f.messages.clear();
            f.serverLogins = {typedLogin};
            Form1->Button9->click();
            f.saveAnswer = platform::SaveAnswer::Save;
            f.serverLogins = {typedLogin, typedLogin};
            openServer();
            QCOMPARE(f.messages.size(), 2);
            QCOMPARE(f.messages[0], message);
            QCOMPARE(f.messages[1], message);
            QCOMPARE(ShownTitle(Form1), title);

            const QString started = m_server.start();
            QVERIFY2(started.isEmpty(), qPrintable(started));
            QCOMPARE(asOwner([&] { return OpenModel(m_url).revision.Number; }), 1);
            QCOMPARE(asOwner([&] { return DescribeModel(*OpenModel(m_url).model.RootLevel); }), before);
            f.messages.clear();
            f.serverLogins = {typedLogin};
            Form1->Button9->click();
        }
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QVERIFY(!Form1->isWindowModified());
        const OpenedModel saved = asOwner([&] { return OpenModel(m_url); });
        QCOMPARE(saved.revision.Number, 2);
        QVERIFY(!before.contains(madeObject));
        QVERIFY(DescribeModel(*saved.model.RootLevel).contains(madeObject));
        QCOMPARE(Form1->ADOConnection1.dataSource(), m_url);

        // The new connection goes on as the old one did.
        f.make(Object, 500, 300);
        Form1->Button9->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        const OpenedModel again = asOwner([&] { return OpenModel(m_url); });
        QCOMPARE(again.revision.Number, 3);
        QVERIFY(DescribeModel(*again.model.RootLevel).contains(QLatin1String("box 500,300 120x80")));
    }

    // Another session holds a lock on a model table in an open transaction.
    // A save waits for it at most LockWaitMs, the window's events going on
    // meanwhile, and is then refused naming the session, writing nothing; a
    // load waits only for a lock that keeps readers out.
    void aLockedModelIsWaitedForInBounds_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("load");
        QTest::addColumn<int>("releasedAfterMs");
        QTest::addColumn<bool>("done");
        QTest::newRow("save behind a reader that stays") << "access share" << false << -1 << false;
        QTest::newRow("save behind a reader that ends") << "access share" << false << 1000 << true;
        QTest::newRow("load beside a reader") << "access share" << true << -1 << true;
        QTest::newRow("load behind a writer that stays") << "access exclusive" << true << -1 << false;
    }
    void aLockedModelIsWaitedForInBounds()
    {
        QFETCH(QString, mode);
        QFETCH(bool, load);
        QFETCH(int, releasedAfterMs);
        QFETCH(bool, done);
        qputenv("PGPASSWORD", PrivateServer::password().toUtf8());
        f.serverLogins = {login(m_database)};
        openServer();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        f.make(Object, 300, 300);
        const QString title = ShownTitle(Form1);
        const QString onScreen = DescribeModel(*Form1->RootLevel);

        LockHolder holder(m_server, m_database, mode);
        QVERIFY2(holder.failure().isEmpty(), qPrintable(holder.failure()));
        if (releasedAfterMs >= 0)
            QTimer::singleShot(releasedAfterMs, [&] { holder.release(); });
        QElapsedTimer waited;
        waited.start();
        if (load) {
            f.serverLogins = {login(m_database)};
            openServer();
        } else {
            Form1->Button9->click();
        }
        const qint64 ms = waited.elapsed();
        holder.release();

        const OpenedModel stored = asOwner([&] { return OpenModel(m_url); });
        const QString storedModel = DescribeModel(*stored.model.RootLevel);
        if (done) {
            QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
            QVERIFY(!Form1->isWindowModified());
            QCOMPARE(stored.revision.Number, load ? 1 : 2);
            if (load)
                QCOMPARE(DescribeModel(*Form1->RootLevel), storedModel);
            else
                QVERIFY(storedModel.contains(madeObject));
            return;
        }
        QCOMPARE(f.messages.size(), 1);
        const QString message = f.messages[0];
        QVERIFY2(message.startsWith(load ? QStringLiteral("The model was not loaded: another session holds the model's "
                                                          "tables on the server (user modeler, program nightly-backup, ")
                                         : QStringLiteral("The model was not saved: another session holds the model's "
                                                          "tables on the server (user modeler, program nightly-backup, ")),
                 qPrintable(message));
        QVERIFY2(message.contains(QLatin1String(", idle in transaction), and the")), qPrintable(message));
        QVERIFY2(message.contains(QLatin1String("in a transaction since ")), qPrintable(message));
        if (!load)
            QVERIFY2(message.endsWith(QLatin1String("Nothing was written; try again once that session is done.")),
                     qPrintable(message));
        QVERIFY2(ms >= platform::ServerDialect::LockWaitMs && ms < 3 * platform::ServerDialect::LockWaitMs,
                 qPrintable(QString::number(ms)));
        QCOMPARE(stored.revision.Number, 1);
        QVERIFY(!storedModel.contains(madeObject));
        QCOMPARE(DescribeModel(*Form1->RootLevel), onScreen);
        QCOMPARE(ShownTitle(Form1), title);
    }
};

QTEST_MAIN(TestServerReconnect)
#include "tst_serverreconnect.moc"
