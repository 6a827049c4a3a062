#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "storage/modelfile.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The program's own options, run as a user runs them: no window opens.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void newDatabaseLoadsEmptyAndTakesASave()
    {
        const QString file = m_dir.filePath(QStringLiteral("новая модель.db"));
        const Result r = run({QStringLiteral("--new-database"), file});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        QCOMPARE(RowsOf(file, QStringLiteral("Objects")), QStringList{});
        OpenedModel opened = OpenModel(file);
        QVERIFY(opened.model.empty());
        opened.connection.reset();
        auto root = ModelFromText(QStringLiteral("P O | 1>0"));
        SaveModel(file, *root);
        QCOMPARE(RowsOf(file, QStringLiteral("Objects")).size(), 2);
    }

    void anExistingFileIsRefusedAndUntouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("a model database") << QByteArray("model");
        QTest::newRow("another file") << QByteArray("notes, not a database\n");
        QTest::newRow("an empty file") << QByteArray();
    }

    void anExistingFileIsRefusedAndUntouched()
    {
        QFETCH(QByteArray, content);
        const QString file = m_dir.filePath(QStringLiteral("taken-%1.db").arg(QTest::currentDataTag()));
        if (content == "model") {
            NewModelFile(file);
            auto root = ModelFromText(QStringLiteral("P O"));
            SaveModel(file, *root);
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        const QDateTime modified = QFileInfo(file).lastModified();
        QTest::qWait(20);

        const Result r = run({QStringLiteral("--new-database"), file});
        QVERIFY(r.code != 0);
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(r.err.contains(QLatin1String("already exists")), qPrintable(r.err));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(QFileInfo(file).lastModified(), modified);
    }

    void badUseIsRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << QStringList{"--new-database"} << "needs a FILE";
        QTest::newRow("no folder") << QStringList{"--new-database", "/no/such/folder/m.db"} << "Cannot create";
    }

    void badUseIsRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Result r = run(arguments);
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/no/such/folder/m.db")));
    }

    void helpListsTheOptions()
    {
        const Result r = run({QStringLiteral("--help")});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains(QLatin1String("--new-database FILE")));
        QVERIFY(r.out.contains(QLatin1String("--help")));
    }

private:
    struct Result
    {
        int code;
        QString out;
        QString err;
    };

    Result run(const QStringList &arguments)
    {
        QProcess p;
        // No display: these options must not need one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PROCMODELER_BINARY), arguments);
        if (!p.waitForFinished(20000))
            return {-1, {}, QStringLiteral("did not finish")};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

    QTemporaryDir m_dir;
};

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
