#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "storage/modelfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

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
        QCOMPARE(r.out, QDir::toNativeSeparators(file) + QLatin1Char('\n'));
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
        QCOMPARE(r.out, QString());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(QFileInfo(file).lastModified(), modified);
    }

    void badUseIsRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << QStringList{"--new-database"} << "needs a FILE";
    }

    void badUseIsRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Result r = run(arguments);
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    // The folders a new file needs are made as mkdir -p makes them, and the
    // file made is named on stdout.
    void newDatabaseMakesTheMissingFolders()
    {
        const QString file = m_dir.filePath(QStringLiteral("models/2026 год/orders.db"));
        const Result r = run({QStringLiteral("--new-database"), file});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QDir::toNativeSeparators(file) + QLatin1Char('\n'));
        OpenedModel opened = OpenModel(file);
        QVERIFY(opened.model.empty());
        QVERIFY(opened.fileEmpty);
    }

    // A file that cannot be made leaves no folder made for it, and the
    // folders that were there before stay.
    void aFileThatCannotBeMadeLeavesNoNewFolders_data()
    {
        QTest::addColumn<QString>("file"); // under the test's own folder
        QTest::addColumn<QString>("message");
        QTest::newRow("name too long") << "kept/new/deeper/" + QString(300, QLatin1Char('n')) + ".db"
                                       << "Cannot create";
        QTest::newRow("a plain file on the way") << "kept/plain.txt/new/m.db"
                                                 << "Cannot create";
    }

    void aFileThatCannotBeMadeLeavesNoNewFolders()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        const QString root = m_dir.filePath(QStringLiteral("refused-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/kept")));
        writeFile(root + QStringLiteral("/kept/plain.txt"), "notes\n");
        const auto before = snapshot(root);

        const Result r = run({QStringLiteral("--new-database"), root + QLatin1Char('/') + file});
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(snapshot(root), before);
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

    // The model file is read and left as it was, whatever its journal; rows
    // the export leaves out of the pictures are named on stderr.
    void exportReadsTheModelAsItIs_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("told");
        QTest::newRow("rows past a gap") << "delete"
                                         << QStringList{"insert into Objects values ('3п', '', '', '', 1, 1, 9, 9, 0)"}
                                         << "procmodeler: 1 row of the model file was not read (Objects \"3п\")";
        QTest::newRow("a write-ahead log") << "wal" << QStringList{} << QString();
    }

    void exportReadsTheModelAsItIs()
    {
        QFETCH(QString, journal);
        QFETCH(QStringList, rows);
        QFETCH(QString, told);
        const QString folder = m_dir.filePath(QStringLiteral("journal-") + journal);
        QVERIFY(QDir().mkpath(folder));
        const QString model = QDir(folder).filePath(QStringLiteral("model.db"));
        makeModel(model, QStringLiteral("P O | 1>0"));
        ExecOn(model, QStringList{"pragma journal_mode = " + journal} + rows);
        const QMap<QString, QByteArray> before = snapshot(folder);

        const Result r = run({QStringLiteral("--export"), model, folder + QStringLiteral("-out")});
        QCOMPARE(r.code, 0);
        QVERIFY2(told.isEmpty() ? !r.err.contains(QLatin1String("not read")) : r.err.contains(told), qPrintable(r.err));
        // Nothing beside the model either: no -wal, no -shm.
        const QMap<QString, QByteArray> after = snapshot(folder);
        QCOMPARE(after.keys(), before.keys());
        QVERIFY(after == before);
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

    // Each case leaves the model, an earlier export and a file outside the
    // output folder; a refused export must change none of them.
    void exportRefusesWhatItMustNotWrite_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("model.pdf links outside") << "link outside" << "model.pdf" << "is a link";
        QTest::newRow("a level file links outside") << "level link outside" << "Диаграмма А0.svg" << "is a link";
        QTest::newRow("model.pdf links to nothing yet") << "dangling link" << "model.pdf" << "is a link";
        QTest::newRow("model.pdf is the model") << "model in folder" << "model.pdf" << "is the model being exported";
        QTest::newRow("model.pdf links to the model") << "link to model" << "model.pdf"
                                                      << "is the model being exported";
#ifdef Q_OS_UNIX
        QTest::newRow("model.pdf is a hard link of the model") << "hard link to model" << "model.pdf"
                                                               << "is the model being exported";
#endif
        QTest::newRow("a folder is in the way of a later file") << "folder in the way" << "Диаграмма А1.png"
                                                                << "a folder of that name is in the way";
    }

    void exportRefusesWhatItMustNotWrite()
    {
        QFETCH(QString, setup);
        QFETCH(QString, file);
        QFETCH(QString, message);
        const QDir root(m_dir.filePath(QStringLiteral("refused-%1").arg(QTest::currentDataTag())));
        QVERIFY(root.mkpath(QStringLiteral("out")) && root.mkpath(QStringLiteral("elsewhere")));
        const QString out = root.filePath(QStringLiteral("out"));
        const QDir outDir(out);
        QString model = root.filePath(QStringLiteral("model.db"));
        if (setup == QLatin1String("model in folder"))
            model = outDir.filePath(QStringLiteral("model.pdf"));
        makeModel(model, QStringLiteral("P(O P | 0>1) O | 1>0"));
        writeFile(outDir.filePath(QStringLiteral("Диаграмма А0.svg")), "of an earlier export");
        const QString victim = root.filePath(QStringLiteral("elsewhere/victim.pdf"));
        writeFile(victim, "not to be written over");

        const QString target = outDir.filePath(file);
        if (setup == QLatin1String("link outside") || setup == QLatin1String("level link outside")) {
            QFile::remove(target);
            QVERIFY(QFile::link(QStringLiteral("../elsewhere/victim.pdf"), target));
        } else if (setup == QLatin1String("dangling link")) {
            QVERIFY(QFile::link(QStringLiteral("../elsewhere/new.pdf"), target));
        } else if (setup == QLatin1String("link to model")) {
            QVERIFY(QFile::link(QStringLiteral("../model.db"), target));
        } else if (setup == QLatin1String("hard link to model")) {
#ifdef Q_OS_UNIX
            QCOMPARE(::link(QFile::encodeName(model).constData(), QFile::encodeName(target).constData()), 0);
#endif
        } else if (setup == QLatin1String("folder in the way")) {
            QVERIFY(outDir.mkdir(file));
        }
        const auto before = snapshot(root.path());

        const Result r = run({QStringLiteral("--export"), model, out});
        QVERIFY(r.code != 0);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(target) && r.err.contains(message), qPrintable(r.err));
        QCOMPARE(snapshot(root.path()), before);
    }

