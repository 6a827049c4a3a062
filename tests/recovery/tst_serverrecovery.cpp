#include "../edit/editfixture.h"
#include "../server/servereditor.h"
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "app/forms.h"
#include "database/serverlocation.h"
#include "recovery/recoveryfolder.h"
#include "recovery/recoverykeeper.h"
#include "recovery/recoveryorigin.h"
#include "storage/modelfile.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The recovery copy of a model opened on a PostgreSQL server, by a user who
// types the password: the suite's own process knows none.
class TestServerRecovery : public QObject, protected ServerEditorSuite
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
        QVERIFY(QDir(RecoveryFolder()).removeRecursively());
        f.setUp();
    }

    void cleanup()
    {
        qunsetenv("PGPASSWORD");
        f.tearDown();
    }

    // The copy names its server, never the password; a restore opens that
    // server again, asking for the password with the server filled in when
    // the connection needs one.
    void aCopyGoesBackToItsServer_data()
    {
        QTest::addColumn<QString>("password"); // how the restore gets it
        QTest::newRow("typed when asked") << "typed";
        QTest::newRow("known from the environment") << "environment";
        QTest::newRow("not given") << "none";
    }

    void aCopyGoesBackToItsServer()
    {
        QFETCH(QString, password);
        const QString database = QStringLiteral("kept%1").arg(++m_count);
        QCOMPARE(m_server.createDatabase(database), QString());
        const QString url = platform::ServerLocation::parse(m_server.url(database)).url();
        qputenv("PGPASSWORD", PrivateServer::password().toUtf8());
        CreateModelDatabase(url);
        SaveModel(url, *ModelFromText(QStringLiteral("P O | 1>0")));
        qunsetenv("PGPASSWORD");

        f.serverLogins = {login(database)};
        f.menuChoices = {QStringLiteral("OpenServer")};
        f.rightClick(900, 900);
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QSignalSpy written(&Form1->recovery(), &RecoveryKeeper::written);
        f.make(Switch, 300, 300);
        QVERIFY(written.wait(15000));
        const QString copy = Form1->recovery().copyPath();
        QCOMPARE(ReadRecoveryOrigin(copy).file, url);
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(PrivateServer::password().toUtf8()));
        file.close();
        // The editor killed: its copy stays under a dead editor's name.
        QVERIFY(QFile::copy(copy, QDir(RecoveryFolder()).filePath(QStringLiteral("999999-1-1.db"))));
        f.tearDown();

        f.setUp();
        f.restoreAnswer = true;
        if (password == QLatin1String("typed"))
            f.serverLogins = {login(database)};
        else if (password == QLatin1String("environment"))
            qputenv("PGPASSWORD", PrivateServer::password().toUtf8());
        Form1->offerRecovery();
        QCOMPARE(f.questions.size(), 1);
        QVERIFY2(f.questions[0].contains(QStringLiteral("\nМодель на сервере %1.").arg(url)), qPrintable(f.questions[0]));
        QCOMPARE(f.level().ElementSlots[2].Used, 1); // the switch made before the crash
        QVERIFY(Form1->isWindowModified());
        if (password == QLatin1String("environment")) {
            QCOMPARE(f.rememberedLogins, QList<platform::ServerLogin>());
        } else {
            // Asked once, filled in with the copy's server, no password.
            platform::ServerLogin filled = login(database);
            filled.password.clear();
            QCOMPARE(f.rememberedLogins, QList<platform::ServerLogin>{filled});
        }
        if (password == QLatin1String("none")) {
            QCOMPARE(f.messages.size(), 1);
            QVERIFY2(f.messages[0].contains(QLatin1String("no password was given")), qPrintable(f.messages[0]));
            QVERIFY(!Form1->ADOConnection1.Connected());
            return;
        }
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(Form1->ADOConnection1.dataSource(), url);
        // Saved there, as a save after a load at the copy's revision.
        Form1->Button9->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        qputenv("PGPASSWORD", PrivateServer::password().toUtf8());
        const OpenedModel saved = OpenModel(url);
        QCOMPARE(saved.revision.Number, 2);
        QCOMPARE(saved.model.RootLevel->ElementSlots[2].Used, 1);
    }

    // A copy restored while its server is down still names it, so that a
    // start with the server back offers it there; a database that lost the
    // model's tables is said to have lost them at the restore.
    void aCopyRestoredWithoutItsServerKeepsIt()
    {
        const QString url = crashedOnServer();
        m_server.stop();
        f.setUp();
        f.restoreAnswer = true;
        qputenv("PGPASSWORD", PrivateServer::password().toUtf8());
        Form1->offerRecovery();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(!Form1->ADOConnection1.Connected());
        f.messages.clear();
        QSignalSpy written(&Form1->recovery(), &RecoveryKeeper::written);
        f.make(Object, 500, 300);
        QVERIFY(written.wait(15000));
        QCOMPARE(ReadRecoveryOrigin(Form1->recovery().copyPath()).file, url);
        crash();

        QCOMPARE(m_server.start(), QString());
        f.setUp();
        f.restoreAnswer = true;
        Form1->offerRecovery();
        QVERIFY2(f.questions.last().contains(QStringLiteral("\nМодель на сервере %1.").arg(url)),
                 qPrintable(f.questions.last()));
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(Form1->ADOConnection1.dataSource(), url);
    }

    void aRestoreSaysTheModelTablesAreGone()
    {
        const QString url = crashedOnServer();
        bool ok = false;
        m_server.psql(m_database, QStringLiteral("drop table objects, arches, relations"), &ok);
        QVERIFY(ok);
        f.setUp();
        f.restoreAnswer = true;
        qputenv("PGPASSWORD", PrivateServer::password().toUtf8());
        Form1->offerRecovery();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(QStringLiteral("нет таблиц модели")), qPrintable(f.messages[0]));
        QVERIFY(!Form1->ADOConnection1.Connected());
    }

private:
    // A model opened on the server and changed, then the editor killed with
    // its copy left behind; the model's URL.
    QString crashedOnServer()
    {
        const QString url = platform::ServerLocation::parse(newModel(QStringLiteral("P O | 1>0"))).url();
        f.serverLogins = {login()};
        openServer();
        QSignalSpy written(&Form1->recovery(), &RecoveryKeeper::written);
        f.make(Switch, 300, 300);
        if (!written.wait(15000))
            qFatal("no recovery copy was written");
        crash();
        return url;
    }

    // The editor killed: its copy stays under a dead editor's name.
    void crash()
    {
        QFile::copy(Form1->recovery().copyPath(),
            QDir(RecoveryFolder()).filePath(QStringLiteral("99999%1-1-1.db").arg(++m_count)));
        f.tearDown();
    }
};

QTEST_MAIN(TestServerRecovery)
#include "tst_serverrecovery.moc"
