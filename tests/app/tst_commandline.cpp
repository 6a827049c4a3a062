#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "storage/modelfile.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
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

    void exportWritesEveryLevelAndLeavesTheModelAsItWas()
    {
        const QString model = m_dir.filePath(QStringLiteral("model.db"));
        NewModelFile(model);
        SaveModel(model, *ModelFromText(QStringLiteral("P(O P | 0>1) O | 1>0")));
        const QByteArray before = contentsOf(model);
        const QDateTime modified = QFileInfo(model).lastModified();
        QTest::qWait(20);

        const QString out = m_dir.filePath(QStringLiteral("pictures"));
        const Result r = run({QStringLiteral("--export"), model, out});
        QCOMPARE(r.code, 0);
        const QStringList names{"Диаграмма А0.svg", "Диаграмма А0.png", "Диаграмма А1.svg", "Диаграмма А1.png",
            "model.pdf"};
        QStringList expected;
        for (const QString &name : names)
            expected << QDir(out).filePath(name);
        QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
        QStringList written = QDir(out).entryList(QDir::Files);
        QStringList sortedNames = names;
        written.sort();
        sortedNames.sort();
        QCOMPARE(written, sortedNames);

        // A page per level.
        static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
        QCOMPARE(QString::fromLatin1(contentsOf(QDir(out).filePath("model.pdf"))).count(page), 2);
        // The PNG is the painted part with a margin of 10 white pixels.
        const QImage png(QDir(out).filePath("Диаграмма А1.png"));
        QVERIFY(!png.isNull());
        QCOMPARE(paintedPart(png), png.rect().adjusted(10, 10, -10, -10));
        QVERIFY(contentsOf(QDir(out).filePath("Диаграмма А1.svg")).startsWith("<?xml"));

        QCOMPARE(contentsOf(model), before);
        QCOMPARE(QFileInfo(model).lastModified(), modified);
    }

    void exportOfAnUnreadableFileWritesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing" << "Could not find file";
        QTest::newRow("not a database") << "text" << "Unrecognized database format";
        QTest::newRow("no model tables") << "tables" << "no such table";
        QTest::newRow("no folder given") << "nofolder" << "needs a MODEL and an OUTDIR";
    }

    void exportOfAnUnreadableFileWritesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString model = m_dir.filePath(QStringLiteral("bad-%1.db").arg(kind));
        if (kind == QLatin1String("text")) {
            QFile f(model);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("notes, not a database\n");
        } else if (kind == QLatin1String("tables")) {
            ExecOn(model, {QStringLiteral("create table Other(ID int)")});
        }
        const QString out = m_dir.filePath(QStringLiteral("out-%1").arg(kind));
        QStringList arguments{QStringLiteral("--export"), model, out};
        if (kind == QLatin1String("nofolder"))
            arguments.removeLast();
        const Result r = run(arguments);
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QVERIFY(!QFileInfo::exists(out));
    }

    void helpListsTheOptions()
    {
        const Result r = run({QStringLiteral("--help")});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains(QLatin1String("--new-database FILE")));
        QVERIFY(r.out.contains(QLatin1String("--export MODEL OUTDIR")));
        QVERIFY(r.out.contains(QLatin1String("--help")));
    }

private:
    static QByteArray contentsOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QRect paintedPart(const QImage &image)
    {
        QRect part;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xffffffu) != 0xffffffu)
                    part |= QRect(x, y, 1, 1);
        return part;
    }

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
