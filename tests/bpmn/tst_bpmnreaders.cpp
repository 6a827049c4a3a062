// Independent BPMN readers (bpmn-moddle, bpmnlint, bpmn-js in headless
// Chromium, run by tools/bpmncheck) read every exported file with nothing to
// report; a file broken on purpose is reported by the reader that sees it.
#include "../../bench/generatedmodel.h"
#include "../storage/modeltext.h"

#include "bpmn/bpmnexport.h"
#include "storage/modelfile.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct CheckRun
{
    int exitCode = -1;
    QString output;
};

// The checker over these files; environment additions for the broken-reader case.
CheckRun RunChecker(const QStringList &files, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        return {-1, QStringLiteral("node is not installed: run scripts/setup")};
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(node, QStringList{QStringLiteral(BPMNCHECK_SCRIPT)} + files);
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        return {-1, QStringLiteral("the checker did not finish in 240 s: ") + QString::fromUtf8(p.readAll())};
    }
    const CheckRun run{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
    // Whole, since a failure message is cut short.
    qInfo().noquote() << run.output;
    return run;
}

QByteArray ReadAll(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file));
    return f.readAll();
}

void WriteAll(const QString &file, const QByteArray &data)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(file));
}

// The text between the first match of from and the first match of to after it, both included.
QByteArray Cut(const QByteArray &data, const QByteArray &from, const QByteArray &to)
{
    const qsizetype a = data.indexOf(from);
    const qsizetype b = a < 0 ? -1 : data.indexOf(to, a);
    if (b < 0)
        qFatal("no %s … %s in the export", from.constData(), to.constData());
    return data.mid(a, b + to.size() - a);
}

} // namespace

class TestBpmnReaders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exportsReadCleanly();
    void brokenFilesAreReported();
    void aReaderThatCannotRunFails();

private:
    QTemporaryDir m_dir;
    QString m_sample;
    QString exported(const QString &name, const list &root);
};

QString TestBpmnReaders::exported(const QString &name, const list &root)
{
    const QString file = m_dir.filePath(name + QStringLiteral(".bpmn"));
    ExportBpmnFile(root, file);
    return file;
}

void TestBpmnReaders::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Missing readers fail the suite: scripts/setup installs them.
    QVERIFY2(QFile::exists(QStringLiteral(BPMNCHECK_DIR "/node_modules/bpmn-js/dist/bpmn-viewer.development.js")),
             "the npm packages of tools/bpmncheck are not installed: run scripts/setup");
    m_sample = exported(QStringLiteral("sample"), *OpenModel(QStringLiteral(SAMPLE_DB), OpenMode::ReadOnly).model.RootLevel);
}

// The sample, a generated model of three levels and the models the round
// trip exports: every reader reads each file, bpmn-js draws every plane.
void TestBpmnReaders::exportsReadCleanly()
{
    QStringList files{m_sample};
    GeneratedModelShape shape;
    shape.Levels = 3;
    shape.ElementsPerLevel = 200;
    shape.DesignedTables = 20;
    files << exported(QStringLiteral("generated"), *GenerateModel(shape));
    const QStringList models{
        QStringLiteral("P(O P(O S2 P | 0>2 2>0) S-3 | 0>2) O P | 1>0 0>2"),
        QStringLiteral("P() O | 1>0"),
        QStringLiteral("P(S2 S-2)"),
        QStringLiteral("O P S2 O P | 3>4 0>1 2>3 1>3 0>2 4>0"),
        QStringLiteral("O[Staff:ID:Dept>Depts.ID,Depts.Code] O[Depts:ID:Code] P | 0>2 2>1"),
    };
    for (int i = 0; i < models.size(); ++i)
        files << exported(QStringLiteral("text%1").arg(i), *ModelFromText(models[i]));

    const CheckRun run = RunChecker(files);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("bpmncheck: %1 files").arg(files.size())), qPrintable(run.output));
}

// Each reader catches its own kind of fault in the sample's export.
void TestBpmnReaders::brokenFilesAreReported()
{
    const QByteArray sample = ReadAll(m_sample);
    const QByteArray edge = Cut(sample, "<bpmndi:BPMNEdge id=\"Flow_", "</bpmndi:BPMNEdge>");
    const QByteArray plane = Cut(sample, "<bpmndi:BPMNPlane", ">");
    const QByteArray shape = Cut(sample, "<bpmndi:BPMNShape id=\"", "</bpmndi:BPMNShape>");
    // The same task drawn twice on its plane, under another id: only a drawing reader minds.
    const QByteArray twice = QByteArray(shape).replace("<bpmndi:BPMNShape id=\"", "<bpmndi:BPMNShape id=\"again_");
    const struct
    {
        const char *name;
        QByteArray data;
        const char *reader;
    } cases[] = {
        {"an element unknown to BPMN", QByteArray(sample).replace("</bpmn:process>", "<bpmn:flyingTask id=\"X\"/></bpmn:process>"), "bpmn-moddle"},
        {"a flow without its edge", QByteArray(sample).replace(edge, ""), "bpmnlint"},
        {"an element drawn twice", QByteArray(sample).replace(plane, plane + twice), "bpmn-js"},
        {"tasks without names", QString::fromUtf8(sample).replace(QRegularExpression(QStringLiteral("(<bpmn:task id=\"[^\"]*\") name=\"[^\"]*\"")), QStringLiteral("\\1")).toUtf8(), "bpmnlint"},
    };
    QStringList files;
    for (const auto &c : cases) {
        QVERIFY2(c.data != sample, c.name);
        files << m_dir.filePath(QStringLiteral("broken%1.bpmn").arg(files.size()));
        WriteAll(files.last(), c.data);
    }
    const CheckRun run = RunChecker(files);
    QVERIFY2(run.exitCode == 1, qPrintable(run.output));
    for (qsizetype i = 0; i < files.size(); ++i)
        QVERIFY2(run.output.contains(files[i] + QStringLiteral(": ") + QLatin1String(cases[i].reader) + QStringLiteral(":")),
                 qPrintable(QLatin1String(cases[i].name) + QStringLiteral(" not reported:\n") + run.output));
}

// A browser that cannot start is a failure, never a pass with nothing drawn.
void TestBpmnReaders::aReaderThatCannotRunFails()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BPMNCHECK_CHROMIUM"), m_dir.filePath(QStringLiteral("no-such-browser")));
    const CheckRun run = RunChecker({m_sample}, env);
    QVERIFY2(run.exitCode == 2, qPrintable(run.output));
}

QTEST_GUILESS_MAIN(TestBpmnReaders)
#include "tst_bpmnreaders.moc"
