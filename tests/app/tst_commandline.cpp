/*
 * Runs the built program as a child process with its options and checks the exit code, both output
 * streams and what is left on disk. Apart from the desktop entry's command, which is started as a
 * launcher would start it, the runs go through run(), which takes the display variables away.
 * Models are made with the storage helpers in one temporary folder that all tests share, so file
 * names carry a data tag or a name of the test's own to stay apart. That a run changed nothing is
 * shown by comparing bytes, times or a whole folder snapshot from before and after.
 */
#include "../common/scopedenv.h"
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
    // QtTest calls this before each test function and each data row, and skips the test body when
    // it fails, so no test runs without its folder.
    void init() { QVERIFY(m_dir.isValid()); }

    void newDatabaseLoadsEmptyAndTakesASave()
    {
        // The space and the Cyrillic letters check that the name survives the command line, the
        // file system and the way back through stdout.
        const QString file = m_dir.filePath(QStringLiteral("новая модель.db"));
        const Result r = run({QStringLiteral("--new-database"), file});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QDir::toNativeSeparators(file) + QLatin1Char('\n'));
        QCOMPARE(RowsOf(file, QStringLiteral("Objects")), QStringList{});
        OpenedModel opened = OpenModel(file);
        QVERIFY(opened.model.empty());
        // The reading connection is let go before SaveModel opens the same file by its path.
        opened.connection.reset();
        auto root = ModelFromText(QStringLiteral("P O | 1>0"));
        SaveModel(file, *root);
        // P and O make the two rows; the part after the bar adds none to Objects.
        QCOMPARE(RowsOf(file, QStringLiteral("Objects")).size(), 2);
    }

    void anExistingFileIsRefusedAndUntouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        // "model" is a marker and not the file's bytes: the test makes a real model database for
        // it. The other rows are written as they stand.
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
        // Lets the clock move on, so that a rewrite with the very same bytes would still show in
        // the modification time compared at the end.
        QTest::qWait(20);

        const Result r = run({QStringLiteral("--new-database"), file});
        QVERIFY(r.code != 0);
        // One line break is one line of message: a refused file does not bring the usage text that
        // a wrong command line does.
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(r.err.contains(QLatin1String("already exists")), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(QFileInfo(file).lastModified(), modified);
    }

    // A command line that is wrong says what is wrong, then how it is used,
    // on stderr, and ends with 2 before any window: with no display, a
    // window would have ended the program otherwise.
    void badUseIsRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << QStringList{"--new-database"} << "needs a FILE";
        // With "=" the option does have a value, an empty one, and it has to count as no file just
        // as a missing one does.
        QTest::newRow("an empty file") << QStringList{"--new-database="} << "needs a FILE";
        QTest::newRow("no outdir") << QStringList{"--export", "m.db"} << "needs a MODEL and an OUTDIR";
        QTest::newRow("nothing to export") << QStringList{"--export"} << "needs a MODEL and an OUTDIR";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << "unknown option --frobnicate";
        QTest::newRow("unknown short option") << QStringList{"-x"} << "unknown option -x";
        QTest::newRow("unknown option after a model") << QStringList{"m.db", "--verbose"} << "unknown option --verbose";
        // Qt's GUI start-up accepts -platform and takes it out of the argument list, so seeing it
        // reported means the program judged the arguments as they were given.
        QTest::newRow("an option of the window system") << QStringList{"-platform", "xcb"} << "unknown option -platform";
        QTest::newRow("a second model") << QStringList{"a.db", "b.db"} << "\"b.db\" is a second one";
        // After "--" a leading dash no longer makes an option, so "-b.db" has to be counted as a
        // model and not called unknown.
        QTest::newRow("a second model after --") << QStringList{"a.db", "--", "-b.db"} << "\"-b.db\" is a second one";
        QTest::newRow("a model beside --new-database") << QStringList{"--new-database", "new.db", "m.db"}
                                                       << "\"m.db\" is one too many";
        QTest::newRow("a model beside --export") << QStringList{"--export", "m.db", "out", "n.db"}
                                                 << "\"n.db\" is one too many";
        // An empty argument is not the same as none: without arguments the program would simply
        // start with no model.
        QTest::newRow("an empty model") << QStringList{""} << "the MODEL named is empty";
        QTest::newRow("two actions") << QStringList{"--new-database", "new.db", "--export", "m.db", "out"}
                                     << "cannot be given together";
        QTest::newRow("a group without --new-database") << QStringList{"--team", "crew", "m.db"}
                                                        << "--team ROLE goes with --new-database";
        // Here --new-database is present, but its target is a file, so the group is refused with
        // the same message as when the option is missing.
        QTest::newRow("a group for a file") << QStringList{"--new-database", "new.db", "--team", "crew"}
                                            << "--team ROLE goes with --new-database";
        // The missing ROLE is an error of the command line itself, so the run should end with 2
        // whether or not such a server can be reached.
        QTest::newRow("no group") << QStringList{"--new-database", "postgresql://db.example.org/sales", "--team"}
                                  << "--team needs a ROLE";
        QTest::newRow("two groups") << QStringList{"--new-database", "postgresql://db.example.org/sales", "--team=a",
                                                   "--team=b"}
                                    << "--team is given once";
        // Taken for a file, it would be made as one and shown with its password.
        const QString connection = QStringLiteral("host=/tmp dbname=sales password=hunter2");
        QTest::newRow("a connection string to make") << QStringList{"--new-database", connection}
                                                     << "строкой подключения к серверу";
        QTest::newRow("a connection string to export") << QStringList{"--export", connection, "out"}
                                                       << "строкой подключения к серверу";
        QTest::newRow("a connection string to open") << QStringList{"host=db user=anna password='a b'"}
                                                     << "строкой подключения к серверу";
        // The argument is quoted back in the message, so its password has to be replaced there
        // while the key before it stays readable.
        QTest::newRow("a second model with a password") << QStringList{"a.db", "password=hunter2"}
                                                        << "\"password=(password)\" is a second one";
    }

    void badUseIsRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // The program works in the test's folder, so a relative name such as new.db or out would
        // land there and show up in the listing compared below.
        const Result r = run(arguments, {}, m_dir.path());
        QCOMPARE(r.code, 2);
        QCOMPARE(r.out, QString());
        // The reason has to be on the first line. The usage is looked for with a line break before
        // it, so it cannot have taken that place.
        const QString firstLine = r.err.section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(firstLine.startsWith(QLatin1String("procmodeler: ")) && firstLine.contains(message), qPrintable(r.err));
        QVERIFY2(r.err.contains(QLatin1String("\nUsage: procmodeler")), qPrintable(r.err));
        // Asked of every row, though it bears on those whose arguments hold this password: neither
        // the message nor the usage may repeat it.
        QVERIFY2(!r.err.contains(QLatin1String("hunter2")), qPrintable(r.err));
        // Neither the database nor the export was made.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void versionNamesTheProjectsVersion()
    {
        const Result r = run({QStringLiteral("--version")});
        QCOMPARE(r.code, 0);
        // The version macro is joined to its neighbours when compiling, so the build has to define
        // it as a string literal.
        QCOMPARE(r.out, QStringLiteral("procmodeler " PROCMODELER_VERSION "\n"));
        QCOMPARE(r.err, QString());
    }

    // The folders a new file needs are made as mkdir -p makes them, and the
    // file made is named on stdout.
    void newDatabaseMakesTheMissingFolders()
    {
        // Two folders are missing here, one inside the other, so making only the last of them
        // would not be enough.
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
        // The name is 300 letters and ".db", 303 bytes, where common file systems allow 255. The
        // folders new and deeper can be made and the file cannot, so both have to be taken away
        // again while kept stays.
        QTest::newRow("name too long") << "kept/new/deeper/" + QString(300, QLatin1Char('n')) + ".db"
                                       << "Cannot create";
        // Here the folders themselves fail: plain.txt is a file, and nothing can be made beneath
        // it.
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
        // The snapshot lists folders as well as files, so even an empty folder left behind makes
        // the comparison at the end fail.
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
        // The first P holds a level of its own and the P inside it holds none, so the model has
        // two levels: А0 for the top and А1 beneath it.
        SaveModel(model, *ModelFromText(QStringLiteral("P(O P | 0>1) O | 1>0")));
        const QByteArray before = contentsOf(model);
        const QDateTime modified = QFileInfo(model).lastModified();
        QTest::qWait(20);

        const QString out = m_dir.filePath(QStringLiteral("pictures"));
        const Result r = run({QStringLiteral("--export"), model, out});
        QCOMPARE(r.code, 0);
        // The order matters, since stdout is compared with it line by line: the SVG and PNG of
        // each level from the top down, then the one PDF. The name model.pdf does not follow the
        // model's file name; an export of small.db further down gives it as well.
        const QStringList names{"Диаграмма А0.svg", "Диаграмма А0.png", "Диаграмма А1.svg", "Диаграмма А1.png",
            "model.pdf"};
        QStringList expected;
        for (const QString &name : names)
            expected << QDir(out).filePath(name);
        QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
        QStringList written = QDir(out).entryList(QDir::Files);
        QStringList sortedNames = names;
        // Both lists are sorted the same way before they are compared, because entryList has an
        // order of its own. Equality also shows that nothing else was written into the folder.
        written.sort();
        sortedNames.sort();
        QCOMPARE(written, sortedNames);

        // A page per level.
        static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
        // Latin-1 turns every byte into one character, so the compressed parts of the PDF cannot
        // upset the search. The look-ahead in the pattern keeps /Type /Pages, the node above the
        // pages, from being counted as a page.
        QCOMPARE(QString::fromLatin1(contentsOf(QDir(out).filePath("model.pdf"))).count(page), 2);
        // The PNG is the painted part with a margin of 10 white pixels.
        const QImage png(QDir(out).filePath("Диаграмма А1.png"));
        QVERIFY(!png.isNull());
        // In a picture 100 pixels wide the painted part has to reach exactly from x = 10 to x =
        // 89. A wider margin fails as well as a narrower one.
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
        // The row goes in by plain SQL, past the model writer, with nine values for the nine
        // columns of Objects. The export has to succeed without it and name it by table and ID.
        QTest::newRow("rows past a gap") << "delete"
                                         << QStringList{"insert into Objects values ('3п', '', '', '', 1, 1, 9, 9, 0)"}
                                         << "procmodeler: 1 row of the model file was not read (Objects \"3п\")";
        // An empty told means that no unread row may be reported at all.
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
        // SQLite keeps write-ahead mode in the database file, so the program meets it when it
        // opens the model. Merely reading such a file can make -wal and -shm files beside it,
        // which the snapshots would show.
        ExecOn(model, QStringList{"pragma journal_mode = " + journal} + rows);
        const QMap<QString, QByteArray> before = snapshot(folder);

        // The pictures go beside the folder and not into it, so the second snapshot differs only
        // if the export touched the model or its surroundings.
        const Result r = run({QStringLiteral("--export"), model, folder + QStringLiteral("-out")});
        QCOMPARE(r.code, 0);
        QVERIFY2(told.isEmpty() ? !r.err.contains(QLatin1String("not read")) : r.err.contains(told), qPrintable(r.err));
        // Nothing beside the model either: no -wal, no -shm.
        const QMap<QString, QByteArray> after = snapshot(folder);
        // The names are compared first because QCOMPARE prints what differs; QVERIFY on the whole
        // map only says that something does.
        QCOMPARE(after.keys(), before.keys());
        QVERIFY(after == before);
    }

    void exportOfAnUnreadableFileWritesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // Neither branch of the test makes a file for this kind, so the path stays free.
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
            // A proper database that lacks the model's tables: it opens without trouble and fails
            // only when the rows are asked for.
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
        // The output folder may not be made before the model has been read, or a failed export
        // would leave it empty.
        QVERIFY(!QFileInfo::exists(out));
    }

    // A disk with no room left is named as the reason, where the image and
    // file writers say only "Unknown error"; nothing is left behind.
    void anExportOntoAFullDiskSaysSo_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("target");
        // The same full disk is met in two ways: the pictures go into a folder that must be made
        // on it, the BPMN into a single file.
        QTest::newRow("pictures") << "--export" << "out";
        QTest::newRow("bpmn") << "--export-bpmn" << "model.bpmn";
    }
    void anExportOntoAFullDiskSaysSo()
    {
        QFETCH(QString, option);
        QFETCH(QString, target);
        // Larger than the disk in any form.
        const QString model = SavedModelFile(m_dir.filePath(QStringLiteral("full-%1.db").arg(target)),
            QStringLiteral("P(O P | 0>1) ") + QStringList(120, QStringLiteral("O")).join(QLatin1Char(' ')) + QStringLiteral(" | 0>1"));
        const QString disk = m_dir.filePath(QStringLiteral("disk-%1").arg(target));
        QVERIFY(QDir().mkpath(disk));
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                 QStringLiteral("size=16k"), QStringLiteral("tmpfs"), disk});
        // Mounting takes rights that an ordinary user lacks, and the mount tool may be absent,
        // which also makes the wait fail. The test is skipped then and not failed.
        if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
            QSKIP("a small disk cannot be mounted here");
        // Qt's PNG writer leaks its row buffer when libpng gives up on a
        // write (the error jumps past its cleanup): not this program's leak.
        const ScopedEnv qtLeaks("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":detect_leaks=0");
        const Result r = run({option, model, QDir(disk).filePath(target)});
        // Listed while the disk is still mounted. After umount the path shows the bare mount
        // point, which is empty whatever the export left.
        const QStringList left = QDir(disk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // Comes before the checks, since a failing QCOMPARE returns at once and would leave the
        // disk mounted inside the temporary folder.
        QProcess::execute(QStringLiteral("umount"), {disk});
        // A write that fails ends with 1, where a wrong command line ends with 2.
        QCOMPARE(r.code, 1);
        // The system words the reason in the language of the run, so either wording will do.
        QVERIFY2(r.err.contains(QStringLiteral("не осталось места")) || r.err.contains(QLatin1String("No space left")),
                 qPrintable(r.err));
        QVERIFY2(!r.err.contains(QLatin1String("Unknown error")), qPrintable(r.err));
        QCOMPARE(left, QStringList());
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
        // The link's target does not exist, so a plain test for an existing file says no. Writing
        // through the link would nevertheless make a file in the other folder.
        QTest::newRow("model.pdf links to nothing yet") << "dangling link" << "model.pdf" << "is a link";
        QTest::newRow("model.pdf is the model") << "model in folder" << "model.pdf" << "is the model being exported";
        // This is a link too, but the message expected is the one about the model, which tells the
        // user more than that a link is in the way.
        QTest::newRow("model.pdf links to the model") << "link to model" << "model.pdf"
                                                      << "is the model being exported";
#ifdef Q_OS_UNIX
        // A hard link is no symbolic link and has a path of its own; only the identity of the file
        // shows that it is the model.
        QTest::newRow("model.pdf is a hard link of the model") << "hard link to model" << "model.pdf"
                                                               << "is the model being exported";
#endif
        // А1.png comes after А0.svg, А0.png and А1.svg in the order of writing. The obstacle has
        // to be found before the first of them is written, or the earlier А0.svg would already be
        // replaced.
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
        // In this case the model itself lies where the export's PDF would go, so no link has to be
        // made further down.
        if (setup == QLatin1String("model in folder"))
            model = outDir.filePath(QStringLiteral("model.pdf"));
        makeModel(model, QStringLiteral("P(O P | 0>1) O | 1>0"));
        writeFile(outDir.filePath(QStringLiteral("Диаграмма А0.svg")), "of an earlier export");
        const QString victim = root.filePath(QStringLiteral("elsewhere/victim.pdf"));
        writeFile(victim, "not to be written over");

        const QString target = outDir.filePath(file);
        if (setup == QLatin1String("link outside") || setup == QLatin1String("level link outside")) {
            // The earlier А0.svg written above may hold the name, and QFile::link does not replace
            // a file. For model.pdf there is nothing to remove.
            QFile::remove(target);
            // A relative target counts from the folder of the link, so from out it leads to the
            // victim beside it.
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
        // Taken from the common root and after the obstacle is in place, so it covers the model,
        // the earlier export, the victim and the link or folder itself.
        const auto before = snapshot(root.path());

        const Result r = run({QStringLiteral("--export"), model, out});
        QVERIFY(r.code != 0);
        QCOMPARE(r.out, QString());
        // The message has to name the full path in the way, not only the reason.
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
            // A smaller model is exported first without a limit, so the failing run has real files
            // of every kind it could damage.
            makeModel(model, QStringLiteral("P O"));
            QCOMPARE(run({QStringLiteral("--export"), model, out}).code, 0);
        }
        makeModel(model, QStringLiteral("P(O P | 0>1) O | 1>0"));
        const auto before = snapshot(root.path());

        // This runs in the child before the program starts, and both settings last through the
        // start. By default SIGXFSZ ends a process that writes past the limit; ignored, it lets
        // the write fail with an error that the program can report.
        const Result r = run({QStringLiteral("--export"), model, out}, [] {
            std::signal(SIGXFSZ, SIG_IGN);
            // The soft and the hard limit are both 8192 bytes.
            const rlimit limit{FileSizeLimit, FileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        QVERIFY(r.code != 0);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(QLatin1String("Cannot write")), qPrintable(r.err));
        // With no earlier export the out folder is not in the first snapshot, so the program has
        // to take away the folder as well as the files it had managed to write.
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
        // Five levels: А0 on top, А1, А2 and А3 for the three P with contents, and А3.1 for the P
        // inside the third.
        makeModel(large, QStringLiteral("P(O) P(O) P(P(O) O) O"));
        QCOMPARE(run({QStringLiteral("--export"), large, out}).code, 0);
        // Names that come close to a level file but are none: another extension, or more text
        // after the number. They may be neither counted as left over nor touched.
        const QStringList others{"notes.txt", "Диаграмма А9.txt", "Диаграмма А1 copy.svg"};
        for (const QString &other : others)
            writeFile(QDir(folder).filePath(other), "the user's");
        // The small model has only А0 and А1, so А2, А3 and А3.1 are left over with two files
        // each, six in all. They stand in sorted order because the first one is looked for in the
        // message.
        const QStringList stale{"Диаграмма А2.png", "Диаграмма А2.svg", "Диаграмма А3.1.png", "Диаграмма А3.1.svg",
            "Диаграмма А3.png", "Диаграмма А3.svg"};
        QMap<QString, QByteArray> staleBytes;
        for (const QString &name : stale) {
            QVERIFY2(QFileInfo::exists(QDir(folder).filePath(name)), qPrintable(name));
            staleBytes[name] = contentsOf(QDir(folder).filePath(name));
        }

        const QString small = root.filePath(QStringLiteral("small.db"));
        makeModel(small, QStringLiteral("P(O P | 0>1) O | 1>0"));
        // The same model exported into an empty folder gives the bytes to expect when it is
        // exported over the larger one.
        const QString fresh = root.filePath(QStringLiteral("fresh"));
        QCOMPARE(run({QStringLiteral("--export"), small, fresh}).code, 0);
        const Result r = run({QStringLiteral("--export"), small, out});
        QCOMPARE(r.code, 0);
        const QStringList names{
            "Диаграмма А0.svg", "Диаграмма А0.png", "Диаграмма А1.svg", "Диаграмма А1.png", "model.pdf"};
        QStringList expected;
        for (const QString &name : names)
            expected << QDir(out).filePath(name);
        // The paths printed are those under the folder as it was given, so with a link they go
        // through the link and not to its target.
        QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
        // The first four names are the level files. The PDF is left out of the comparison by
        // bytes; its presence is checked in the listing below.
        for (const QString &name : names.mid(0, 4))
            QCOMPARE(contentsOf(QDir(folder).filePath(name)), contentsOf(QDir(fresh).filePath(name)));

        const QStringList notes = r.err.split(QLatin1Char('\n')).filter(QLatin1String("earlier export"));
        QCOMPARE(notes.size(), 1);
        // The note is one line that counts all six files, names some and sums up the rest: "and 3
        // more" leaves three to be named.
        QVERIFY2(notes[0].contains(QLatin1String("6 level files")) && notes[0].contains(stale[0])
                && notes[0].contains(QLatin1String("and 3 more")),
            qPrintable(notes[0]));
        for (const QString &name : stale)
            QCOMPARE(contentsOf(QDir(folder).filePath(name)), staleBytes[name]);
        // Hidden entries are listed too, so a temporary file left by the replacing would show up
        // as one too many.
        QStringList present = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QStringList all = names + stale + others;
        present.sort();
        all.sort();
        QCOMPARE(present, all);
    }

#ifdef Q_OS_UNIX
    // A file manager runs the desktop entry's Exec line with the file for
    // %f; a menu runs it with nothing. The program gets the file as its one
    // MODEL after "--", once the canvas folder is made.
    void desktopEntryPassesTheFileToOpen_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("a file") << "/home/anna/models/заказы 2026.db";
        // Without the "--" in front the program would read this name as an option.
        QTest::newRow("a name like an option") << "-x.db";
        // The name must reach the program letter for letter: a shell that read it as text would
        // expand $HOME, run the part in backquotes and drop the double quotes.
        QTest::newRow("a name with quotes and a dollar") << "/tmp/\"$HOME\" `x`.db";
        // An empty file stands for a start from the menu, where %f disappears from the command
        // altogether.
        QTest::newRow("from the menu") << "";
    }

    void desktopEntryPassesTheFileToOpen()
    {
        QFETCH(QString, file);
        QFile entry(QStringLiteral(PROCMODELER_DESKTOP));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QString exec;
        // The last line that starts with Exec= is the one kept.
        for (const QString &line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("Exec=")))
                exec = line.mid(5);
        const QStringList command = desktopCommand(exec, file);
        QVERIFY(!command.isEmpty());

        // A stand-in named procmodeler that writes down its arguments.
        const QString bin = m_dir.filePath(QStringLiteral("desktop-bin"));
        const QString home = m_dir.filePath(QStringLiteral("desktop-home-%1").arg(QTest::currentDataTag()));
        const QString said = m_dir.filePath(QStringLiteral("arguments"));
        QVERIFY(QDir().mkpath(bin));
        writeFile(bin + QStringLiteral("/procmodeler"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$ARGUMENTS\"\n");
        // writeFile makes an ordinary file; without the right to execute it, the command could not
        // start the script.
        QVERIFY(QFile::setPermissions(bin + QStringLiteral("/procmodeler"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The rows share this file, so the arguments noted for one row could otherwise pass for
        // those of the next.
        QFile::remove(said);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Standing first in PATH, the script is found before a procmodeler that may be installed.
        env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        // Each row has a home of its own that does not exist yet, so the folder checked below can
        // only come from this run, made with the folders above it.
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("ARGUMENTS"), said);
        p.setProcessEnvironment(env);
        p.start(command.first(), command.mid(1));
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QFileInfo(home + QStringLiteral("/video/Vexil")).isDir());
        QStringList expected{QStringLiteral("--")};
        if (!file.isEmpty())
            expected << file;
        // The script writes one argument to a line: "--" alone from the menu, "--" and then the
        // unbroken file name otherwise.
        QCOMPARE(QString::fromUtf8(contentsOf(said)), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
#endif

    void helpListsTheOptions()
    {
        const Result r = run({QStringLiteral("--help")});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains(QLatin1String("--new-database FILE")));
        QVERIFY(r.out.contains(QLatin1String("--export MODEL OUTDIR")));
        QVERIFY(r.out.contains(QLatin1String("--help")));
        QVERIFY(r.out.contains(QLatin1String("--version")));
        QVERIFY(r.out.startsWith(QLatin1String("Usage: procmodeler [--] [MODEL]\n")));
        // Help that was asked for goes to stdout with code 0; after a wrong command line the usage
        // goes to stderr.
        QCOMPARE(r.err, QString());
    }

private:
#ifdef Q_OS_UNIX
    // Above the level pictures of a small model, below its PDF.
    static constexpr rlim_t FileSizeLimit = 8 * 1024;
#endif

    // An older file at the path goes first, so one path can be used twice, as the test of a
    // failing write does with its two models.
    static void makeModel(const QString &path, const QString &text)
    {
        QFile::remove(path);
        NewModelFile(path);
        SaveModel(path, *ModelFromText(text));
    }

    // An Exec value as a launcher reads it: the escapes of a desktop entry's
    // text, then arguments split at spaces outside double quotes, where a
    // backslash quotes the next character; %f is the file, or nothing.
    static QStringList desktopCommand(const QString &value, const QString &file)
    {
        QString line;
        // First pass, over the whole value: "\s" becomes a space and a doubled backslash a single
        // one. Inside double quotes the text \\$1 thus becomes \$1 here and $1 in the second pass.
        // A backslash at the very end has nothing to escape and stays.
        for (qsizetype i = 0; i < value.size(); ++i) {
            QChar c = value[i];
            if (c == QLatin1Char('\\') && i + 1 < value.size()) {
                c = value[++i];
                if (c == QLatin1Char('s'))
                    c = QLatin1Char(' ');
            }
            line += c;
        }
        QStringList arguments;
        QString argument;
        bool quoted = false;
        // Tells an empty argument from none: "" in quotes starts one without adding a letter,
        // while two spaces in a row start nothing.
        bool started = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (quoted) {
                if (c == QLatin1Char('\\') && i + 1 < line.size())
                    argument += line[++i];
                else if (c == QLatin1Char('"'))
                    quoted = false;
                else
                    argument += c;
            } else if (c == QLatin1Char('"')) {
                // Quotes may open in the middle of an argument; what they hold is added to the
                // letters already there.
                quoted = started = true;
            } else if (c == QLatin1Char(' ')) {
                if (started)
                    arguments << argument;
                argument.clear();
                started = false;
            } else {
                argument += c;
                started = true;
            }
        }
        // The last argument has no space after it to end it.
        if (started)
            arguments << argument;
        QStringList command;
        // The file is put in after the splitting, so a name with spaces or quotes stays one
        // argument. Only an argument that is %f as a whole is replaced.
        for (const QString &a : arguments) {
            if (a != QLatin1String("%f"))
                command << a;
            else if (!file.isEmpty())
                command << file;
        }
        return command;
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        // A failing QVERIFY leaves only this helper: the test is marked as failed, but its next
        // lines still run.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Every entry under dir, hidden ones too: a link by its target, a file
    // by its bytes.
    static QMap<QString, QByteArray> snapshot(const QString &dir)
    {
        // The map is ordered by name, so two snapshots are equal whatever order the folder was
        // walked in.
        QMap<QString, QByteArray> entries;
        // On Unix, links that lead nowhere are listed only with QDir::System. Links to folders are
        // not followed, so nothing outside dir is taken in.
        QDirIterator it(
            dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            const QString name = QDir(dir).relativeFilePath(info.filePath());
            // Asked before isDir, which looks through a link at its target. A link replaced by a
            // copy of its target therefore shows as a change.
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
        // A file that is missing or cannot be opened reads as empty, so a test to which the
        // difference matters has to ask for the file's existence as well.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QRect paintedPart(const QImage &image)
    {
        // Starts as a null rectangle, which adds nothing to a union, so the first painted pixel
        // sets it. Pixels at (2, 3) and (5, 7) give a part 4 wide and 5 high; an image all in
        // white gives the null rectangle back. The mask leaves the alpha out of the comparison.
        QRect part;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xffffffu) != 0xffffffu)
                    part |= QRect(x, y, 1, 1);
        return part;
    }

    struct Result
    {
        // The program's own exit code, or -1 when it crashed or did not finish in time. Tests that
        // ask only for a code other than 0 would accept that too, which is why they also look for
        // the message in err.
        int code;
        QString out;
        QString err;
    };

    // Starts the program, waits for it and collects what it said. inChild runs in the child
    // process before the program takes over, on Unix only; without a folder the program works in
    // the test's own working directory.
    Result run(const QStringList &arguments, const std::function<void()> &inChild = {}, const QString &folder = {})
    {
        QProcess p;
        if (!folder.isEmpty())
            p.setWorkingDirectory(folder);
#ifdef Q_OS_UNIX
        if (inChild)
            p.setChildProcessModifier(inChild);
#endif
        // No display: these options must not need one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        // The test run may itself have picked a platform without a screen, and inheriting that
        // would hide a need for a display.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PROCMODELER_BINARY), arguments);
        // Twenty seconds at most. A child still running then is killed when p goes out of scope.
        if (!p.waitForFinished(20000))
            return {-1, {}, QStringLiteral("did not finish")};
        // After a crash exitCode() means nothing, so -1 takes its place.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

    // One folder for the whole run, removed with everything in it when the test object goes.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
