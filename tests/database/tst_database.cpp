/*
 * Checks the database layer's Connection and Query against real SQLite files in temporary folders.
 * Files are first built, locked or damaged through Qt's own SQL classes or plain file calls, so
 * the classes under test meet a state they did not make. A test then hands over a path as a
 * connection string, opens the connection and runs statements, or expects a refusal. Refusals are
 * turned from exceptions into message text and compared with the expected wording, and where a
 * file must stay untouched its bytes are compared before and after.
 */
#include "core/error.h"
#include "database/database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// Makes an SQLite file outside the connection under test.
QString makeDatabase(const QTemporaryDir &dir, const QString &name, const QStringList &statements = {})
{
    const QString path = dir.filePath(name);
    {
        // The connection has a name of its own, so Qt's default connection stays unused. The block
        // ends before removeDatabase because Qt warns about, and breaks, a connection whose
        // handles are still alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        // SQLite writes nothing to a new file until the first change, so this table also makes the
        // file exist. Tests that ask for no further statements rely on Seed being there.
        q.exec(QStringLiteral("create table Seed(x int)"));
        for (const QString &s : statements)
            q.exec(s);
        // Lets go of the last statement first; an unfinished one could keep the database from
        // closing fully.
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return path;
}

// Hex text lets QCOMPARE print a difference legibly. A file that cannot be opened gives an empty
// string, the same as an empty file.
QString fileBytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().toHex()) : QString();
}

// Only Error is caught; any other exception goes on to the test framework. When nothing is thrown
// the marker text comes back, which matches none of the expected messages, so a missing refusal
// fails the check.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

