/*
 * Checks that a model reaches the disk as a complete file taking over the target's name, or that
 * nothing changes. Models built from short texts become rows through CollectModelRows, go to
 * WriteModelFile, and the result is compared with a file saved by SaveModel. An optional seed
 * names a database to copy first and a callback that runs inside the write, which the tests use to
 * make it fail or die. Several tests use a temporary folder of their own, so that its listing
 * shows leftovers; the others share m_dir, where file names and test order matter.
 */
#include "modeltext.h"
#include "storagefixture.h"

#include "core/error.h"
#include "core/shownpath.h"
#include "database/database.h"
#include "storage/modelfilewrite.h"
#include "storage/revision.h"

#include <QDir>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An unreadable file gives a marker text, so a file that vanished differs from its earlier content
// in a comparison instead of passing as empty.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A model file made the classic way: a new database, the designed tables
// made as the designer makes them, then a save.
QString savedClassically(const QString &path, list &root)
{
    NewModelFile(path);
    QStringList statements;
    // A std::function, since a lambda held by auto cannot call itself by name. TableMade decides
    // whether a table is made, so an element that merely has a TableName adds no statement.
    std::function<void(const list &)> walk = [&](const list &level) {
        for (const ElementSlot &slot : level.ElementSlots) {
            if (!slot.Used)
                continue;
            const body &e = *slot.Element;
            if (e.TableMade == 1) {
                QStringList fields;
                for (int f = 0; f < e.FieldCount; ++f)
                    fields << platform::quoteIdentifier(e.FieldNames[f]) + QStringLiteral(" varchar(20)");
                // The two-argument form of arg fills both places in one pass, so a percent sign in
                // a table name is not taken for a place marker. O[T:ID:Name] gives a table T with
                // the columns ID and Name.
                statements << QStringLiteral("create table %1 (%2)")
                                  .arg(platform::quoteIdentifier(e.TableName), fields.join(QStringLiteral(", ")));
            }
            if (e.Decomposed == 1)
                walk(*e.Child);
        }
    };
    walk(root);
    if (!statements.isEmpty())
        ExecOn(path, statements);
    SaveModel(path, root);
    return path;
}

