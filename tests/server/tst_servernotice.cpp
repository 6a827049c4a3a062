#include "privateserver.h"
#include "servereditor.h"

#include "../common/scopedenv.h"
#include "../edit/editfixture.h"
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "app/forms.h"
#include "app/savenotice.h"
#include "app/usersettings.h"
#include "storage/modelfile.h"
#include "storage/revision.h"
#include "widgets/seams.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Word of another's save reaches the editor within 2 seconds; the margin is
// for a loaded test machine.
constexpr int toldWithinMs = 2000 + 1000;

bool noticeShown()
{
    return Form1->Notice->isVisible();
}


} // namespace

// The notice of another editor's save of a model on a PostgreSQL server,
// heard through the server's notifications: the editor opened the model
// with a typed password, the other editor saves with its own connection.
class TestServerNotice : public QObject, protected ServerEditorSuite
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
        newModel(QStringLiteral("P O | 1>0"));
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        openServer({login()});
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(Form1->LoadedRevision, 1);
    }

    void cleanup() { f.tearDown(); }

    // Who and when come as the other editor's save wrote them, a login
    // with quotes and a backslash included; the focus stays.
    void anotherEditorsSaveIsTold_data()
    {
        QTest::addColumn<QString>("login");
        QTest::newRow("a plain login") << QString();
        QTest::newRow("quotes in the login") << QStringLiteral("o'brien\"\\x");
    }
    void anotherEditorsSaveIsTold()
    {
        QFETCH(QString, login);
        f.make(Process, 500, 300);
        QWidget *focused = Form1->focusWidget();
        const StoredRevision saved = asOwner([&] {
            std::optional<ScopedEnv> user;
            if (!login.isEmpty())
                user.emplace("USER", login.toUtf8());
            SaveModel(m_url, *ModelFromText(QStringLiteral("S2")));
            return OpenModel(m_url).revision;
        });
        QCOMPARE(saved.Number, 2);
        // The database login, then the machine's account.
        QVERIFY2(saved.SavedBy.startsWith(PrivateServer::user() + QStringLiteral(" (")), qPrintable(saved.SavedBy));
        if (!login.isEmpty())
            QVERIFY2(saved.SavedBy.contains(QLatin1Char('(') + login + QLatin1Char('@')), qPrintable(saved.SavedBy));
        QTRY_VERIFY_WITH_TIMEOUT(noticeShown(), toldWithinMs);
        const QString text = Form1->Notice->Said->text();
        QVERIFY2(text.contains(saved.SavedBy), qPrintable(text));
        // Work goes on where it was. (The offscreen platform activates any
        // window it shows; a window manager's part shows on a real display.)
        QCOMPARE(Form1->focusWidget(), focused);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(Form1->isWindowModified());
        QVERIFY(f.messages.isEmpty());
    }

    // The editor's own save is heard on its own connection, and not told;
    // a save refused after theirs names the way to theirs on a server.
    void ownSaveIsNotTold()
    {
        f.make(Process, 500, 300);
        Form1->Button9->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(Form1->LoadedRevision, 2);
        QTest::qWait(toldWithinMs);
        QVERIFY(!noticeShown());

        asOwner([&] {
            SaveModel(m_url, *ModelFromText(QStringLiteral("S2")));
            return 0;
        });
        QTRY_VERIFY_WITH_TIMEOUT(noticeShown(), toldWithinMs);
        Form1->Notice->KeepMine->click();
        f.make(Object, 700, 300);
        Form1->Button9->click();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].endsWith(QStringLiteral("or \"Открыть модель на сервере…\" to see theirs.")),
                 qPrintable(f.messages[0]));
        QVERIFY(!noticeShown());
    }

    // "Открыть их версию" asks before the changes go, then loads theirs from
    // the server: without a question when libpq finds the password, else
    // through the server dialog. The new connection listens again.
    void openTheirs_data()
    {
        QTest::addColumn<bool>("passwordKnown");
        QTest::newRow("password in the environment") << true;
        QTest::newRow("password typed") << false;
    }
    void openTheirs()
    {
        QFETCH(bool, passwordKnown);
        f.make(Process, 500, 300);
        const QString theirs = asOwner([&] {
            SaveModel(m_url, *ModelFromText(QStringLiteral("S2 O")));
            return DescribeModel(*OpenModel(m_url).model.RootLevel);
        });
        QTRY_VERIFY_WITH_TIMEOUT(noticeShown(), toldWithinMs);

        f.rememberedLogins.clear();
        f.serverLogins = passwordKnown ? QList<platform::ServerLogin>{} : QList<platform::ServerLogin>{login()};
        {
            std::optional<ScopedEnv> password;
            if (passwordKnown)
                password.emplace("PGPASSWORD", PrivateServer::password().toUtf8());
            Form1->Notice->OpenTheirs->click();
        }
        QCOMPARE(f.questions.size(), 1);
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QVERIFY(f.serverLogins.isEmpty());
        QCOMPARE(f.rememberedLogins.isEmpty(), passwordKnown);
        QCOMPARE(DescribeModel(*Form1->RootLevel), theirs);
        QCOMPARE(Form1->LoadedRevision, 2);
        QVERIFY(!noticeShown());

        asOwner([&] {
            SaveModel(m_url, *ModelFromText(QStringLiteral("S3")));
            return 0;
        });
        QTRY_VERIFY_WITH_TIMEOUT(noticeShown(), toldWithinMs);
    }
};

QTEST_MAIN(TestServerNotice)
#include "tst_servernotice.moc"