// Qt Test runs the private slots, and a slot ending in _data supplies the rows for the slot it is
// named after, which then runs once per row. Tests that need files make their own temporary
// folder, so none depends on what another left behind.
class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void dataSourceIsTheWholePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "/home/u/model.db";
        // The path goes into the string unescaped, so its own semicolons look like separators.
        // Reading the source up to the first semicolon would give /tmp/a here instead of the whole
        // path.
        QTest::newRow("semicolon") << "/tmp/a;Mode=Share Deny None;b.db";
        QTest::newRow("setting-like tail") << "/tmp/x.db;Persist Security Info=True";
        QTest::newRow("empty") << "";
    }

    void dataSourceIsTheWholePath()
    {
        QFETCH(QString, path);
        Connection c;
        c.setConnectionString(Connection::connectionStringFor(path));
        QCOMPARE(c.ConnectionString(),
                 "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False");
        QCOMPARE(c.dataSource(), path);
    }

    void openRefuses_data()
    {
        QTest::addColumn<QString>("file");
        // The message is only the start of the expected text, or of the part that follows a slash
        // in it, since the temporary folder's name differs on each run.
        QTest::addColumn<QString>("message");
        QTest::newRow("empty path") << "" << "Could not find file ''.";
        QTest::newRow("missing file") << "missing.db" << "Could not find file";
        QTest::newRow("not a database") << "notes.txt" << "Unrecognized database format";
        QTest::newRow("a folder") << "folder" << "Could not find file";
        // Opened, a pipe would hold the editor until someone writes to it.
        QTest::newRow("a named pipe") << "pipe" << "pipe — не файл, а именованный канал (FIFO)";
        QTest::newRow("a device") << "/dev/null" << "/dev/null — не файл, а устройство";
    }

    void openRefuses()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QFile notes(dir.filePath(QStringLiteral("notes.txt")));
        notes.open(QIODevice::WriteOnly);
        notes.write("These are not the tables you are looking for.\n");
        notes.close();
        QDir(dir.path()).mkdir(QStringLiteral("folder"));
        QVERIFY(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600) == 0);

        // An empty name must stay empty, because filePath would turn it into the folder itself and
        // test another case. Absolute names such as /dev/null bypass filePath, which does not
        // accept them.
        const QString path = file.isEmpty() ? QString() : QDir::isAbsolutePath(file) ? file : dir.filePath(file);
        Connection c;
        c.setConnectionString(Connection::connectionStringFor(path));
        const QString refused = errorOf([&] { c.Open(); });
        // For the pipe the message begins with the full path, so "pipe — …" is found after the
        // last slash of the folder; "/dev/null — …" matches at the very start.
        QVERIFY2(refused.startsWith(message) || refused.contains(QLatin1Char('/') + message), qPrintable(refused));
        QVERIFY(!c.Connected());
        if (file == QLatin1String("missing.db"))
            QVERIFY(!QFile::exists(path)); // a connection never creates a file
    }

    // A file that is there and a database, but cannot be read now, says
    // why in the engine's words rather than that its format is unknown.
    void openSaysWhatTheEngineSays_data()
    {
        // The state selects how the file is spoiled, and readOnly is passed to the connection
        // under test.
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("message");
        QTest::newRow("locked by a writer") << "locked" << false << "database is locked. Another program is writing";
        QTest::newRow("locked, read only") << "locked" << true << "database is locked. Another program is writing";
        QTest::newRow("hot journal, read only")
            << "journal" << true << "attempt to write a readonly database. An interrupted write left a journal";
        QTest::newRow("damaged schema") << "damaged" << false << "database disk image is malformed.";
        QTest::newRow("unreadable") << "unreadable" << true << "Permission denied";
    }

    void openSaysWhatTheEngineSays()
    {
        QFETCH(QString, state);
        QFETCH(bool, readOnly);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QString path = makeDatabase(dir, "m.db", {"create table Staff(Name varchar(200))"});
        // This second connection stays open until the end of the test, because the lock of the
        // "locked" rows lasts only as long as its transaction.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(path);
        QVERIFY(other.open());
        {
            QSqlQuery q(other);
            if (state == QLatin1String("locked")) {
                // An exclusive transaction shuts out readers as well as writers, so even the
                // read-only row is refused.
                QVERIFY(q.exec(QStringLiteral("begin exclusive")));
            } else if (state == QLatin1String("journal")) {
                // A write that spilled into the file, copied with its journal
                // as a crash would leave them: the copy's journal is hot.
                QVERIFY(q.exec(QStringLiteral("pragma cache_size = 1")));
                QVERIFY(q.exec(QStringLiteral("begin")));
                // 200 rows of 150 characters make about 30,000 characters, far beyond a one-page
                // cache, so SQLite has to write changed pages to the file before any commit. The
                // journal must be on disk by then, which the next check confirms.
                for (int i = 0; i < 200; ++i)
                    QVERIFY(q.exec(QStringLiteral("insert into Staff values ('%1')").arg(QString(150, u'x'))));
                QVERIFY(QFile::exists(path + QStringLiteral("-journal")));
                const QString copy = dir.filePath(QStringLiteral("copy.db"));
                QVERIFY(QFile::copy(path, copy));
                QVERIFY(QFile::copy(path + QStringLiteral("-journal"), copy + QStringLiteral("-journal")));
                // Undoes the write in the original only; the copy keeps its half-written pages and
                // its journal.
                QVERIFY(q.exec(QStringLiteral("rollback")));
                // From here on the byte comparison, the connection and the expected message all
                // refer to the copy.
                path = copy;
            } else if (state == QLatin1String("unreadable")) {
                // Root reads the file whatever its mode, so the expected refusal would not come.
                if (geteuid() == 0)
                    QSKIP("Permissions do not stop root.");
                QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
            } else {
                // The first page's b-tree header: the schema cannot be read.
                QFile f(path);
                // ReadWrite keeps the contents, whereas WriteOnly alone would truncate the file.
                QVERIFY(f.open(QIODevice::ReadWrite));
                // The first 100 bytes are SQLite's file header and stay intact, so the file still
                // looks like a database. The byte after them is the page type, and 0x7f is not a
                // valid one.
                f.seek(100);
                f.write("\x7f");
            }
        }
        const QString before = fileBytesOf(path);
        Connection c;
        c.setConnectionString(Connection::connectionStringFor(path));
        c.setReadOnly(readOnly);
        // Without a waiting time the locked rows are refused at once.
        c.setBusyTimeout(0);
        const QString error = errorOf([&] { c.Open(); });
        // Only the unreadable file fails at opening; the other states let the file be opened and
        // fail when it is first read, so the verb differs.
        QVERIFY2(error.startsWith(QStringLiteral("Cannot %1 '%2': ")
                                      .arg(state == QLatin1String("unreadable") ? "open" : "read", path)),
                 qPrintable(error));
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(!c.Connected());
        // For the journal row this also shows that the interrupted write was not rolled back into
        // the file.
        QCOMPARE(fileBytesOf(path), before);
        other.close();
        // The handle is dropped before the name is removed, and the name is then free for the next
        // row.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    // A connection that only reads leaves a file in write-ahead-log mode as
    // it found it: no -wal or -shm beside it, and it cannot write.
    void readingLeavesNoLogBehind()
    {
        QTemporaryDir dir;
        const QString path = makeDatabase(dir, "m.db", {"pragma journal_mode = wal", "insert into Seed values (1)"});
        // The mode is stored in the file, but the fixture's close, being the last, folds the log
        // in and deletes it. A log found later would therefore come from the connection under
        // test.
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        const QString before = fileBytesOf(path);
        {
            // The block ends the connection before the folder is searched for leftover files.
            Connection c;
            c.setConnectionString(Connection::connectionStringFor(path));
            c.setReadOnly(true);
            c.Open();
            Query q(c);
            q.SQL = QStringList{"select x from Seed"};
            q.Open();
            QCOMPARE(q.FieldAsInteger(0), 1);
            q.SQL = QStringList{"insert into Seed values (2)"};
            QVERIFY(errorOf([&] { q.ExecSQL(); }).contains("readonly"));
        }
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(path + QStringLiteral("-shm")));
        QCOMPARE(fileBytesOf(path), before);
    }

    // The engine's column list is a function a table of the same name
    // hides: neither the column names nor the text limits may depend on it.
    void userTablesDoNotHideTheColumnList()
    {
        QTemporaryDir dir;
        const QString path = makeDatabase(dir, "m.db",
            {"create table pragma_table_info(a int)", "create table Staff(ID int, Name varchar(5))",
             "create table [x\"y](q int)"});
        Connection c;
        c.setConnectionString(Connection::connectionStringFor(path));
        c.Open();
        QCOMPARE(c.GetFieldNames(QStringLiteral("Staff")), (QStringList{"ID", "Name"}));
        // The quote inside the name would end a carelessly quoted identifier.
        QCOMPARE(c.GetFieldNames(QStringLiteral("x\"y")), QStringList{"q"});
        QCOMPARE(c.GetFieldNames(QStringLiteral("pragma_table_info")), QStringList{"a"});
        Query q(c);
        q.SQL = QStringList{"insert into Staff (ID, Name) values (:ID, :Name)"};
        q.setParameter(QStringLiteral("ID"), 1);
        q.setParameter(QStringLiteral("Name"), QStringLiteral("too long"));
        // "too long" has 8 characters and the column takes 5. SQLite itself ignores declared
        // lengths, so the refusal depends on the column list being read correctly.
        QVERIFY(errorOf([&] { q.ExecSQL(); }).contains("too small"));
    }

    void stringCannotChangeWhileOpen()
    {
        QTemporaryDir dir;
        Connection c;
        c.setConnectionString(Connection::connectionStringFor(makeDatabase(dir, "a.db")));
        c.Open();
        QVERIFY(c.Connected());
        const QString before = c.ConnectionString();
        QCOMPARE(errorOf([&] { c.setConnectionString(Connection::connectionStringFor(dir.filePath("b.db"))); }),
                 QStringLiteral("Operation is not allowed when the object is open."));
        QCOMPARE(c.ConnectionString(), before);
        c.Close();
        // Once closed, the connection accepts a new string, even an empty one.
        c.setConnectionString(QString());
        QVERIFY(!c.Connected());
    }

    void statementsParametersAndRows()
    {
        QTemporaryDir dir;
        Connection c;
        c.setConnectionString(Connection::connectionStringFor(makeDatabase(dir, "m.db")));
        c.Open();
        Query q(c);
        q.SQL = QStringList{"Create Table Objects(ID varchar(50),UpperName varchar(255),X integer)"};
        q.ExecSQL();
        q.SQL = QStringList{"insert into Objects(ID, UpperName, X) values(:ID, :UpperName, :X)"};
        // The values hold quotes and SQL text that must be stored as plain data, a null string,
        // and the largest 32-bit integer.
        const QList<std::tuple<QString, QString, int>> rows{
            {"1п", "O'Neil", -5}, {"2п", "x'); drop table Objects; --", 7}, {"1.2.3", QString(), 2147483647}};
        for (const auto &[id, name, x] : rows) {
            q.setParameter("ID", id);
            q.setParameter("UpperName", name);
            q.setParameter("X", x);
            q.ExecSQL();
        }
        // Values outlive a change of SQL, so those of the last insert are cleared before the next
        // statement's are set.
        q.clearParameters();
        q.SQL = QStringList{"select * from Objects where ID = :ID or ID = :Other"};
        q.setParameter("ID", "2п");
        q.setParameter("Other", "1.2.3");
        q.Open();
        QCOMPARE(q.FieldCount(), 3);
        QCOMPARE(q.RecordCount(), 2);
        QCOMPARE(q.FieldAsString(0), QStringLiteral("2п"));
        QCOMPARE(q.FieldAsString(1), QStringLiteral("x'); drop table Objects; --"));
        QCOMPARE(q.FieldAsInteger(2), 7);
        q.Next();
        // The null name stored for 1.2.3 reads back as an empty string.
        QCOMPARE(q.FieldAsString(1), QString());
        QCOMPARE(q.FieldAsInteger(2), 2147483647);
        q.Next();
        QVERIFY(q.Eof());
        QVERIFY(errorOf([&] { q.FieldAsString(0); }).contains("EOF"));
        // Goes back to a valid row, so that the next error comes from the column: three fields are
        // numbered 0 to 2, and 3 is outside.
        q.First();
        QVERIFY(errorOf([&] { q.FieldAsString(3); }).startsWith("List index out of bounds"));

        QCOMPARE(c.GetFieldNames("Objects"), (QStringList{"ID", "UpperName", "X"}));
        QCOMPARE(c.GetFieldNames("NoSuchTable"), QStringList());
        q.SQL = QStringList{"select * from Objects where ID = :Missing"};
        // ID and Other still have values, but the statement's parameter has none, and the error
        // must name it.
        QVERIFY(errorOf([&] { q.Open(); }).contains("Missing"));
    }

    void refusesWhatTheClassicEngineRefuses()
    {
        QTemporaryDir dir;
        Connection c;
        c.setConnectionString(Connection::connectionStringFor(makeDatabase(dir, "m.db")));
        c.Open();
        Query q(c);
        // 0 and 256 lie just outside the accepted lengths, as the varchar(255) below is allowed.
        // The third text checks that a later column, capitals and blanks do not hide the length.
        for (const char *bad : {"Create Table T(a varchar(0))", "Create Table T(a varchar(256))",
                                "create table T(a int, b VARCHAR ( 300 ))"}) {
            q.SQL = QStringList{QString::fromLatin1(bad)};
            QVERIFY2(errorOf([&] { q.ExecSQL(); }).contains("out of range"), bad);
        }
        QVERIFY(!c.GetTableNames().contains("T"));

        q.SQL = QStringList{"Create Table T(a varchar(255), b varchar(3))"};
        q.ExecSQL();
        q.SQL = QStringList{"insert into T(a, b) values(:a, :b)"};
        q.setParameter("a", QString(255, 'x'));
        q.setParameter("b", "абв"); // characters, not bytes
        q.ExecSQL();
        q.setParameter("b", "abcd");
        QVERIFY(errorOf([&] { q.ExecSQL(); }).contains("too small"));
        q.clearParameters();
        q.SQL = QStringList{"select count(*) from T"};
        q.Open();
        // The refused insert left no row, so only the first one counts.
        QCOMPARE(q.FieldAsInteger(0), 1);

        q.SQL = QStringList{"Drop Table Missing"};
        QVERIFY(errorOf([&] { q.ExecSQL(); }).contains("no such table"));
    }

    // A statement runs prepared from its second use on; a change of the
    // table, through either way of running a statement, must be seen.
    void preparedStatementsFollowTheTables_data()
    {
        QTest::addColumn<bool>("throughOpen");
        QTest::newRow("ExecSQL") << false;
        QTest::newRow("Open") << true;
    }

    void preparedStatementsFollowTheTables()
    {
        QFETCH(bool, throughOpen);
        QTemporaryDir dir;
        Connection c;
        c.setConnectionString(Connection::connectionStringFor(makeDatabase(dir, "m.db")));
        c.Open();
        Query q(c);
        const auto run = [&](const char *text, bool schema) {
            q.SQL = QStringList{QString::fromLatin1(text)};
            // Only statements that change tables switch to Open; the inserts go through ExecSQL in
            // both rows.
            schema && throughOpen ? q.Open() : q.ExecSQL();
        };
        run("Create Table U(a varchar(3))", true);
        q.setParameter("a", "abc");
        run("insert into U(a) values(:a)", false);
        run("insert into U(a) values(:a)", false);
        run("Drop Table U", true);
        run("Create Table U(a varchar(10), b int)", true);
        // Six characters fit the new varchar(10) but not the old varchar(3), so a limit remembered
        // from the dropped table would refuse this insert.
        q.setParameter("a", "abcdef");
        run("insert into U(a) values(:a)", false);
        q.SQL = QStringList{"select count(*), max(length(a)) from U"};
        q.Open();
        // The two earlier rows went with the old table, which leaves one row, its text uncut at 6
        // characters.
        QCOMPARE(q.FieldAsInteger(0), 1);
        QCOMPARE(q.FieldAsInteger(1), 6);
        q.SQL = QStringList{"Create Table V(a varchar(300))"};
        QVERIFY(errorOf([&] { throughOpen ? q.Open() : q.ExecSQL(); }).contains("out of range"));
    }

    void tableListLeavesOutInternalTables()
    {
        QTemporaryDir dir;
        // Autoincrement makes SQLite add its own sqlite_sequence table, which must not be listed,
        // while the view must be.
        const QString path = makeDatabase(dir, "m.db",
                                          {"create table Staff(ID integer primary key autoincrement, Dept int)",
                                           "insert into Staff(Dept) values(1)", "create view Depts as select 1"});
        Connection c;
        c.setConnectionString(Connection::connectionStringFor(path));
        c.Open();
        QStringList names = c.GetTableNames();
        names.sort();
        QCOMPARE(names, (QStringList{"Depts", "Seed", "Staff"}));
    }

    void transactionIsAllOrNothing()
    {
        QTemporaryDir dir;
        Connection c;
        c.setConnectionString(Connection::connectionStringFor(makeDatabase(dir, "m.db")));
        c.Open();
        Query q(c);
        c.BeginTrans();
        q.SQL = QStringList{"Drop Table Seed"};
        q.ExecSQL();
        c.RollbackTrans();
        QVERIFY(c.GetTableNames().contains("Seed"));
        // The rollback ended the transaction, so a commit now has nothing to end and must raise an
        // error.
        QVERIFY(errorOf([&] { c.CommitTrans(); }) != QStringLiteral("<no error>"));
    }

    void closedConnectionRefusesStatements()
    {
        Connection c;
        Query q(c);
        q.SQL = QStringList{"select 1"};
        QVERIFY(errorOf([&] { q.Open(); }).contains("closed"));
    }

    void identifiersAreValidatedAndQuoted_data()
    {
        QTest::addColumn<QString>("name");
        // An empty expected text marks a name that must be refused.
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "Staff" << "[Staff]";
        QTest::newRow("cyrillic and blank") << "Отдел кадров" << "[Отдел кадров]";
        // A closing bracket would end the quoted name early and let the rest be read as SQL.
        QTest::newRow("bracket") << "a]b" << "";
        QTest::newRow("injection") << "T] (x int); drop table Objects; --" << "";
        QTest::newRow("dot") << "Staff.ID" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("leading blank") << " T" << "";
        QTest::newRow("control") << "a\nb" << "";
        QTest::newRow("64 chars") << QString(64, 'n') << "[" + QString(64, 'n') + "]";
        QTest::newRow("65 chars") << QString(65, 'n') << "";
    }

    void identifiersAreValidatedAndQuoted()
    {
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        if (quoted.isEmpty())
            QVERIFY(errorOf([&] { quoteIdentifier(name); }).contains("not a valid name"));
        else
            QCOMPARE(quoteIdentifier(name), quoted);
    }
};

// Qt's SQL drivers need an application object, which this macro creates before the tests run.
QTEST_MAIN(TestDatabase)
#include "tst_database.moc"