#ifdef Q_OS_UNIX
    // A file too large for the process's limit fails to be written, after the
    // smaller files before it were.
    void exportThatFailsToWriteChangesNothing_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::newRow("over an earlier export") << true;
        QTest::newRow("into a new folder") << false;
    }

    void exportThatFailsToWriteChangesNothing()
    {
        QFETCH(bool, earlier);
        const QDir root(m_dir.filePath(QStringLiteral("failed-%1").arg(QTest::currentDataTag())));
        QVERIFY(root.mkpath(QStringLiteral(".")));
        const QString model = root.filePath(QStringLiteral("model.db"));
        const QString out = root.filePath(QStringLiteral("out"));
        if (earlier) {
            makeModel(model, QStringLiteral("P O"));
            QCOMPARE(run({QStringLiteral("--export"), model, out}).code, 0);
        }
        makeModel(model, QStringLiteral("P(O P | 0>1) O | 1>0"));
        const auto before = snapshot(root.path());

        const Result r = run({QStringLiteral("--export"), model, out}, [] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{FileSizeLimit, FileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        QVERIFY(r.code != 0);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(QLatin1String("Cannot write")), qPrintable(r.err));
        QCOMPARE(snapshot(root.path()), before);
    }
#endif

    // A smaller model exported where a larger one was: its files replace
    // theirs, and the pictures of levels it has not are named, not removed.
    void exportOverALargerModelNamesWhatItLeft_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("a folder") << false;
        QTest::newRow("a link to a folder") << true;
    }

    void exportOverALargerModelNamesWhatItLeft()
    {
        QFETCH(bool, linked);
        const QDir root(m_dir.filePath(QStringLiteral("over-%1").arg(QTest::currentDataTag())));
        QVERIFY(root.mkpath(QStringLiteral("pictures")));
        const QString folder = root.filePath(QStringLiteral("pictures"));
        QString out = folder;
        if (linked) {
            out = root.filePath(QStringLiteral("link"));
            QVERIFY(QFile::link(folder, out));
        }
        const QString large = root.filePath(QStringLiteral("large.db"));
        makeModel(large, QStringLiteral("P(O) P(O) P(P(O) O) O"));
        QCOMPARE(run({QStringLiteral("--export"), large, out}).code, 0);
        const QStringList others{"notes.txt", "Диаграмма А9.txt", "Диаграмма А1 copy.svg"};
        for (const QString &other : others)
            writeFile(QDir(folder).filePath(other), "the user's");
        const QStringList stale{"Диаграмма А2.png", "Диаграмма А2.svg", "Диаграмма А3.1.png", "Диаграмма А3.1.svg",
            "Диаграмма А3.png", "Диаграмма А3.svg"};
        QMap<QString, QByteArray> staleBytes;
        for (const QString &name : stale) {
            QVERIFY2(QFileInfo::exists(QDir(folder).filePath(name)), qPrintable(name));
            staleBytes[name] = contentsOf(QDir(folder).filePath(name));
        }

        const QString small = root.filePath(QStringLiteral("small.db"));
        makeModel(small, QStringLiteral("P(O P | 0>1) O | 1>0"));
        const QString fresh = root.filePath(QStringLiteral("fresh"));
        QCOMPARE(run({QStringLiteral("--export"), small, fresh}).code, 0);
        const Result r = run({QStringLiteral("--export"), small, out});
        QCOMPARE(r.code, 0);
        const QStringList names{
            "Диаграмма А0.svg", "Диаграмма А0.png", "Диаграмма А1.svg", "Диаграмма А1.png", "model.pdf"};
        QStringList expected;
        for (const QString &name : names)
            expected << QDir(out).filePath(name);
        QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
        for (const QString &name : names.mid(0, 4))
            QCOMPARE(contentsOf(QDir(folder).filePath(name)), contentsOf(QDir(fresh).filePath(name)));

        const QStringList notes = r.err.split(QLatin1Char('\n')).filter(QLatin1String("earlier export"));
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes[0].contains(QLatin1String("6 level files")) && notes[0].contains(stale[0])
                && notes[0].contains(QLatin1String("and 3 more")),
            qPrintable(notes[0]));
        for (const QString &name : stale)
            QCOMPARE(contentsOf(QDir(folder).filePath(name)), staleBytes[name]);
        QStringList present = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QStringList all = names + stale + others;
        present.sort();
        all.sort();
        QCOMPARE(present, all);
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
#ifdef Q_OS_UNIX
    // Above the level pictures of a small model, below its PDF.
    static constexpr rlim_t FileSizeLimit = 8 * 1024;
#endif

    static void makeModel(const QString &path, const QString &text)
    {
        QFile::remove(path);
        NewModelFile(path);
        SaveModel(path, *ModelFromText(text));
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Every entry under dir, hidden ones too: a link by its target, a file
    // by its bytes.
    static QMap<QString, QByteArray> snapshot(const QString &dir)
    {
        QMap<QString, QByteArray> entries;
        QDirIterator it(
            dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            const QString name = QDir(dir).relativeFilePath(info.filePath());
            if (info.isSymLink())
                entries[name] = "link to " + QFile::encodeName(info.symLinkTarget());
            else if (info.isDir())
                entries[name] = "folder";
            else
                entries[name] = contentsOf(info.filePath());
        }
        return entries;
    }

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

    Result run(const QStringList &arguments, const std::function<void()> &inChild = {})
    {
        QProcess p;
#ifdef Q_OS_UNIX
        if (inChild)
            p.setChildProcessModifier(inChild);
#endif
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