// Uses lstat, so a link is described itself and not the file it leads to. For a missing path the
// zeros of the initialiser stay.
struct stat statOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Every name in folder, hidden ones included.
QStringList namesIn(const QString &folder)
{
    // System makes QDir list FIFOs, devices and dangling links too, and Hidden brings in the
    // temporaries, whose names start with a dot. Without them a leftover could go unnoticed.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// A model file written whole or not at all, from rows taken beforehand.
class TestModelFileWrite : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    // A new model database holds exactly what a save into an empty file
    // holds, designed fields included, though it has no designed table yet.
    void aNewFileHoldsWhatASaveWrites_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("empty") << "";
        // P is a process, O an object and S with a number a switch. Parentheses hold the child
        // level, and after the bar a>b is an arch from slot a to slot b, counted from 0 within its
        // level.
        QTest::newRow("levels and arches") << "P(O P S2 | 0>1 0>2) O S3 | 1>0 2>1";
        // Square brackets hold the table and its fields: in O[T:ID:Name>U.ID] the field Name of T
        // is a foreign key to U.ID.
        QTest::newRow("designed tables and keys") << "O[T:ID:Name>U.ID] P(O[U:ID]) O[V:a>T.ID,U.ID] | 0>1";
    }
    void aNewFileHoldsWhatASaveWrites()
    {
        QFETCH(QString, model);
        const QString classic = m_dir.filePath(QStringLiteral("classic.db"));
        const QString written = m_dir.filePath(QStringLiteral("written.db"));
        // m_dir outlives a data row, so the files of the row before have to go; otherwise
        // WriteModelFile would replace a file instead of making a new one.
        QFile::remove(classic);
        QFile::remove(written);
        auto root = ModelFromText(model);
        savedClassically(classic, *root);

        const StoredRevision revision = WriteModelFile(written, CollectModelRows(*root));
        QCOMPARE(revision.Number, 1);
        QCOMPARE(ModelRowsOf(written), ModelRowsOf(classic));
        QCOMPARE(LoadedText(written), LoadedText(classic));
        // Two files mean that no temporary or lock was left behind. The count holds because this
        // test runs first: later ones put more files into m_dir.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // Seeded by a copy: every table the file held, with its rows, then the
    // model in place of the one it held; the source stays as it was.
    void aCopyKeepsEveryTableAndItsRows()
    {
        const QString source = m_dir.filePath(QStringLiteral("source.db"));
        const QString copy = m_dir.filePath(QStringLiteral("copy.db"));
        auto old = ModelFromText(QStringLiteral("O[T:ID:Name] P | 1>0"));
        savedClassically(source, *old);
        ExecOn(source, {QStringLiteral("insert into T values (1, 'first')"),
                           QStringLiteral("insert into T values (2, 'second')"),
                           QStringLiteral("create table Notes (Text varchar(20))"),
                           QStringLiteral("insert into Notes values ('kept')")});
        const QByteArray before = contentOf(source);

        auto now = ModelFromText(QStringLiteral("O[T:ID:Name] P P | 2>0"));
        // The source was saved once and is at revision 1. The copy carries that on, so the write
        // gives 2 and does not start again at 1.
        QCOMPARE(WriteModelFile(copy, CollectModelRows(*now), {source, {}}).Number, 2);
        QCOMPARE(RowsOf(copy, QStringLiteral("T")), (QStringList{"1|first", "2|second"}));
        QCOMPARE(RowsOf(copy, QStringLiteral("Notes")), QStringList{"kept"});
        // The expected file has an empty T and no Notes, so just the loaded models are compared
        // here; the copied rows were checked above.
        QCOMPARE(LoadedText(copy), LoadedText(savedClassically(m_dir.filePath(QStringLiteral("expected.db")), *now)));
        QCOMPARE(contentOf(source), before);
    }

    // A failure at any point leaves the target as it was and no file behind.
    void aFailureChangesNothing_data()
    {
        QTest::addColumn<QString>("target"); // relative to the test folder
        QTest::addColumn<QString>("copyOf");
        QTest::addColumn<bool>("failInside");
        QTest::addColumn<QString>("error");
        QTest::newRow("failing inside the transaction") << "model.db" << "" << true << "broke inside";
        QTest::newRow("a folder that does not exist") << "missing/model.db" << "" << false << "Cannot write into";
        QTest::newRow("below a plain file") << "plain.txt/model.db" << "" << false << "Cannot write into";
        QTest::newRow("a folder as target") << "folder" << "" << false << "it is a folder";
        // An empty error text is contained in every message, so for this row and the next the
        // check that counts is the one against "<no error>".
        QTest::newRow("a copy of no database") << "model.db" << "plain.txt" << false << "";
        QTest::newRow("a copy of a missing file") << "model.db" << "gone.db" << false << "";
    }
    void aFailureChangesNothing()
    {
        QFETCH(QString, target);
        QFETCH(QString, copyOf);
        QFETCH(bool, failInside);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("model.db"));
        SaveModel(NewModelFile(existing), *ModelFromText(QStringLiteral("P O | 1>0")));
        QFile plain(dir.filePath(QStringLiteral("plain.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("not a database, though long enough to look like a header of one");
        plain.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        // Taken once everything is in place, the folder included, so a name added or lost later
        // comes from the write.
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QByteArray before = contentOf(existing);

        ModelFileSeed seed;
        if (!copyOf.isEmpty())
            seed.copyOf = dir.filePath(copyOf);
        if (failInside)
            seed.alsoWrite = [](platform::Connection &, platform::Query &) {
                throw platform::Error(QStringLiteral("broke inside"));
            };
        auto root = ModelFromText(QStringLiteral("P P P"));
        const QString message = ErrorOf([&] { WriteModelFile(dir.filePath(target), CollectModelRows(*root), seed); });
        QVERIFY2(message != QLatin1String("<no error>"), qPrintable(message));
        QVERIFY2(message.contains(error), qPrintable(message));
        QCOMPARE(contentOf(existing), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), filesBefore);
    }

    // The target is replaced in one step: a reader that has it open keeps
    // the old model, the next one reads the new.
    void replacesTheTargetWhole()
    {
        const QString path = m_dir.filePath(QStringLiteral("replaced.db"));
        SaveModel(NewModelFile(path), *ModelFromText(QStringLiteral("P O | 1>0")));
        // Opened before the write and kept to the end, so this connection holds the old file while
        // path comes to name the new one.
        OpenedModel reader = OpenModel(path);
        auto now = ModelFromText(QStringLiteral("S2 S3"));
        WriteModelFile(path, CollectModelRows(*now));
        QCOMPARE(RowsOf(path, QStringLiteral("Objects")).size(), 2);
        QCOMPARE(LoadedText(path), LoadedText(savedClassically(m_dir.filePath(QStringLiteral("two.db")), *now)));
        // The reader still has the file it opened, with its rows.
        platform::Query query(*reader.connection);
        // Asked through the reader's own connection, since RowsOf goes by the path and would find
        // the new file.
        query.SQL = QStringList{QStringLiteral("select count(*) from Objects")};
        query.Open();
        QCOMPARE(query.FieldAsInteger(0), 2);
    }

    // The new file has the access of the file it replaces, or of any new
    // file where there was none.
    void keepsTheAccessOfTheFileItReplaces_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("oldMode"); // -1: no file there
        QTest::addColumn<int>("oldGroup"); // -1: the user's
        QTest::addColumn<bool>("copy");
        QTest::addColumn<int>("mode");
        // With no file to take the mode from, the umask decides: 0666 without the bits of 022 is
        // 0644, and without those of 002 it is 0664.
        QTest::newRow("a new file, umask 022") << 022 << -1 << -1 << false << 0644;
        QTest::newRow("a new file, umask 002") << 002 << -1 << -1 << false << 0664;
        QTest::newRow("a new copy, umask 002") << 002 << -1 << -1 << true << 0664;
        // The umask must not count here: under 077 a new file would end up as 0600, yet the 0664
        // of the replaced file has to come back.
        QTest::newRow("a shared file, umask 077") << 077 << 0664 << 4242 << false << 0664;
        QTest::newRow("a group's file, by copy") << 022 << 0640 << 4243 << true << 0640;
        QTest::newRow("a private file, umask 002") << 002 << 0600 << -1 << false << 0600;
    }
    void keepsTheAccessOfTheFileItReplaces()
    {
        QFETCH(int, mask);
        QFETCH(int, oldMode);
        QFETCH(int, oldGroup);
        QFETCH(bool, copy);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("shared.db"));
        if (oldMode >= 0) {
            SaveModel(NewModelFile(target), *ModelFromText(QStringLiteral("P O | 1>0")));
            // An owner of -1 tells chown to leave the owner alone. An ordinary user may give a
            // file only to groups he belongs to, so the row is skipped where the call is refused.
            if (oldGroup >= 0 && ::chown(QFile::encodeName(target).constData(), uid_t(-1), gid_t(oldGroup)) != 0)
                QSKIP("the user may not give a file another group");
            QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(oldMode)), 0);
        }
        const gid_t group = oldGroup >= 0 ? gid_t(oldGroup) : ::getegid();
        ModelFileSeed seed;
        if (copy)
            seed.copyOf = SavedModelFile(dir.filePath(QStringLiteral("source.db")), QStringLiteral("S2"));
        // The umask belongs to the whole process. ErrorOf turns an exception into text, so the old
        // mask is back before a failed check can leave the function; otherwise later tests would
        // run under this one.
        const mode_t before = ::umask(mode_t(mask));
        const QString message = ErrorOf([&] { WriteModelFile(target, CollectModelRows(*ModelFromText("P P")), seed); });
        ::umask(before);
        QCOMPARE(message, QStringLiteral("<no error>"));
        const struct stat st = statOf(target);
        // The mask drops the file type bits and keeps the permissions with setuid, setgid and
        // sticky.
        QCOMPARE(int(st.st_mode & 07777), mode);
        QCOMPARE(st.st_gid, group);
        QCOMPARE(ModelRowsOf(target).size(), 2);
    }

    // A link, FIFO, device or folder stays as it is: the rename would put a
    // plain file in its place.
    void refusesWhatIsNoPlainFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("a link to a model") << "link" << "is a link";
        QTest::newRow("a dangling link") << "dangling" << "is a link";
        QTest::newRow("a FIFO") << "fifo" << "is a FIFO";
        QTest::newRow("a device") << "device" << "is a device";
        QTest::newRow("a folder") << "folder" << "is a folder";
    }
    void refusesWhatIsNoPlainFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString model = SavedModelFile(dir.filePath(QStringLiteral("model.db")), QStringLiteral("P O | 1>0"));
        const QByteArray content = contentOf(model);
        QString target = dir.filePath(QStringLiteral("target.db"));
        const QByteArray name = QFile::encodeName(target);
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(model, target));
        else if (kind == QLatin1String("dangling"))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.db")), target));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(name.constData(), 0644), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(target));
        // A node of its own: a failing save must not hit the system's.
        else if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("the user may not make a device node");
        const struct stat before = statOf(target);
        const QStringList names = namesIn(QFileInfo(target).absolutePath());

        const QString message =
            ErrorOf([&] { WriteModelFile(target, CollectModelRows(*ModelFromText(QStringLiteral("S2")))); });
        QVERIFY2(message.contains(platform::ShownPath(target) + QStringLiteral(": it ")), qPrintable(message));
        QVERIFY2(message.contains(said) && message.contains(QStringLiteral("choose another file")), qPrintable(message));
        const struct stat after = statOf(target);
        // A rename onto the target would bring another inode, so an equal one shows that the entry
        // itself was not replaced.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(contentOf(model), content);
        // For the dangling link this also shows that gone.db was not created through it.
        QCOMPARE(namesIn(QFileInfo(target).absolutePath()), names);
    }

    // Names up to the file system's limit are written; the temporary's name
    // takes less of the target's name, never half a character.
    void longNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        // A temporary and its lock add to the target's name, as in .live.db.Live01.saving.lock,
        // which has 20 bytes more than live.db. So 248 bytes would become 268, past the limit of
        // 255, unless the name is cut.
        QTest::newRow("248 bytes") << QString(245, QLatin1Char('m')) + QStringLiteral(".db") << true;
        QTest::newRow("255 bytes") << QString(252, QLatin1Char('m')) + QStringLiteral(".db") << true;
        // The limit counts bytes, not characters: this letter takes two in UTF-8, so 126 of them
        // and .db make 255.
        QTest::newRow("255 bytes of two-byte letters") << QString(126, QChar(0x44F)) + QStringLiteral(".db") << true;
        // 62 signs of four bytes and .db make 251. Each sign is a surrogate pair in a QString, so
        // a careless cut could split one.
        QTest::newRow("251 bytes of four-byte signs")
            << QString::fromUcs4(std::u32string(62, U'\U0001F600').c_str(), 62) + QStringLiteral(".db") << true;
        // One byte too many for the target itself, so shortening the temporary's name does not
        // help and the user has to choose another.
        QTest::newRow("256 bytes") << QString(253, QLatin1Char('m')) + QStringLiteral(".db") << false;
    }
    void longNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString target = dir.filePath(name);
        auto root = ModelFromText(QStringLiteral("P O | 1>0"));
        const QString message = ErrorOf([&] { WriteModelFile(target, CollectModelRows(*root)); });
        if (kept) {
            QCOMPARE(message, QStringLiteral("<no error>"));
            QCOMPARE(ModelRowsOf(target).size(), 3);
            QCOMPARE(namesIn(dir.path()), QStringList{name});
        } else {
            QVERIFY2(message.contains(platform::ShownPath(target)) && message.contains(QStringLiteral("shorter name")),
                qPrintable(message));
            QVERIFY(namesIn(dir.path()).isEmpty());
        }
    }

    // A writer killed part way leaves its temporary, which the next save
    // into the folder removes; a live writer's, another host's and the
    // user's own files of the kind stay.
    void removesWhatDeadWritersLeft()
    {
        QTemporaryDir dir;
        const QString killed = dir.filePath(QStringLiteral("killed.db"));
        const pid_t child = ::fork();
        if (child == 0) {
            ModelFileSeed seed;
            // The kill comes after a table and 300000 bytes were sent. SIGKILL cannot be caught,
            // so no destructor runs and the temporary and its lock stay behind.
            seed.alsoWrite = [](platform::Connection &, platform::Query &query) {
                query.SQL = QStringList{QStringLiteral("create table Big (b)")};
                query.ExecSQL();
                query.SQL = QStringList{QStringLiteral("insert into Big values (randomblob(300000))")};
                query.ExecSQL();
                ::kill(::getpid(), SIGKILL);
            };
            // No exception may leave this block, or the child, a copy of the test program, would
            // go on with the tests. _exit skips the destructors, so the child does not delete the
            // folder the parent works in. A write that ended without the kill shows as a normal
            // exit, which WIFSIGNALED rejects.
            try {
                WriteModelFile(killed, CollectModelRows(*ModelFromText(QStringLiteral("P O"))), seed);
            } catch (...) { }
            ::_exit(0);
        }
        int status = 0;
        // Waiting also reaps the child; as a zombie its process number would still seem to be in
        // use.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        const auto leftOf = [&](const QString &stem) {
            return namesIn(dir.path()).filter(QRegularExpression(QStringLiteral("^\\.") + stem));
        };
        // At least the temporary and its lock; the database may have left a journal beside them.
        QVERIFY2(leftOf(QStringLiteral("killed")).size() >= 2, qPrintable(namesIn(dir.path()).join(' ')));
        QVERIFY(!QFile::exists(killed));

        // A live writer: this process, its lock held.
        const QString live = dir.filePath(QStringLiteral(".live.db.Live01.saving"));
        writeFile(live, "live");
        QLockFile liveLock(live + QStringLiteral(".lock"));
        // A timeout of 0 takes the lock at once or fails. liveLock lives to the end of the
        // function, so the lock is still held during the write below.
        QVERIFY(liveLock.tryLock(0));
        // Another host's writer, whose process this host cannot see.
        const QString far = dir.filePath(QStringLiteral(".far.db.Far001.saving"));
        writeFile(far, "far");
        // Laid out as QLockFile does it: process number, program, host. The number is that of the
        // dead child, so only the host name tells that the owner cannot be judged from here.
        writeFile(far + QStringLiteral(".lock"), QByteArray::number(child) + "\ntst_modelfilewrite\nanother-host\n");
        // The user's own files of those names, with no lock of a writer.
        writeFile(dir.filePath(QStringLiteral(".notes.db.User01.saving")), "mine");
        // A lock name with no file beside it, and content that names no process.
        writeFile(dir.filePath(QStringLiteral(".notes.db.User02.saving.lock")), "mine too");
        const QStringList kept = namesIn(dir.path()).filter(QRegularExpression(QStringLiteral("^\\.(live|far|notes)")));

        // The target has another name than the killed one, as the cleaning covers the folder and
        // not just leftovers of the same target.
        WriteModelFile(dir.filePath(QStringLiteral("next.db")), CollectModelRows(*ModelFromText(QStringLiteral("S2"))));
        QCOMPARE(leftOf(QStringLiteral("killed")), QStringList{});
        QStringList expected = kept + QStringList{QStringLiteral("next.db")};
        expected.sort();
        QCOMPARE(namesIn(dir.path()), expected);
        QCOMPARE(contentOf(live), QByteArray("live"));
    }

    // A failure names the file chosen, never the temporary, and says what
    // to do.
    void aFailureSaysWhatToDo_data()
    {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("said");
        // With pages of 4096 bytes, 12 of them hold 49152 bytes, so the blob of 300000 bytes
        // cannot fit.
        QTest::newRow("the disk is full") << "pragma max_page_count = 12" << "the disk that holds it is full. Free space";
        // The connection takes no more changes after this, so the create statement fails already.
        QTest::newRow("read-only") << "pragma query_only = 1" << "read-only";
    }
    void aFailureSaysWhatToDo()
    {
        QFETCH(QString, limit);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("full.db"));
        ModelFileSeed seed;
        seed.alsoWrite = [&](platform::Connection &, platform::Query &query) {
            query.SQL = QStringList{limit};
            query.Open();
            query.SQL = QStringList{QStringLiteral("create table Big (b)")};
            query.ExecSQL();
            query.SQL = QStringList{QStringLiteral("insert into Big values (randomblob(300000))")};
            query.ExecSQL();
        };
        const QString message = ErrorOf([&] { WriteModelFile(target, CollectModelRows(*ModelFromText("P O")), seed); });
        QVERIFY2(message.startsWith(QStringLiteral("Cannot write %1: ").arg(platform::ShownPath(target))),
            qPrintable(message));
        QVERIFY2(message.contains(said) && message.contains(QStringLiteral("\"Сохранить как…\"")), qPrintable(message));
        // The target never came to be, and the temporary and its lock are gone as well.
        QVERIFY(namesIn(dir.path()).isEmpty());
    }

private:
    // Lives as long as the test object, so files in it stay from one data row and test to the
    // next.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestModelFileWrite)
#include "tst_modelfilewrite.moc"
