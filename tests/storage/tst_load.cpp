/*
 * Loads model files made by plain SQL and checks the model, the refusal or the note on unread rows
 * that comes back. The helpers at the top write rows of the three tables, and summarize() turns a
 * loaded model into one line of text per level, so that expected models can be written as strings.
 * init() gives each data row a fresh file, which the test fills with ExecOn and opens with
 * OpenModel. Other tests damage a table, let a second connection write in the middle of a load, or
 * save and load in turn and compare the rows.
 */
#include "modeltext.h"
#include "storagefixture.h"

#include "database/database.h"
#include "database/transaction.h"
#include "storage/modelfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An Objects row with the given ID; the names and box follow from the ID,
// and a switch splits in two.
QString obj(const QString &id, const QString &table = QString(), const QString &name = QString())
{
    // The arguments go between the quotes as they are, so an apostrophe in one would break the
    // statement. The default name is n and the stored ID: obj("1п") is named n1п. The box is X 10,
    // Y 20, Width 30 and Length 40.
    return QStringLiteral("insert into Objects values ('%1', '%2', '', '%3', 10, 20, 30, 40, %4)")
        .arg(id, name.isEmpty() ? QStringLiteral("n") + id : name, table,
             id.endsWith(QLatin1Char('s')) ? QStringLiteral("2") : QStringLiteral("0"));
}

QString arch(const QString &from, const QString &to, const QString &shifts = QStringLiteral("1, 2, 3, 4"))
{
    // The shifts are spliced in without quotes as four SQL values, which lets a test put a text or
    // another type in one of them.
    return QStringLiteral("insert into Arches values ('%1', '%2', %3)").arg(from, to, shifts);
}

QString relation(const QString &field, const QString &key)
{
    return QStringLiteral("insert into Relations values ('%1', '%2')").arg(field, key);
}

QStringList many(int count, const std::function<QString(int)> &statement)
{
    // Counts from 1 to count inclusive, as ordinals do, so many(257, ...) makes elements 1 to 257.
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << statement(i);
    return list;
}

// A level per line: its ID, then each used slot as slot, kind letter, ID,
// the name when it is not the default, * for selected, + for decomposed and
// the table with its fields and keys; then each arch as slot:first>second.
void summarize(const list &l, QStringList &out)
{
    // Indexed by ElementKind, so the letters must stand in the order of its values: object,
    // process, switch.
    static const char kinds[] = "OPS";
    QString line = QLatin1Char('\'') + l.LevelID + QStringLiteral("':");
    for (int i = 0; i < MaxElements; ++i) {
        if (!l.ElementSlots[i].Used)
            continue;
        const body &e = *l.ElementSlots[i].Element;
        line += QStringLiteral(" %1%2").arg(i).arg(QLatin1Char(kinds[e.Kind])) + e.ID;
        // obj() names a row by its stored ID, but a loaded process ID has lost its suffix, so it
        // is added back here. A switch keeps its s and needs nothing.
        const QString defaultName = QStringLiteral("n") + e.ID + (e.Kind == Process ? QStringLiteral("п") : QString());
        if (e.UpperName != defaultName)
            line += QLatin1Char('"') + e.UpperName + QLatin1Char('"');
        if (e.Selected)
            line += QLatin1Char('*');
        if (e.Decomposed)
            line += QLatin1Char('+');
        // A made table is printed even when it has no fields: a name the file has no table for
        // gives {Ghost:}.
        if (e.TableMade) {
            QStringList fields;
            for (int f = 0; f < e.FieldCount; ++f) {
                // The field comes first and its keys follow in slot order, as in
                // Dept>Depts.ID>Units.Code.
                QStringList keys{e.FieldNames[f]};
                for (int k = 0; k < e.ForeignKeyCounts[f]; ++k)
                    keys << e.ForeignKeys[f][k];
                fields << keys.join(QLatin1Char('>'));
            }
            line += QLatin1Char('{') + e.TableName + QLatin1Char(':') + fields.join(QLatin1Char(',')) + QLatin1Char('}');
        }
    }
    for (int i = 0; i < MaxArches; ++i) {
        const Arch &a = l.ArchSlots[i];
        if (a.Used)
            line += QStringLiteral(" | %1:%2>%3 %4,%5,%6,%7")
                        .arg(i)
                        .arg(SlotText(l, a.First), SlotText(l, a.Second))
                        .arg(a.FirstShiftX)
                        .arg(a.FirstShiftY)
                        .arg(a.SecondShiftX)
                        .arg(a.SecondShiftY);
    }
    // The level is written before its children, so the output goes from a parent down into each
    // process in slot order.
    out << line;
    for (const ElementSlot &s : l.ElementSlots)
        if (s.Used && s.Element->Decomposed) {
            // A failed check leaves only this call, and the child level is then absent from the
            // output.
            QVERIFY(s.Element->Child->Parent == &l);
            summarize(*s.Element->Child, out);
        }
}

} // namespace

