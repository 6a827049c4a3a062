#include "privateserver.h"
#include "servereditor.h"

#include "../common/showntitle.h"
#include "../edit/editfixture.h"
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "app/forms.h"
#include "app/recentservers.h"
#include "app/usersettings.h"
#include "canvas/canvas.h"
#include "dbdesign/Unit6.h"
#include "recovery/recoveryfolder.h"
#include "recovery/recoveryorigin.h"
#include "storage/modelfile.h"
#include "storage/modelfilewrite.h"
#include "storage/modelrows.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QPushButton>
#include <QtTest>

namespace {

// Every line the program logs, to look for the password in.
QStringList logged;

void keepLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    logged << text;
}

} // namespace

// The editor with its model database on a PostgreSQL server, opened through
// "Открыть модель на сервере…", as a user who types the password does: the
// suite's own process knows no password.
class TestServerEditor : public QObject, protected ServerEditorSuite
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.failure().isEmpty(), qPrintable(m_server.failure()));
        qunsetenv("PGPASSWORD");
        qInstallMessageHandler(keepLog);
    }

    void init()
    {
        f.setUp();
        UserSettings().clear();
        m_url = newModel(QStringLiteral("P O | 1>0"));
    }

    void cleanup() { f.tearDown(); }

    void cleanupTestCase()
    {
        qInstallMessageHandler(nullptr);
        for (const QString &line : logged)
            QVERIFY2(!line.contains(PrivateServer::password()), qPrintable(line));
    }

    // The model comes from the server as from a file; the title names the
    // database, and the login is remembered without its password.
    void opensTheModelOnTheServer()
    {
        f.serverLogins = {login(m_database)};
        openServer();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(DescribeModel(*Form1->RootLevel),
                 asOwner([&] { return DescribeModel(*OpenModel(m_url).model.RootLevel); }));
        QCOMPARE(f.usedArches(), 1);
        QVERIFY(f.canvasShowsModel());
        QCOMPARE(ShownTitle(Form1),
                 QStringLiteral("Диаграмма А0 — %1 (%2)").arg(m_database, m_server.socketFolder()));

        platform::ServerLogin kept = login(m_database);
        kept.password.clear();
        QCOMPARE(RecentServers().logins(), QList<platform::ServerLogin>{kept});
        QVERIFY(!settingsText().contains(PrivateServer::password().toUtf8()));

        // The next dialog offers it; the password was typed once, and the
        // open connection saves without it.
        f.level().ElementSlots[0].Element->UpperName = QStringLiteral("Renamed");
        Form1->Button9->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        openServer();
        QCOMPARE(f.rememberedLogins.value(0), kept);
        QCOMPARE(asOwner([&] { return OpenModel(m_url).revision.Number; }), 2);
    }

    // The dialog itself: a remembered login fills the fields but never a
    // password, and "Открыть" waits for a host and a database.
    void theDialog()
    {
        const platform::ServerLogin first{"db.example.org", 5433, "sales", "anna", {}, "require"};
        const platform::ServerLogin second{"/run/postgresql", 5432, "hr", {}, {}, {}};
        platform::ServerDialog dialog({first, second});
        QCOMPARE(dialog.Remembered->count(), 2);
        QCOMPARE(dialog.Remembered->itemText(0), QStringLiteral("anna@db.example.org:5433/sales"));
        QCOMPARE(dialog.login(), first);
        QCOMPARE(dialog.Password->echoMode(), QLineEdit::Password);
        dialog.Password->setText(QStringLiteral("typed"));
        dialog.Remembered->setCurrentIndex(1);
        emit dialog.Remembered->activated(1);
        QCOMPARE(dialog.login(), second);
        QVERIFY(dialog.OpenButton->isEnabled());
        dialog.Database->clear();
        QVERIFY(!dialog.OpenButton->isEnabled());
        dialog.Database->setText(QStringLiteral("hr"));
        dialog.Host->setText(QStringLiteral("  "));
        QVERIFY(!dialog.OpenButton->isEnabled());

        platform::ServerDialog empty({});
        QVERIFY(!empty.Remembered->isEnabled());
        QCOMPARE(empty.Port->value(), 5432);
        QVERIFY(!empty.OpenButton->isEnabled());
    }

    // The five logins used last are remembered, newest first.
    void fiveLoginsAreRemembered()
    {
        QStringList databases;
        for (int i = 0; i < 6; ++i) {
            newModel(QStringLiteral("O"));
            databases.prepend(m_database);
            f.serverLogins = {login(m_database)};
            openServer();
            QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        }
        f.serverLogins = {login(databases[2])}; // one of them again
        openServer();
        databases.move(2, 0);
        QStringList remembered;
        for (const platform::ServerLogin &l : RecentServers().logins())
            remembered << l.database;
        QCOMPARE(remembered, databases.mid(0, RecentServers::Kept));
    }

    // Cancelled, the dialog changes nothing; a cancelled question about
    // unsaved changes does not even show it.
    void cancelledNothingChanges()
    {
        f.make(Process, 100, 100);
        const QString title = ShownTitle(Form1);
        f.saveAnswer = platform::SaveAnswer::Cancel;
        f.serverLogins = {login(m_database)};
        openServer();
        QCOMPARE(f.questions.size(), 1);
        QCOMPARE(f.serverLogins.size(), 1); // not asked
        f.saveAnswer = platform::SaveAnswer::Discard;
        f.serverLogins.clear();
        openServer();
        QCOMPARE(ShownTitle(Form1), title);
        QCOMPARE(f.level().ElementSlots[0].Used, 1);
        QCOMPARE(f.level().ElementSlots[1].Used, 0);
        QVERIFY(f.messages.isEmpty());
    }

    // A login that fails says why and leaves the model on screen, never
    // showing the password.
    void refusals_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("why");
        QTest::newRow("wrong password") << "" << "not-" + PrivateServer::password() << "password authentication failed";
        QTest::newRow("no such database") << "nowhere" << PrivateServer::password() << "does not exist";
        QTest::newRow("a database with no model") << "postgres" << PrivateServer::password() << "no such table: Objects";
    }
    void refusals()
    {
        QFETCH(QString, database);
        QFETCH(QString, password);
        QFETCH(QString, why);
        refusedKeepsTheModel(database.isEmpty() ? m_database : database, password, why);
    }

    // A save after another editor's is refused with who saved; a load then
    // shows theirs, and a save on top of it is written.
    void anotherEditorsSaveIsNeverOverwritten()
    {
        f.serverLogins = {login(m_database)};
        openServer();
        const QString theirs = asOwner([&] {
            OpenedModel other = OpenModel(m_url);
            SaveThrough(other, *ModelFromText(QStringLiteral("O O O")), other.revision.Number);
            return DescribeModel(*OpenModel(m_url).model.RootLevel);
        });
        f.make(Switch, 300, 300);
        Form1->Button9->click();
        QCOMPARE(f.messages.size(), 1);
        // Named by the login, with the machine's account beside it.
        const QString saver = PrivateServer::user() + QStringLiteral(" (") + SaverName() + QLatin1Char(')');
        QVERIFY2(f.messages[0].contains(QStringLiteral("The model was saved by %1").arg(saver))
                     && f.messages[0].contains(QLatin1String("your save was not written")),
                 qPrintable(f.messages[0]));
        QVERIFY(!f.messages[0].contains(PrivateServer::password()));
        QVERIFY(Form1->isWindowModified());
        QCOMPARE(asOwner([&] { return DescribeModel(*OpenModel(m_url).model.RootLevel); }), theirs);

        f.messages.clear();
        f.saveAnswer = platform::SaveAnswer::Discard;
        f.serverLogins = {login(m_database)};
        openServer();
        QCOMPARE(f.level().ElementSlots[2].Element->Kind, Object);
        f.make(Switch, 300, 300);
        Form1->Button9->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        const StoredRevision revision = asOwner([&] { return OpenModel(m_url).revision; });
        QCOMPARE(revision.Number, 3);
        QCOMPARE(revision.SavedBy, saver);
    }

    // A table another editor designed is drawn in the conceptual view once
    // the model is loaded.
    void aDesignedTableIsDrawnAfterALoad()
    {
        m_url = newModel(QStringLiteral("P O[Staff:ID:Dept] | 1>0"));
        bool ok = false;
        m_server.psql(m_database, QStringLiteral("create table \"Staff\"(\"ID\" int, \"Dept\" int)"), &ok);
        QVERIFY(ok);
        f.serverLogins = {login(m_database)};
        openServer();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(Form1->TableCount, 1);
        Form1->Button10->click();
        QVERIFY(Form6->isVisible());
        QVERIFY(Form6->state().BoxWidth > 0);
        QCOMPARE(Form6->canvas().image().pixel(9, 10), qRgb(0, 0, 0)); // the box's corner
    }

    // A copy kept of a model on the server goes back to the server when the
    // editor can reach it without being told a password; else it is
    // restored on no database, and the message says why.
    void aKeptCopyGoesBackToItsServer_data()
    {
        QTest::addColumn<bool>("passwordKnown");
        QTest::newRow("password in the environment") << true;
        QTest::newRow("no password") << false;
    }
    void aKeptCopyGoesBackToItsServer()
    {
        QFETCH(bool, passwordKnown);
        const QString copy = QDir(RecoveryFolder()).filePath(QStringLiteral("999999-1-1.db"));
        QVERIFY(QDir().mkpath(RecoveryFolder()));
        auto kept = ModelFromText(QStringLiteral("P O O S2 | 2>0"));
        ModelFileSeed seed;
        seed.alsoWrite = [&](platform::Connection &, platform::Query &query) {
            WriteRecoveryOrigin(query, {m_url, 1, QDateTime::currentDateTimeUtc()});
        };
        WriteModelFile(copy, CollectModelRows(*kept), seed);
        f.restoreAnswer = true;
        if (passwordKnown)
            qputenv("PGPASSWORD", PrivateServer::password().toUtf8());
        Form1->offerRecovery();
        qunsetenv("PGPASSWORD");
        QCOMPARE(f.level().ElementSlots[3].Used, 1);
        QVERIFY(Form1->isWindowModified());
        if (!passwordKnown) {
            QCOMPARE(f.messages.size(), 1);
            QVERIFY2(f.messages[0].contains(QLatin1String("restored without the model database")), qPrintable(f.messages[0]));
            QVERIFY(!Form1->ADOConnection1.Connected());
            return;
        }
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(Form1->ADOConnection1.dataSource(), m_url);
        QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А0 — %1 (%2)*").arg(m_database, m_server.socketFolder()));
        // Its save is guarded as a save after a load at the copy's revision.
        Form1->Button9->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        const OpenedModel saved = asOwner([&] { return OpenModel(m_url); });
        QCOMPARE(saved.revision.Number, 2);
        QCOMPARE(saved.model.RootLevel->ElementSlots[3].Used, 1);
    }

    // Last: it stops the server.
    void aServerThatIsDown()
    {
        m_server.stop();
        refusedKeepsTheModel(m_database, PrivateServer::password(), QStringLiteral("Cannot connect to"));
    }

private:
    void refusedKeepsTheModel(const QString &database, const QString &password, const QString &why)
    {
        f.make(Process, 100, 100);
        f.make(Object, 300, 100);
        const QImage before = f.snapshot();
        const QString title = ShownTitle(Form1);
        platform::ServerLogin l = login(database);
        l.password = password;
        f.serverLogins = {l};
        openServer();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(why), qPrintable(f.messages[0]));
        QVERIFY2(!f.messages[0].contains(PrivateServer::password()), qPrintable(f.messages[0]));
        QCOMPARE(f.snapshot(), before);
        QCOMPARE(ShownTitle(Form1), title);
        QCOMPARE(f.level().ElementSlots[1].Element->Kind, Object);
        QVERIFY(RecentServers().logins().isEmpty());
        QVERIFY(!settingsText().contains(PrivateServer::password().toUtf8()));
    }

    static QByteArray settingsText()
    {
        QFile file(UserSettings().fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

QTEST_MAIN(TestServerEditor)
#include "tst_servereditor.moc"
