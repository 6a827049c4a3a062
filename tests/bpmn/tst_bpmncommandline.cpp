// --export-bpmn and --import-bpmn, run as a user runs them: no window, the
// model read without a change, a new file made or nothing.
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "bpmn/bpmnformat.h"
#include "storage/modelfile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Outcome of one run of the program. A code of -1 stands for no exit code at all: the process did
// not finish in time, never started, or crashed.
struct Result
{
    int code;
    QString out;
    QString err;
};

// Starts the built program as a separate process and blocks until it ends. The child inherits this
// process's working directory, so relative file names in the arguments resolve against whatever
// QDir::setCurrent last chose.
Result run(const QStringList &arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With these two gone the child gets neither an X display nor a platform plugin from the
    // caller's environment, so both commands have to work without them.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PROCMODELER_BINARY), arguments);
    // False after 60 seconds, and also when the program could not be started; both end as -1 with
    // a text of the test's own in err.
    if (!p.waitForFinished(60000))
        return {-1, {}, QStringLiteral("did not finish")};
    // exitCode() has a meaning only after a normal exit, so a crash is turned into -1 and cannot
    // pass for a 0 or 1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
        QString::fromLocal8Bit(p.readAllStandardError())};
}

// Fingerprint of a file's whole content. A file that cannot be opened gives an empty array, which
// differs from the hash of an empty file.
QByteArray hashOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestBpmnCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void outAndBackIn()
    {
        const QString model = SavedModelFile(m_dir.filePath(QStringLiteral("m.db")), QStringLiteral("P(O P | 0>1) O S2 | 1>0 2>1"));
        {
            // Its rows in the order a load places them, as a save of a loaded model writes them.
            OpenedModel loaded = OpenModel(model);
            // Lets go of the connection to the file before SaveModel writes to the same path; the
            // loaded model itself is still needed on the next line.
            loaded.connection.reset();
            SaveModel(model, *loaded.model.RootLevel);
        }
        // Taken after the second save, so what follows measures the export alone.
        const QByteArray before = hashOf(model);
        const QDateTime modified = QFileInfo(model).lastModified();
        const QString bpmn = m_dir.filePath(QStringLiteral("m.bpmn"));
        Result r = run({QStringLiteral("--export-bpmn"), model, bpmn});
        // err is compared before the code, so that a failing run shows its message and not just a
        // number.
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, bpmn + QLatin1Char('\n'));
        QCOMPARE(hashOf(model), before);
        // The hash alone would miss a rewrite with the same bytes; the modification time catches
        // it.
        QCOMPARE(QFileInfo(model).lastModified(), modified);

        const QString back = m_dir.filePath(QStringLiteral("sub/back.db"));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("sub"))));
        r = run({QStringLiteral("--import-bpmn"), bpmn, back});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, back + QLatin1Char('\n'));
        // Rows are compared, not file hashes: the round trip has to keep the content, not the byte
        // layout of the database.
        QCOMPARE(ModelRowsOf(back), ModelRowsOf(model));

        // A second import into the same file is refused; the file stays.
        const QByteArray made = hashOf(back);
        r = run({QStringLiteral("--import-bpmn"), bpmn, back});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QLatin1String("never writes over one")), qPrintable(r.err));
        QCOMPARE(hashOf(back), made);
    }

    void leftOutGoesToStderr()
    {
        const QString bpmn = m_dir.filePath(QStringLiteral("events.bpmn"));
        QFile f(bpmn);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<bpmn:definitions xmlns:bpmn=\"" + bpmn::ModelNs.toString().toUtf8() + "\" id=\"D\"><bpmn:process id=\"P\"><bpmn:endEvent id=\"E\"/><bpmn:task id=\"T\"/></bpmn:process></bpmn:definitions>");
        f.close();
        const QString db = m_dir.filePath(QStringLiteral("events.db"));
        const Result r = run({QStringLiteral("--import-bpmn"), bpmn, db});
        // Leaving something out is a notice, not a failure: the import still ends with 0 and makes
        // the model.
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QStringLiteral("procmodeler: The BPMN file %1 holds what the model has no place for; it was left "
                                       "out: endEvent (E).\n")
                            .arg(bpmn));
        // The task is the one row; the end event named in the message left none.
        QCOMPARE(RowsOf(db, QStringLiteral("Objects")).size(), 1);
    }

    // Code 2 marks arguments that do not form a command, code 1 a well-formed command that fails
    // on its files.
    void wrongCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("export without a file") << QStringList{"--export-bpmn", "m.db"} << 2
                                               << "--export-bpmn needs a MODEL and a FILE.bpmn.";
        QTest::newRow("import without a model") << QStringList{"--import-bpmn", "m.bpmn"} << 2
                                                << "--import-bpmn needs a FILE.bpmn and a MODEL.";
        // None of these four files exists, yet the code is 2: the clash of actions is reported,
        // not a missing file.
        QTest::newRow("two actions") << QStringList{"--export-bpmn", "a", "b", "--import-bpmn", "c", "d"} << 2
                                     << "cannot be given together";
        QTest::newRow("a model that is not there") << QStringList{"--export-bpmn", "missing.db", "x.bpmn"} << 1
                                                   << "missing.db";
        QTest::newRow("a folder to export into") << QStringList{"--export-bpmn", "m.db", "folder"} << 1
                                                 << "folder was not written: it is not a plain file.";
        QTest::newRow("a folder to import") << QStringList{"--import-bpmn", "folder", "x.db"} << 1
                                            << "folder was not imported: it is not a plain file.";
        QTest::newRow("a BPMN file that is not there") << QStringList{"--import-bpmn", "missing.bpmn", "x.db"} << 1
                                                       << "there is no such file.";
    }

    void wrongCommandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, message);
        // The rows use bare names such as m.db, which the child finds only because it starts in
        // this folder.
        QDir::setCurrent(m_dir.path());
        QVERIFY(QDir().mkpath(QStringLiteral("folder")));
        // The folder is shared by all rows and tests, so m.db may already be there from an earlier
        // one; its content does not matter here.
        if (!QFile::exists(QStringLiteral("m.db")))
            SavedModelFile(m_dir.filePath(QStringLiteral("m.db")), QStringLiteral("P"));
        const Result r = run(arguments);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // x.db and x.bpmn are the targets the rows name, so a refused command that left a file
        // behind shows up here.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("x.db"))));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("x.bpmn"))));
    }

private:
    // One folder for the whole test object, removed with it. File names must therefore not clash
    // between tests: the import refuses a target that exists.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestBpmnCommandLine)
#include "tst_bpmncommandline.moc"