// Each test but one that reads a fixed table list pairs a _data function with the test it feeds;
// expected errors and notes are matched by their telling parts, expected models as whole texts.
class TestLoad : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row, so no row sees what another wrote. The count also
    // numbers the extra files that some tests make beside m_file.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_file = NewModelFile(m_dir.filePath(QStringLiteral("model-%1.db").arg(++m_count)));
    }

    void readsByOrdinal_data()
    {
        // The rows are SQL statements run in the order given, which may be other than the order of
        // the slots expected.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("levels");
        QTest::addColumn<int>("tables");
        QTest::newRow("three empty tables") << QStringList{} << QStringList{"'':"} << 0;
        // The rows come as processes, object, switch, and the slots as switch, object, processes:
        // the order depends on the kind and not on the rows. The last slot filled on a level is
        // the selected one.
        QTest::newRow("switches, objects, then processes")
            << QStringList{obj("1п"), obj("2п"), obj("1"), obj("1s")} << QStringList{"'': 0S1s 1O1 2P1 3P2*"} << 0;
        // Object 2 has no object 1 before it, and 1.1 has no process 1 to hold it.
        QTest::newRow("rows, but none readable") << QStringList{obj("2"), obj("1.1")} << QStringList{"'':"} << 0;
        QTest::newRow("a child level") << QStringList{obj("1п"), obj("1.1")}
                                       << QStringList{"'': 0P1*+", "'1': 0O1.1*"} << 0;
        // Each kind on a level is read from ordinal 1 up to the first number missing. Without 1.1,
        // the object 1.2 is not reached and process 1 is not decomposed; without 2, object 3 is
        // left out.
        QTest::newRow("a gap ends the kind") << QStringList{obj("1п"), obj("1.2"), obj("3"), obj("1")}
                                             << QStringList{"'': 0O1 1P1*"} << 0;
        QTest::newRow("a child of switches only") << QStringList{obj("1п"), obj("1.1s"), obj("1.2s")}
                                                  << QStringList{"'': 0P1*+", "'1': 0S1.1s 1S1.2s*"} << 0;
        QTest::newRow("the first of equal IDs")
            << QStringList{obj("1", {}, "first"), obj("1", {}, "second")} << QStringList{"'': 0O1\"first\"*"} << 0;
        QTest::newRow("an arch with its shifts") << QStringList{obj("1"), obj("1п"), arch("1", "1п", "10, 20, 0, 0")}
                                                 << QStringList{"'': 0O1 1P1* | 0:0>1 10,20,0,0"} << 0;
        QTest::newRow("an arch from a switch alternative")
            << QStringList{obj("1s"), obj("1"), arch("1s", "1", "10, 20, -10, 0")}
            << QStringList{"'': 0S1s 1O1* | 0:0>1 10,20,-10,0"} << 0;
        // Objects 1 and 2 share their numbers with the processes, so the suffix decides the end.
        // The arch of object 1 takes slot 0 though its row comes second: arches follow the slots
        // of the elements.
        QTest::newRow("ends told apart by kind")
            << QStringList{obj("1"), obj("2"), obj("1п"), obj("2п"), arch("2", "2п"), arch("1", "1п")}
            << QStringList{"'': 0O1 1O2 2P1 3P2* | 0:0>2 1,2,3,4 | 1:1>3 1,2,3,4"} << 0;
        // The arch from 1 to 1п gives the root nothing, because there is no object 1. The child's
        // arch runs from slot 1 to slot 0, as the switch stands before the object.
        QTest::newRow("arches of a child level")
            << QStringList{obj("1п"), obj("1.1"), obj("1.1s"), arch("1.1", "1.1s"), arch("1", "1п")}
            << QStringList{"'': 0P1*+", "'1': 0S1.1s 1O1.1* | 0:1>0 1,2,3,4"} << 0;
        QTest::newRow("an end that names nothing is skipped")
            << QStringList{obj("1"), obj("1п"), arch("1", "7п"), arch("1.1", "1"), arch("1", "1п")}
            << QStringList{"'': 0O1 1P1* | 0:0>1 1,2,3,4"} << 0;
        // Every arch joins one object with a process or a switch; one between
        // two objects, asked for from both ends, was made twice, and each
        // save doubled it. It is left unread, as the editor draws none.
        QTest::newRow("an arch of two objects") << QStringList{obj("1"), obj("2"), arch("1", "2")}
                                                << QStringList{"'': 0O1 1O2*"} << 0;
        // Staff.Dept takes both of its keys in row order, and the key of Other.Dept goes to no
        // field.
        QTest::newRow("a designed table with its keys")
            << QStringList{obj("1", "Staff"), "create table Staff([ID] int, [Dept] int)",
                           relation("Staff.Dept", "Depts.ID"), relation("Staff.Dept", "Units.Code"),
                           relation("Other.Dept", "X.ID")}
            << QStringList{"'': 0O1*{Staff:ID,Dept>Depts.ID>Units.Code}"} << 1;
        // An object that names an absent table still counts as designed, hence 2 tables, one with
        // no fields.
        QTest::newRow("a table the file lacks") << QStringList{obj("1", "Ghost"), obj("2", "Staff"),
                                                               "create table Staff(ID int)"}
                                                << QStringList{"'': 0O1{Ghost:} 1O2*{Staff:ID}"} << 2;
        // SQLite holds no blob equal to a text, whatever its bytes. The blob ID is therefore no
        // object 1, which leaves object 2 and its table unread as well.
        QTest::newRow("a key that is no text matches nothing")
            << QStringList{"insert into Objects values (X'31', 'blob', '', '', 1, 2, 3, 4, 0)", obj("1п"),
                           obj("2", "T"), "create table T(ID int)", "insert into Relations values (X'542E4944', 'X.ID')"}
            << QStringList{"'': 0P1*"} << 0;
        // The column list must not depend on what the user's tables are called.
        QTest::newRow("a table named as the engine's column function")
            << QStringList{obj("1", "pragma_table_info"), "create table pragma_table_info([ID] int, [Dept] int)"}
            << QStringList{"'': 0O1*{pragma_table_info:ID,Dept}"} << 1;
        QTest::newRow("a table name with a quote")
            << QStringList{obj("1", "a\"b"), "create table [a\"b]([ID] int)"} << QStringList{"'': 0O1*{a\"b:ID}"} << 1;
        // The counts 0, 7 and -100 are all accepted. The empty names differ from the default and
        // so are printed as a pair of quotes.
        QTest::newRow("small switch counts are drawn as they are")
            << QStringList{"insert into Objects values ('1s', '', '', '', 0, 0, 0, 0, 0)",
                           "insert into Objects values ('2s', '', '', '', 0, 0, 0, 0, 7)",
                           "insert into Objects values ('3s', '', '', '', 0, 0, 0, 0, -100)"}
            << QStringList{"'': 0S1s\"\" 1S2s\"\" 2S3s\"\"*"} << 0;
        QTest::newRow("NULL texts read as empty")
            << QStringList{"insert into Objects values ('1', NULL, NULL, NULL, 1, 2, 3, 4, 0)"}
            << QStringList{"'': 0O1\"\"*"} << 0;
    }

    void readsByOrdinal()
    {
        // The three fetched columns are the statements, the expected text of each level and the
        // number of designed tables.
        QFETCH(QStringList, rows);
        QFETCH(QStringList, levels);
        QFETCH(int, tables);
        ExecOn(m_file, rows);
        OpenedModel opened = OpenModel(m_file);
        QStringList out;
        summarize(*opened.model.RootLevel, out);
        QCOMPARE(out, levels);
        QCOMPARE(opened.model.TableCount, tables);
        // The tables must fill the first slots without a gap.
        for (int i = 0; i < tables; ++i)
            QVERIFY(opened.model.TableSlots[i]->Element->TableMade);
        // An empty model and an empty file are told apart: rows of which none is readable give an
        // empty model from a file that is not empty.
        QCOMPARE(opened.model.empty(), levels == QStringList{"'':"});
        QCOMPARE(opened.fileEmpty, rows.isEmpty());
        // The load hands its connection back open.
        QVERIFY(opened.connection->Connected());
        // The one-pass reader answers as the keyed queries do.
        QCOMPARE(LoadedText(m_file), KeyedLoadedText(m_file));
    }

    void refusesWhatItCannotRead_data()
    {
        QTest::addColumn<QStringList>("rows");
        // A part of the error text is enough; the test itself checks how the message begins.
        QTest::addColumn<QString>("message");
        // The placeholder is the X column, filled with raw SQL.
        const QString row = QStringLiteral("insert into Objects values ('1п', '', '', '', %1, 0, 0, 0, 0)");
        QTest::newRow("text in X") << QStringList{row.arg("'abc'")} << "row Objects \"1п\" holds \"abc\" in its column X";
        QTest::newRow("real in X") << QStringList{row.arg("2.5")} << "holds \"2.5\" in its column X";
        QTest::newRow("NULL in X") << QStringList{row.arg("NULL")} << "holds NULL in its column X";
        // This is 2 to the power 32, whose low 32 bits are zero, so a reader that cut the number
        // down would take it for 0.
        QTest::newRow("beyond 32 bits") << QStringList{row.arg("4294967296")} << "not a 32-bit integer";
        QTest::newRow("text in a shift") << QStringList{obj("1"), obj("1п"), arch("1", "1п", "1, 'a', 3, 4")}
                                         << "row Arches \"1\" to \"1п\" holds \"a\" in its column FirstShiftY";
        // Texts the editor never writes, refused before they are taken.
        QTest::newRow("a name of 3 MB")
            << QStringList{"insert into Objects values ('1п', hex(zeroblob(1572864)), '', '', 0, 0, 0, 0, 0)"}
            << "the row Objects \"1п\" holds a text of 3145728 characters in its column UpperName, which holds "
               "at most 255.";
        // One character past the 50 that an ID may have.
        QTest::newRow("an arch end of 51") << QStringList{obj("1"), arch("1", QStringLiteral("1").repeated(51))}
                                           << "holds a text of 51 characters in its column SecondObj_ID";
        // The text is 256 characters of two bytes each, while the message quotes just the first 40
        // of them.
        QTest::newRow("a key of 256")
            << QStringList{"insert into Relations values ('T.F', '" + QStringLiteral("к").repeated(256) + "')"}
            << "the row Relations \"T.F\" to \"" + QStringLiteral("к").repeated(40)
                   + "\" holds a text of 256 characters in its column SecondField";
        QTest::newRow("a switch of 101")
            << QStringList{"insert into Objects values ('1s', '', '', '', 0, 0, 0, 0, 101)"}
            << "the switch \"1s\" has SwitchNum 101; a switch is drawn with at most 100 alternatives";
        // The limit holds for negative counts too, though -100 loads. The least 32-bit integer has
        // no positive counterpart in 32 bits, so its size cannot be had by negating an int.
        QTest::newRow("a switch of the least integer")
            << QStringList{"insert into Objects values ('1s', '', '', '', 0, 0, 0, 0, -2147483648)"}
            << "has SwitchNum -2147483648";
        // Rows that need not end: counting or reading them would never stop.
        const QString endless = QStringLiteral("with recursive c(n) as (select 1 union all select n + 1 from c) ");
        // The kind of the table must be checked before a row is counted or read, since this view
        // has no last row.
        QTest::newRow("Objects a view of endless rows")
            << QStringList{"drop table Objects", "create view Objects as " + endless
                               + "select n || 'п', '', '', '', 0, 0, 0, 0, 0 from c"}
            << "Objects is a view, and a model is read from tables only";
        // One row would be quick to read, so it is the view that is refused and not the number of
        // its rows.
        QTest::newRow("Arches a view")
            << QStringList{"drop table Arches", "create view Arches as select 1, 1, 1, 1, 1, 1"}
            << "Arches is a view";
        // The recursion stops at 1000001, one row over the limit, and a single statement inserts
        // them all.
        QTest::newRow("more rows than a load takes")
            << QStringList{"insert into Relations with recursive c(n) as (select 1 union all select n + 1 from c "
                           "where n < 1000001) select 'T.F', 'X.ID' from c"}
            << "the table Relations holds 1000001 rows, and a model is loaded with at most 1000000 rows";
        QTest::newRow("257 elements on a level") << many(257, [](int i) { return obj(QString::number(i)); })
                                                 << "the root level holds more than 256 elements";
        // The same arch 257 times over: repeated rows count towards the limit one by one. Process
        // 1 must exist for its level to be read at all.
        QTest::newRow("257 arches on a level")
            << QStringList{obj("1.1"), obj("1.1п"), obj("1п")} + many(257, [](int) { return arch("1.1", "1.1п"); })
            << "the level of process 1 holds more than 256 arches";
        QTest::newRow("a table of 33 columns")
            << QStringList{obj("1", "Wide"), "create table Wide(" + many(33, [](int i) {
                               return QStringLiteral("c%1 int").arg(i);
                           }).join(',') + ")"}
            << "the table \"Wide\" has 33 columns";
        // Five rows name the same field with the keys 1 to 5.
        QTest::newRow("5 keys of a field") << QStringList{obj("1", "T"), "create table T(ID int)"}
                                                  + many(5, [](int i) { return relation("T.ID", QString::number(i)); })
                                           << "the field \"T.ID\" has 5 foreign keys";
        // The root gets 200 objects and process 1 another 57, 257 in all, because a single level
        // would break its own limit of 256 first. They share the one table T, so it is objects
        // that are counted and not tables.
        QTest::newRow("257 designed tables")
            << QStringList{"create table T(ID int)", obj("1п")} + many(200, [](int i) { return obj(QString::number(i), "T"); })
                   + many(57, [](int i) { return obj(QStringLiteral("1.%1").arg(i), "T"); })
            << "more than 256 objects with a designed table";
    }

    void refusesWhatItCannotRead()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, message);
        ExecOn(m_file, rows);
        // ErrorOf catches what OpenModel throws and gives its text.
        const QString error = ErrorOf([&] { OpenModel(m_file); });
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY2(error.startsWith(QLatin1String("The model was not loaded")), qPrintable(error));
    }

    void refusesFilesThatHoldNoModel_data()
    {
        QTest::addColumn<QByteArray>("content"); // the file's bytes; "-" for no file
        QTest::addColumn<QStringList>("statements");
        // The content "new" stands for a fresh model file, which the statements then alter.
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << QByteArray("-") << QStringList{} << "Could not find file";
        QTest::newRow("not a database") << QByteArray("Objects;Arches\n1п;1\n") << QStringList{}
                                        << "Unrecognized database format";
        // SQLite takes a file of no bytes for an empty database, so the open succeeds and the
        // missing table is what fails.
        QTest::newRow("empty file") << QByteArray() << QStringList{} << "no such table: Objects";
        QTest::newRow("no Arches") << QByteArray("new") << QStringList{"drop table Arches"} << "no such table: Arches";
        QTest::newRow("no Relations") << QByteArray("new") << QStringList{"drop table Relations"}
                                      << "no such table: Relations";
        QTest::newRow("too few columns") << QByteArray("new")
                                         << QStringList{"drop table Objects", "create table Objects(ID, X, Y)"}
                                         << "the table Objects has 3 columns, 9 are needed";
    }

    void refusesFilesThatHoldNoModel()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, statements);
        QFETCH(QString, message);
        // The prefix keeps this file apart from the model file that init() has made already.
        const QString path = m_dir.filePath(QStringLiteral("odd-%1.db").arg(m_count));
        if (content == "new")
            NewModelFile(path);
        else if (content != "-") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // The missing file and the raw bytes must reach OpenModel untouched, so ExecOn runs only
        // where there are statements.
        if (!statements.isEmpty())
            ExecOn(path, statements);
        const QString error = ErrorOf([&] { OpenModel(path); });
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    // A table that breaks off part-way is no shorter table: the load is
    // refused, never taken as a smaller model that a save would write back.
    void refusesATableThatBreaksOffPartWay_data()
    {
        // The one table to damage; the other two stay whole, so the error must name the right one.
        QTest::addColumn<QString>("table");
        QTest::newRow("Objects") << "Objects";
        QTest::newRow("Arches") << "Arches";
        QTest::newRow("Relations") << "Relations";
    }

    void refusesATableThatBreaksOffPartWay()
    {
        QFETCH(QString, table);
        // Texts as long as their columns hold, so that each table spans pages.
        const QString name = QStringLiteral("x").repeated(200);
        // With up to three digits added an end has at most 48 characters, within the 50 allowed,
        // so the length check cannot refuse the file first.
        const QString end = QStringLiteral("x").repeated(45);
        // The 60 names alone come to 12000 characters, the 240 arch ends to some 11000 and the
        // keys to 24000.
        ExecOn(m_file, many(60, [&](int i) { return obj(QStringLiteral("%1п").arg(i), {}, name); })
                + many(240, [&](int i) { return arch(end + QString::number(i), "1п"); })
                + many(60, [&](int i) { return relation(name + QString::number(i), name); }) + QStringList{obj("1")});
        DamageLastPageOf(m_file, table);
        const QString error = ErrorOf([&] { OpenModel(m_file, OpenMode::ReadOnly); });
        QVERIFY2(error.startsWith(QStringLiteral("The model was not loaded: the table %1 could not be read whole").arg(table)),
                 qPrintable(error));
        // The engine's own words for a corrupt file must survive at the end of the message.
        QVERIFY2(error.endsWith(QLatin1String("database disk image is malformed")), qPrintable(error));
    }

    // Another program replaces the model in one transaction while the load
    // reads: the load sees the model before or after, never names of one
    // and arches of the other.
    void readsOneCommittedModel_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::addColumn<bool>("writerCommits");
        // With a rollback journal the writer waits for the reader; with a
        // write-ahead log it commits, and the reader keeps its snapshot.
        QTest::newRow("rollback journal") << "delete" << false;
        QTest::newRow("write-ahead log") << "wal" << true;
    }

    void readsOneCommittedModel()
    {
        QFETCH(QString, journal);
        QFETCH(bool, writerCommits);
        // Write-ahead logging is recorded in the file itself, so connections opened later use it
        // too.
        ExecOn(m_file, {"pragma journal_mode = " + journal});
        // The two models differ in their names, their number of objects and their arch, so a
        // mixture of them would equal neither.
        const QStringList before{obj("1", {}, "before"), obj("1п", {}, "before"), arch("1", "1п", "1, 1, 1, 1")};
        const QStringList after{obj("1", {}, "after"), obj("2", {}, "after"), obj("1п", {}, "after"),
                                arch("2", "1п", "2, 2, 2, 2")};
        ExecOn(m_file, before);
        const QString expected = LoadedText(m_file);

        QString writerError;
        // The callback is given a table's name during the load; acting on Objects alone makes the
        // write happen once, while the load is still under way.
        const OpenedModel opened = OpenModel(m_file, OpenMode::ReadWrite, [&](const QString &table) {
            if (table != QLatin1String("Objects"))
                return;
            writerError = ErrorOf([&] {
                platform::Connection writer;
                writer.setConnectionString(platform::Connection::connectionStringFor(m_file));
                // The reader waits in this same thread for the callback to return, so a writer
                // that waited for its lock could not be helped by it.
                writer.setBusyTimeout(0);
                writer.Open();
                platform::Query q(writer);
                platform::Transaction write(writer);
                // Deletes and inserts form one transaction, so other connections see the old rows
                // or the new ones.
                for (const QString &statement : QStringList{"delete from Objects", "delete from Arches"} + after) {
                    q.SQL = QStringList{statement};
                    q.ExecSQL();
                }
                write.commit();
            });
        });
        // The load must show the old model under both journals, whether or not the writer got
        // through.
        QCOMPARE(DescribeModel(*opened.model.RootLevel), expected);
        if (writerCommits) {
            // ErrorOf gives this text when nothing was thrown.
            QCOMPARE(writerError, QStringLiteral("<no error>"));
            // A load started after the commit sees the new model.
            QVERIFY(LoadedText(m_file).contains(QLatin1String("after")));
        } else {
            QVERIFY2(writerError.contains(QLatin1String("locked")), qPrintable(writerError));
            // The refused writer must have left no change behind.
            QCOMPARE(LoadedText(m_file), expected);
        }
    }

    // Rows a load does not take into the model would be gone after the next
    // save: it says how many and names the first few.
    void tellsOfRowsItLeavesUnread_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("count");
        // A part of the note: the rows in brackets, each named by its table and its ID or its two
        // ends.
        QTest::addColumn<QString>("named");
        // Process 3 lies behind the missing 2, and 1.2 behind the missing 1.1.
        QTest::newRow("a gap in the ordinals") << QStringList{obj("1п"), obj("3п"), obj("1.2")} << 2
                                               << "(Objects \"3п\", Objects \"1.2\")";
        QTest::newRow("a repeated ID") << QStringList{obj("1"), obj("1", {}, "again")} << 1 << "(Objects \"1\")";
        // NULL is written without quotes, which tells it from a text, and the number 7 reads as
        // "7" but is no object while 1 to 6 are absent.
        QTest::newRow("IDs of no known form")
            << QStringList{obj("first"), "insert into Objects values (NULL, '', '', '', 0, 0, 0, 0, 0)",
                           "insert into Objects values (7, '', '', '', 0, 0, 0, 0, 0)"}
            << 3 << "(Objects \"first\", Objects NULL, Objects \"7\")";
        QTest::newRow("an arch end that names nothing")
            << QStringList{obj("1"), obj("1п"), arch("1", "7п"), arch("1", "1п")} << 1 << "(Arches \"1\" to \"7п\")";
        // An arch is read when it joins an object with a process or a switch. Of the five, two
        // objects, two processes, a switch with itself and a process with a switch are left, and
        // the last is read.
        QTest::newRow("arches no editor draws")
            << QStringList{obj("1"), obj("2"), obj("1п"), obj("2п"), obj("1s"), arch("1", "2"),
                   arch("1п", "2п"), arch("1s", "1s"), arch("1п", "1s"), arch("1", "1п")}
            << 4 << "(Arches \"1\" to \"2\", Arches \"1п\" to \"2п\", Arches \"1s\" to \"1s\", Arches \"1п\" to \"1s\")";
        // Staff has no column Gone, so both of its keys are left unread, while the key of Staff.ID
        // is taken.
        QTest::newRow("keys of no designed field")
            << QStringList{obj("1", "Staff"), "create table Staff(ID int)", relation("Staff.Gone", "X.ID"),
                           relation("Staff.Gone", "Y.ID"), relation("Staff.ID", "Z.ID")}
            << 2 << "(Relations \"Staff.Gone\" to \"X.ID\", Relations \"Staff.Gone\" to \"Y.ID\")";
        // The count is the full 7, but the list stops at five and ends in an ellipsis.
        QTest::newRow("the first five named")
            << many(7, [](int i) { return obj(QStringLiteral("x%1").arg(i)); }) << 7
            << "(Objects \"x1\", Objects \"x2\", Objects \"x3\", Objects \"x4\", Objects \"x5\", …)";
        // The statements insert a relation first, yet the note goes by Objects, Arches, Relations.
        // Object 1 is read, so 3 rows are left.
        QTest::newRow("tables in order, rows in table order")
            << QStringList{relation("R.F", "X.ID"), arch("9", "9п"), obj("3"), obj("1")} << 3
            << "(Objects \"3\", Arches \"9\" to \"9п\", Relations \"R.F\" to \"X.ID\")";
    }

    void tellsOfRowsItLeavesUnread()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, count);
        QFETCH(QString, named);
        ExecOn(m_file, rows);
        const OpenedModel opened = OpenModel(m_file);
        QCOMPARE(opened.unread.count, count);
        const QString note = opened.unread.note();
        // The sentence has a singular and a plural form, and the row counting 1 checks the first.
        QVERIFY2(note.startsWith(count == 1 ? QStringLiteral("1 row of the model file was not read ")
                                            : QStringLiteral("%1 rows of the model file were not read ").arg(count)),
                 qPrintable(note));
        QVERIFY2(note.contains(named), qPrintable(note));
        QVERIFY2(note.endsWith(QLatin1String("A save writes the model as shown and will not keep them.")),
                 qPrintable(note));
    }

    // Save, load and save again: the same rows; the loaded model is the
    // saved one regrouped by kind and renumbered, and the keyed reads agree.
    void roundTrip_data()
    {
        // A model is written as text, P(...) being a process with its child level. In the last row
        // 25 nested processes give 25 ordinals and 24 dots, 49 characters, and the suffix makes
        // 50.
        QTest::addColumn<QString>("model");
        // Arches name slots from 0, and the underscore takes up a slot: 5>2 joins the object
        // Clients with the switch S3, and 1>4 the object O with the empty process.
        QTest::newRow("every kind on three levels")
            << "P(O S2 P(S-4 O[Orders:ID:Client>Clients.ID] O | 1>0 2>0) | 0>1) O S3 _ P() O[Clients:ID] | 1>0 5>2 1>4";
        QTest::newRow("many levels") << "P(P(P(O P(O)))) P(O) P(S2) O | 3>0 3>1 3>2";
        // The deepest process is stored as 1.1. ... .1п, 50 characters: the
        // longest ID a save writes must load.
        QTest::newRow("IDs of 50 characters") << QStringLiteral("P(").repeated(24) + "P S2" + QStringLiteral(")").repeated(24);
    }

    void roundTrip()
    {
        QFETCH(QString, model);
        auto root = ModelFromText(model);
        SaveModel(m_file, *root);
        // The test makes the designed tables itself. Without them the fields would be unknown, and
        // the saved keys would be reported as unread.
        const QStringList designed{"create table Orders(ID int, Client int)", "create table Clients(ID int)"};
        ExecOn(m_file, designed);
        const QString tables[] = {"Objects", "Arches", "Relations"};
        QStringList first;
        for (const QString &t : tables)
            first << RowsOf(m_file, t);

        OpenedModel opened = OpenModel(m_file);
        // What the editor writes, it reads whole.
        QCOMPARE(opened.unread.note(), QString());
        const QString second = m_dir.filePath(QStringLiteral("again-%1.db").arg(m_count));
        NewModelFile(second);
        // The second file needs no designed tables for the save, but it is loaded again below.
        ExecOn(second, designed);
        SaveModel(second, *opened.model.RootLevel);
        QStringList again;
        for (const QString &t : tables)
            again << RowsOf(second, t);
        // Loading regroups the elements by kind, which may change the order of the rows but not
        // the rows as a set, so both lists are sorted before they are compared.
        std::sort(first.begin(), first.end());
        std::sort(again.begin(), again.end());
        QCOMPARE(again, first);
        QCOMPARE(LoadedText(m_file), KeyedLoadedText(m_file));
        // A loaded model is grouped by kind already: its next round keeps the order too.
        const QString third = m_dir.filePath(QStringLiteral("third-%1.db").arg(m_count));
        NewModelFile(third);
        // The opened model is a temporary that lives until the statement ends, so its root stays
        // valid throughout the save.
        SaveModel(third, *OpenModel(second).model.RootLevel);
        // Compared unsorted and table by table, unlike the first round.
        for (const QString &t : tables)
            QCOMPARE(RowsOf(third, t), RowsOf(second, t));
    }

private:
    // Shared by all tests and removed with its files when the test object goes.
    QTemporaryDir m_dir;
    QString m_file;
    // Raised before each data row, which keeps the file names in the shared directory distinct.
    int m_count = 0;
};

QTEST_MAIN(TestLoad)
#include "tst_load.moc"
