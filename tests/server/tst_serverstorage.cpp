/*
 * Runs the model's save, load and table lookups against databases on a private PostgreSQL server
 * and, in several tests, runs the same steps on a SQLite file to get the expected answer. The
 * environment is prepared once; after that each test, and each data row of it, works in a database
 * of its own, so no case sees another's tables. Most tests get that database from one helper that
 * makes the model tables and two designed ones, and a shared counter keeps the names apart. Models
 * are written as short texts, and loaded ones are turned back into text to be compared.
 */
#include "privateserver.h"

#include "../common/streamedrows.h"
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "core/error.h"
#include "database/database.h"
#include "storage/modelfile.h"
#include "storage/modelrows.h"
#include "storage/schema.h"
#include "storage/writer.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <thread>

// The model's save and load on a database of a PostgreSQL server, against
// the same on a file.
class TestServerStorage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip every test function, so nothing below has to check
        // again that the server came up.
        QVERIFY2(m_server.failure().isEmpty(), qPrintable(m_server.failure()));
        // libpq takes the password from this variable when a connection gives none, so it has to
        // be set before the first test opens a url.
        qputenv("PGPASSWORD", PrivateServer::password().toUtf8());
    }

    void roundTrips_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("empty") << "";
        QTest::newRow("kinds and arches") << "P O S3 P S-2 O | 1>0 1>2 5>3";
        QTest::newRow("three levels") << "P(O P(O S2 | 0>1) | 0>1) O | 1>0";
        // Dept points at two fields of Depts, so this row needs both designed tables to exist on
        // either side.
        QTest::newRow("keys") << "P O[Staff:ID:Dept>Depts.ID,Depts.Code] | 1>0";
        // More rows than one insert carries to the server, in their order.
        const QString many = QStringList(240, QStringLiteral("O")).join(QLatin1Char(' '));
        // Elements are numbered from 0 within their level. In the outer level P is 0, the 240 O
        // are 1 to 240 and S3 is 241, so 241>2 joins the last element to the second O. Inside the
        // first P the 240 O are 0 to 239, which makes 240 the S2.
        QTest::newRow("750 elements")
            << QStringLiteral("P(%1 S2 P(%1) | 0>240) %1 S3 | 1>0 241>2").arg(many);
    }

    // The file is the yardstick: one model object is saved to both places, and the server's
    // description is compared with the file's, not with the text the model was built from.
    void roundTrips()
    {
        QFETCH(QString, model);
        const auto root = ModelFromText(model);

        const QString file = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentDataTag()));
        NewModelFile(file);
        // The same tables and fields that newServerModel makes, so that both loads meet the same
        // designed tables.
        ExecOn(file, {QStringLiteral("create table Staff(ID int, Dept int)"),
                      QStringLiteral("create table Depts(ID int, Code int)")});
        SaveModel(file, *root);

        const QString url = newServerModel();
        SaveModel(url, *root);
        const QString fromServer = DescribeModel(*OpenModel(url).model.RootLevel);
        QCOMPARE(fromServer, DescribeModel(*OpenModel(file).model.RootLevel));
        // The first save into a new database gives revision 1; the conflict test below relies on
        // that number too.
        QCOMPARE(OpenModel(url).revision.Number, 1);
    }

    // Names travel to the server inside array literals: nothing in one may
    // end it or another.
    void namesKeepEveryCharacter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("double quotes") << "say \"hi\"";
        QTest::newRow("backslashes") << "C:\\temp\\ \\\"";
        QTest::newRow("braces and commas") << "{a,b},{}";
        // Unquoted in an array literal this word is a null element; it must arrive as a text of
        // four letters.
        QTest::newRow("NULL") << "NULL";
        QTest::newRow("quote and semicolon") << "O'Neil'); drop table objects; --";
        QTest::newRow("lines and tabs") << "one\ntwo\tthree";
        // PostgreSQL drops the blanks around an unquoted array element, so these come back only if
        // the element is quoted.
        QTest::newRow("Cyrillic and blanks") << "  Приём заказа  ";
        // In the text format of COPY, \N is null, \t a tab and \. the end of the data; here they
        // are plain characters of a name.
        QTest::newRow("carriage returns and escapes") << "a\r\nb\r \\N \\t \\.";
        QTest::newRow("empty") << "";
    }
    void namesKeepEveryCharacter()
    {
        QFETCH(QString, name);
        const auto root = ModelFromText(QStringLiteral("P O S2"));
        for (ElementSlot &slot : root->ElementSlots)
            if (slot.Used) {
                slot.Element->UpperName = name;
                // The doubled name differs from UpperName in every row but the empty one, so two
                // swapped columns would show.
                slot.Element->LowerName = name + name;
            }
        const QString url = newServerModel();
        SaveModel(url, *root);
        const OpenedModel opened = OpenModel(url);
        int named = 0;
        for (const ElementSlot &slot : opened.model.RootLevel->ElementSlots)
            if (slot.Used && slot.Element->Kind != Switch) {
                QCOMPARE(slot.Element->UpperName, name);
                QCOMPARE(slot.Element->LowerName, name + name);
                ++named;
            }
        // P and O are compared and the switch is passed over. Without this count a load that
        // returned no elements would pass the loop unchecked.
        QCOMPARE(named, 2);
        // The table must still be there with its nine fields, which it would not be if the "drop
        // table" name had run as SQL.
        QCOMPARE(opened.connection->GetFieldNames(QStringLiteral("Objects")).size(), 9);
    }

    void aSaveNeverWritesOverAnotherEditorsOnTheServer()
    {
        const QString url = newServerModel();
        SaveModel(url, *ModelFromText(QStringLiteral("P O | 1>0")));
        OpenedModel first = OpenModel(url);
        OpenedModel second = OpenModel(url);
        QCOMPARE(SaveThrough(first, *ModelFromText(QStringLiteral("P P O")), first.revision.Number).Number, 2);
        // Both editors loaded revision 1. The first save raised it to 2, so this one, still giving
        // 1, must be refused.
        const QString refusal = ErrorOf([&] { SaveThrough(second, *ModelFromText(QStringLiteral("O")), 1); });
        QVERIFY2(refusal.contains(QLatin1String("after you loaded it; your save was not written")), qPrintable(refusal));
        QCOMPARE(DescribeModel(*OpenModel(url).model.RootLevel),
                 DescribeModel(*OpenModel(url).model.RootLevel)); // still readable
        // Slot 2 tells the models apart: the one saved at the start fills slots 0 and 1, the
        // refused one only slot 0.
        QCOMPARE(OpenModel(url).model.RootLevel->ElementSlots[2].Used, 1); // the first one's three elements
    }

    // A load while a save is under way reads the model before it or the
    // model after it, never a mix and never tables half made again.
    void aLoadDuringASaveSeesOneModel_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::newRow("file") << false;
        QTest::newRow("server") << true;
    }
    void aLoadDuringASaveSeesOneModel()
    {
        QFETCH(bool, onServer);
        QString location = m_dir.filePath(QStringLiteral("held.db"));
        if (onServer)
            location = newServerModel();
        else
            NewModelFile(location);
        const auto before = ModelFromText(QStringLiteral("P O S2 | 1>0"));
        const auto after = ModelFromText(QStringLiteral("P(O P | 0>1) O O P | 1>0 2>3"));
        SaveModel(location, *before);
        const QString old = DescribeModel(*OpenModel(location).model.RootLevel);

        OpenedModel writer = OpenModel(location);
        platform::Query query(*writer.connection);
        QString seen;
        QString failure;
        std::thread reader;
        // The callback runs inside the save's open transaction. The reader opens a connection of
        // its own there, as Qt allows a connection to be used only in the thread that made it.
        ModelWriter(*writer.connection, query).save(CollectModelRows(*after), writer.revision.Number, [&] {
            // The save's rows are written, not yet committed.
            reader = std::thread([&] {
                // An exception leaving a thread's function ends the whole program, so the message
                // is kept for the main thread to report.
                try {
                    seen = DescribeModel(*OpenModel(location).model.RootLevel);
                } catch (const platform::Error &e) {
                    failure = e.message();
                }
            });
            // Gives the reader time to reach the tables while the save is uncommitted. Joining it
            // here instead could hang: a reader waiting for the commit would hold up the callback
            // that the commit waits for.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
        // The join also makes it correct to read seen and failure here, as the two threads share
        // them without a lock.
        reader.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString saved = DescribeModel(*OpenModel(location).model.RootLevel);
        // If both models had the same description, the check below could not tell old from new.
        QVERIFY(saved != old);
        QVERIFY2(seen == old || seen == saved, qPrintable(seen));
    }

    // A model database made on a server: the three tables in an empty
    // database, read as an empty model; one that holds them is refused.
    void aNewModelDatabaseOnTheServer()
    {
        const QString name = QStringLiteral("fresh%1").arg(++m_count);
        QCOMPARE(m_server.createDatabase(name), QString());
        const QString url = m_server.url(name);
        CreateModelDatabase(url);
        const OpenedModel opened = OpenModel(url);
        // Tables that exist but hold no rows are reported as an empty model, not as an error.
        QVERIFY(opened.fileEmpty);
        QCOMPARE(opened.connection->GetFieldNames(QStringLiteral("Objects")).size(), 9);
        const QString refusal = ErrorOf([&] { CreateModelDatabase(url); });
        QVERIFY2(refusal.contains(QLatin1String("already holds the model tables")), qPrintable(refusal));
        QVERIFY2(!refusal.contains(PrivateServer::password()), qPrintable(refusal));
    }

    // A model table that is missing is refused as on a file, whichever it is.
    void aMissingTableIsRefusedAsOnAFile_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("Objects") << "Objects";
        QTest::newRow("Arches") << "Arches";
        QTest::newRow("Relations") << "Relations";
    }
    void aMissingTableIsRefusedAsOnAFile()
    {
        QFETCH(QString, table);
        const QString file = m_dir.filePath(QStringLiteral("missing-%1.db").arg(table));
        SaveModel(NewModelFile(file), *ModelFromText(QStringLiteral("P O | 1>0")));
        ExecOn(file, {QStringLiteral("drop table ") + table});
        const QString url = newServerModel();
        SaveModel(url, *ModelFromText(QStringLiteral("P O | 1>0")));
        bool ok = false;
        // Cuts the database name out of the url: the part after the last slash, up to the question
        // mark, so an ending of /model7?x=y gives model7. The table name is unquoted, so
        // PostgreSQL folds it to lower case.
        m_server.psql(url.section(QLatin1Char('/'), -1).section(QLatin1Char('?'), 0, 0),
            QStringLiteral("drop table ") + table, &ok);
        QVERIFY(ok);
        const QString onFile = ErrorOf([&] { OpenModel(file); });
        QCOMPARE(ErrorOf([&] { OpenModel(url); }), onFile);
        // Comparing the two messages alone would let both be wrong in the same way, so the wording
        // is fixed as well.
        QCOMPARE(onFile, QStringLiteral("no such table: ") + table);
    }

    // A load asks for the columns of every designed table in one question:
    // each table must be found as a question of its own finds it.
    void columnsOfAllTablesAtOnce_data()
    {
        QTest::addColumn<QStringList>("tables");
        QTest::newRow("none") << QStringList();
        QTest::newRow("exact names") << QStringList{"Staff", "Depts"};
        QTest::newRow("another letter case") << QStringList{"STAFF", "depts"};
        // Only "Twice" and "TWICE" exist. The third spelling matches neither exactly, and the
        // joint question must settle it as the single one does.
        QTest::newRow("the exact one of two spellings") << QStringList{"Twice", "TWICE", "twice"};
        // A missing table must keep its place in the answer, and a name asked twice is answered
        // twice, or the later lists would shift.
        QTest::newRow("missing, then present") << QStringList{"Nowhere", "Staff", "Nowhere"};
        QTest::newRow("a view") << QStringList{"StaffView"};
        QTest::newRow("quotes and backslashes") << QStringList{"Odd \"name\" \\", "Staff"};
        QTest::newRow("model tables") << QStringList{"Objects", "arches", "Relations"};
    }
    void columnsOfAllTablesAtOnce()
    {
        QFETCH(QStringList, tables);
        const QString url = newServerModel();
        bool ok = false;
        const QString out = m_server.psql(url.section(QLatin1Char('/'), -1).section(QLatin1Char('?'), 0, 0),
            QStringLiteral("create table \"Twice\"(\"A\" int); create table \"TWICE\"(\"B\" int, \"C\" int); "
                           "create view \"StaffView\" as select \"Dept\" from \"Staff\"; "
                           "create table \"Odd \"\"name\"\" \\\"(\"Q\" varchar(7))"),
            &ok);
        QVERIFY2(ok, qPrintable(out));
        platform::Connection c;
        c.setConnectionString(platform::Connection::connectionStringFor(url));
        c.Open();
        std::vector<QStringList> oneByOne;
        for (const QString &table : tables)
            oneByOne.push_back(c.GetFieldNames(table));
        // Compares the number of lists, their order and the order of the fields in each.
        QCOMPARE(c.GetFieldNamesOf(tables), oneByOne);
    }

    // Rows read straight from the server's library must be the values Qt's
    // driver gives; a column of another type is read through Qt.
    void readsWhatQtsDriverReads_data()
    {
        // Type and value are put into the SQL as they stand, so text values carry their own quotes
        // and escapes.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::newRow("int") << "int" << "-42";
        QTest::newRow("smallint") << "smallint" << "7";
        QTest::newRow("bigint") << "bigint" << "9223372036854775807";
        // The lowest 64-bit number, one further from zero than the highest in the row above.
        QTest::newRow("negative bigint") << "bigint" << "-9223372036854775808";
        QTest::newRow("varchar") << "varchar(50)" << "'O''Neil ✓'";
        // PostgreSQL pads char(5) with blanks, so the value to be read is "ab" and three blanks.
        QTest::newRow("char") << "char(5)" << "'ab'";
        // The server receives E'a\tb\\c' and stores a, a tab, b, one backslash and c.
        QTest::newRow("text") << "text" << "E'a\\tb\\\\c'";
        QTest::newRow("empty text") << "text" << "''";
        QTest::newRow("NULL int") << "int" << "NULL";
        QTest::newRow("NULL bigint") << "bigint" << "NULL";
        QTest::newRow("NULL varchar") << "varchar(50)" << "NULL";
        QTest::newRow("real, through Qt") << "real" << "2.5";
        QTest::newRow("boolean, through Qt") << "boolean" << "true";
    }
    void readsWhatQtsDriverReads()
    {
        QFETCH(QString, type);
        QFETCH(QString, value);
        const QString url = newServerModel();
        bool ok = false;
        // The column w holds 1 in each case, so a NULL or empty v is followed by a known value.
        const QString out = m_server.psql(url.section(QLatin1Char('/'), -1).section(QLatin1Char('?'), 0, 0),
            QStringLiteral("create table t(v %1, w int); insert into t values (%2, 1)").arg(type, value), &ok);
        QVERIFY2(ok, qPrintable(out));
        platform::Connection c;
        c.setConnectionString(platform::Connection::connectionStringFor(url));
        c.Open();
        CompareStreamedWithQt(c, QStringLiteral("select v, w from t"), 2);
    }

private:
    // A new database holding the three empty model tables.
    QString newServerModel()
    {
        const QString name = QStringLiteral("model%1").arg(++m_count);
        const QString failure = m_server.createDatabase(name);
        // QVERIFY returns without a value and cannot be used in a function that returns a QString,
        // so a failed setup ends the program.
        if (!failure.isEmpty())
            qFatal("%s", qPrintable(failure));
        QStringList creates;
        const auto &statements = TableStatements();
        // The create statements stand at the odd positions, so a list of six gives 1, 3 and 5. The
        // others are not needed in a new database.
        for (size_t i = 1; i < statements.size(); i += 2)
            creates << statements[i];
        // Designed tables as the designer makes them on a server: names quoted.
        creates << QStringLiteral("create table \"Staff\"(\"ID\" int, \"Dept\" int)")
                << QStringLiteral("create table \"Depts\"(\"ID\" int, \"Code\" int)");
        bool ok = false;
        const QString out = m_server.psql(name, creates.join(QStringLiteral("; ")), &ok);
        if (!ok)
            qFatal("%s", qPrintable(out));
        return m_server.url(name);
    }

    PrivateServer m_server;
    QTemporaryDir m_dir;
    // Raised before each use and never reset, because the databases are not dropped between tests
    // and a repeated name would be refused.
    int m_count = 0;
};

// The class with Q_OBJECT is defined in this source file, so the code moc makes for it has to be
// included after it.
QTEST_MAIN(TestServerStorage)
#include "tst_serverstorage.moc"
