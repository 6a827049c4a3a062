/*
 * Checks what SaveModel writes into a model file and what it refuses. A model built from a short
 * text is saved, then the rows are read back as texts joined by bars and compared with the
 * expected IDs, arches and keys, or the file is loaded again. Tests of refused or failing saves
 * first store a former model and note its rows, which must be the same afterwards, since a save
 * takes effect as a whole or not at all.
 */
#include "modeltext.h"
#include "storagefixture.h"

#include "core/shownpath.h"
#include "database/database.h"
#include "storage/identifiers.h"
#include "storage/modelfile.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Takes one value out of each row, index counting from 0. A value with a bar in it would shift the
// ones after it.
QStringList column(const QStringList &rows, int index)
{
    QStringList values;
    for (const QString &row : rows)
        values << row.section(QLatin1Char('|'), index, index);
    return values;
}

// Joins the first two values, the ends of an arch or the two fields of a relation: 1|1п|1|0|-1|0
// becomes 1>1п.
QStringList pairs(const QStringList &rows)
{
    QStringList values;
    for (const QString &row : rows)
        values << row.section(QLatin1Char('|'), 0, 0) + QLatin1Char('>') + row.section(QLatin1Char('|'), 1, 1);
    return values;
}

} // namespace

class TestSave : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before each data row, so the count goes up per row and no row sees a file
    // that another one wrote.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_file = NewModelFile(m_dir.filePath(QStringLiteral("model-%1.db").arg(++m_count)));
    }

    void rowsInOrder_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("objects");
        QTest::addColumn<QStringList>("arches");
        QTest::addColumn<QStringList>("relations");
        QTest::newRow("empty model") << "" << QStringList{} << QStringList{} << QStringList{};
        // Processes end in п, switches in s, and objects have the bare number. Each kind counts
        // from 1 on its own within a level.
        QTest::newRow("kinds numbered apart") << "P O S3 P" << QStringList{"1п", "1", "1s", "2п"} << QStringList{}
                                              << QStringList{};
        // The number is not the slot: the last object stands in slot 5 and is stored as 2.
        QTest::newRow("free slots do not count") << "P O _ P S-2 O" << QStringList{"1п", "1", "2п", "1s", "2"}
                                                 << QStringList{} << QStringList{};
        // Inside a process the IDs start with its number and a dot. The rows of its children come
        // before its own, so 1п follows 1.1 and 1.1п.
        QTest::newRow("a subtree before its process") << "P(O P) O | 1>0" << QStringList{"1.1", "1.1п", "1п", "1"}
                                                      << QStringList{"1>1п"} << QStringList{};
        QTest::newRow("an empty child level writes nothing") << "P()" << QStringList{"1п"} << QStringList{}
                                                             << QStringList{};
        QTest::newRow("a switch inside process 2") << "P P(S2)" << QStringList{"1п", "2.1s", "2п"} << QStringList{}
                                                   << QStringList{};
        // Slot 2 holds the second process, so the process inside it is 2.1п and the switch inside
        // that 2.1.1s. The object after the four free slots is still 2.1, and 2п comes once its
        // whole subtree is written.
        QTest::newRow("three levels")
            << "P O P(P(S3) _ _ _ _ O) S2 O"
            << QStringList{"1п", "1", "2.1.1s", "2.1п", "2.1", "2п", "1s", "2"} << QStringList{} << QStringList{};
        QTest::newRow("an arch at a switch of a child level")
            << "P(O S2 | 0>1)" << QStringList{"1.1", "1.1s", "1п"} << QStringList{"1.1>1.1s"} << QStringList{};
        // Slots 0, 2, 3 and 4 become 1, 1п, 2 and 1s, so 3>2 is stored as 2>1п. The arches keep
        // the order in which the text gives them, not that of their ends.
        QTest::newRow("arches in slot order, ends renumbered")
            << "O _ P O S4 | 3>2 0>2 4>3" << QStringList{"1", "1п", "2", "1s"}
            << QStringList{"2>1п", "1>1п", "1s>2"} << QStringList{};
        // Each key gives a relation row of its own: Dept has two, hence two rows that start with
        // Staff.Dept.
        QTest::newRow("keys before their object's row")
            << "O[Staff:ID:Dept>Depts.ID,Units.Code] O[Depts:ID]" << QStringList{"1", "2"} << QStringList{}
            << QStringList{"Staff.Dept>Depts.ID", "Staff.Dept>Units.Code"};
    }

    void rowsInOrder()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, objects);
        QFETCH(QStringList, arches);
        QFETCH(QStringList, relations);
        auto root = ModelFromText(model);
        SaveModel(m_file, *root);
        QCOMPARE(column(RowsOf(m_file, QStringLiteral("Objects")), 0), objects);
        QCOMPARE(pairs(RowsOf(m_file, QStringLiteral("Arches"))), arches);
        QCOMPARE(pairs(RowsOf(m_file, QStringLiteral("Relations"))), relations);
    }

    void rowsHoldEveryColumn()
    {
        auto root = ModelFromText(QStringLiteral("P O[Staff:ID] S-3 | 1>0"));
        body &object = *root->ElementSlots[1].Element;
        // A table name left over without a made table is not stored.
        body &process = *root->ElementSlots[0].Element;
        process.TableName = QStringLiteral("Stale");
        SaveModel(m_file, *root);
        // The values follow the declared columns: ID, two names, table name, X, Y, width, length,
        // switch number. The process has an empty fourth value although Stale was set, and the
        // switch keeps its sign, -3.
        QCOMPARE(RowsOf(m_file, QStringLiteral("Objects")),
                 (QStringList{"1п|Имя 0-0|action 0||10|10|70|110|0", "1|Имя 0-1||Staff|150|10|71|110|0",
                              "1s||||290|10|100|50|-3"}));
        QCOMPARE(RowsOf(m_file, QStringLiteral("Arches")), QStringList{"1|1п|1|0|-1|0"});
        // After a save SlotIndex holds the element's place in its level, here 1 for the object.
        QCOMPARE(object.SlotIndex, 1);
    }

    // The stored layout is the file format: rows are read back by position
    // and texts are limited by the declared sizes.
    void theTablesAreDeclaredAsStored_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("Objects") << "Objects"
                                 << QStringList{"ID varchar(50)",   "UpperName varchar(255)", "LowerName varchar(255)",
                                                "TableName varchar(255)", "X integer", "Y integer", "Width integer",
                                                "Length integer", "SwitchNum integer"};
        QTest::newRow("Arches") << "Arches"
                                << QStringList{"FirstObj_ID varchar(50)", "SecondObj_ID varchar(50)", "FirstShiftX int",
                                               "FirstShiftY int", "SecondShiftX int", "SecondShiftY int"};
        QTest::newRow("Relations") << "Relations" << QStringList{"FirstField varchar(255)", "SecondField varchar(255)"};
    }

    void theTablesAreDeclaredAsStored()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        // As a new model database has them, and as every save makes them again.
        QCOMPARE(ColumnsOf(m_file, table), columns);
        SaveModel(m_file, *ModelFromText(QStringLiteral("P O")));
        QCOMPARE(ColumnsOf(m_file, table), columns);
    }

    void textsOfTheFullWidthComeBack()
    {
        auto root = ModelFromText(QStringLiteral("P O[Staff:ID:Dept>Depts.ID]"));
        body &process = *root->ElementSlots[0].Element;
        body &object = *root->ElementSlots[1].Element;
        // Seven characters 37 times make 259, cut to 255; the next text, 16 characters 16 times,
        // makes 256 and is cut as well. The limit counts characters, not bytes: the 255 Cyrillic
        // letters of the key below take 510 bytes in UTF-8.
        process.UpperName = QStringLiteral("Иванов ").repeated(37).left(255);
        process.LowerName = QStringLiteral("принимает заказ ").repeated(16).left(255);
        // The key field's text "Staff." + name fills FirstField too.
        const QString field = QStringLiteral("d").repeated(255 - 6);
        object.FieldNames[1] = field;
        object.ForeignKeys[1][0] = QStringLiteral("К").repeated(255);
        SaveModel(m_file, *root);
        // The model's own tables do not list an object's fields, so their places have to come from
        // the designed table: ID is field 0 and the long name field 1.
        ExecOn(m_file, {QStringLiteral("create table Staff(ID int, [%1] int)").arg(field)});

        const OpenedModel opened = OpenModel(m_file);
        const body *loadedProcess = nullptr, *loadedObject = nullptr;
        // The elements are found by kind, so the test does not depend on the slots a load puts
        // them in. The model has one of each kind.
        for (const ElementSlot &slot : opened.model.RootLevel->ElementSlots)
            if (slot.Used)
                (slot.Element->Kind == Process ? loadedProcess : loadedObject) = slot.Element.get();
        QVERIFY(loadedProcess && loadedObject);
        QCOMPARE(loadedProcess->UpperName, process.UpperName);
        QCOMPARE(loadedProcess->LowerName, process.LowerName);
        QCOMPARE(loadedObject->FieldNames[1], field);
        QCOMPARE(loadedObject->ForeignKeyCounts[1], 1);
        QCOMPARE(loadedObject->ForeignKeys[1][0], object.ForeignKeys[1][0]);
    }

    void savingChangesNothingInMemoryButSlotIndex()
    {
        // Processes 1, 2, 3; the 2nd deleted and a new one shown as 3 in its slot.
        auto root = ModelFromText(QStringLiteral("P P P"));
        // The shown IDs have a gap and a duplicate. The save numbers by slot order instead, giving
        // 1п, 2п and 3п, and must not write these back into ID.
        const QStringList shown{"1", "3", "3"};
        for (int i = 0; i < 3; ++i)
            root->ElementSlots[i].Element->ID = shown[i];
        const QString before = DescribeModel(*root);
        SaveModel(m_file, *root);
        QCOMPARE(column(RowsOf(m_file, QStringLiteral("Objects")), 0), (QStringList{"1п", "2п", "3п"}));
        QCOMPARE(DescribeModel(*root), before);
        const QStringList first = RowsOf(m_file, QStringLiteral("Objects"));
        // A second save gives the same rows, so whatever the first one left in memory does not
        // affect the next.
        SaveModel(m_file, *root);
        QCOMPARE(RowsOf(m_file, QStringLiteral("Objects")), first);
    }

    void textsAreStoredAsTheyAre_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("apostrophe") << "O'Neil";
        // Pasted into a statement, the quote and the parenthesis would end the value and the drop
        // would run; passed as a value it is plain text.
        QTest::newRow("statement-like") << "x'); Drop Table Objects; --";
        QTest::newRow("brackets and quotes") << "[Имя] \"кавычки\" `b`";
        // Looks like a named parameter, a place marker of QString::arg and a positional parameter,
        // none of which may be filled in.
        QTest::newRow("placeholder-like") << ":ID %1 ?";
        // The last sign is a surrogate pair in a QString and four bytes in UTF-8.
        QTest::newRow("beyond the basic plane") << "Заказ 📦";
        QTest::newRow("empty") << "";
    }

    void textsAreStoredAsTheyAre()
    {
        QFETCH(QString, name);
        auto root = ModelFromText(QStringLiteral("P"));
        root->ElementSlots[0].Element->UpperName = name;
        SaveModel(m_file, *root);
        QCOMPARE(RowsOf(m_file, QStringLiteral("Objects")).value(0).section(QLatin1Char('|'), 1, 1), name);
        // Texts are UTF-8 texts, never NULL: "п" is the two bytes D0 BF.
        ExecOn(m_file, {QStringLiteral("create table Probe as select hex(ID) h, typeof(UpperName) t, "
                                       "typeof(TableName) u from Objects")});
        // 31 is the digit 1 of the ID 1п. For a value stored as NULL typeof would say null, which
        // matters for the empty name and for the table name, which is not set here.
        QCOMPARE(RowsOf(m_file, QStringLiteral("Probe")), QStringList{"31D0BF|text|text"});
    }

    void refusedSaveKeepsTheFormerModel_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("longText"); // where the over-long text goes
        QTest::addColumn<QString>("message");
        QTest::newRow("name of 256") << "P O" << "name" << "the object \"";
        QTest::newRow("table name of 256") << "P O[x:ID>a.ID]" << "table" << "Objects.TableName";
        QTest::newRow("key of 256") << "P O[Staff:ID>x]" << "key" << "Relations.SecondField";
        // Each level below the root adds two characters: 26 levels make 52.
        QTest::newRow("stored ID of 52") << QStringLiteral("P(").repeated(25) + "O" + QStringLiteral(")").repeated(25)
                                         << "" << "Objects.ID";
    }

    void refusedSaveKeepsTheFormerModel()
    {
        QFETCH(QString, model);
        QFETCH(QString, longText);
        QFETCH(QString, message);
        auto former = ModelFromText(QStringLiteral("O S2 P(O) | 0>1"));
        SaveModel(m_file, *former);
        const QStringList rows = RowsOf(m_file, QStringLiteral("Objects")) + RowsOf(m_file, QStringLiteral("Arches"));

        auto root = ModelFromText(model);
        // Rows without a long text have no element in slot 1 to change.
        if (!longText.isEmpty()) {
            // Slot 1 is the object in each of the three models that get a long text, and 256 is
            // one character more than the declared 255.
            body &last = *root->ElementSlots[1].Element;
            const QString tooLong = QStringLiteral("x").repeated(256);
            if (longText == QLatin1String("name"))
                last.UpperName = tooLong;
            else if (longText == QLatin1String("table"))
                last.TableName = tooLong;
            else if (longText == QLatin1String("key"))
                last.ForeignKeys[0][0] = tooLong;
        }
        const QString error = ErrorOf([&] { SaveModel(m_file, *root); });
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY2(error.startsWith(QLatin1String("The model was not saved")), qPrintable(error));
        QCOMPARE(RowsOf(m_file, QStringLiteral("Objects")) + RowsOf(m_file, QStringLiteral("Arches")), rows);
    }

    // What a load would refuse is never written: the save refuses it, naming
    // the element, and the file keeps its former model; at the limit the
    // model comes back as it was.
    void limitsOfTheLoad_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("message"); // empty: read back equal
        // The limit is on the number without its sign, so 100 and -100 pass while 101 and -101 do
        // not.
        QTest::newRow("100 alternatives") << "S100 O | 1>0" << "";
        QTest::newRow("-100 alternatives") << "S-100 O | 0>1" << "";
        QTest::newRow("101 alternatives") << "O S101" << "переключатель (хранится как 1s) 101 альтернатив";
        QTest::newRow("-101 alternatives") << "O S-101" << "переключатель (хранится как 1s) 101 альтернатив";
        QTest::newRow("5000 alternatives") << "P(S5000)" << "(хранится как 1.1s) 5000 альтернатив";
        // The smallest 32-bit number has no positive counterpart in 32 bits, yet the message has
        // to show 2147483648 without a sign.
        QTest::newRow("-2^31 alternatives") << "S-2147483648" << "2147483648 альтернатив";
        // The arches accepted in these tests join an object with a process or a switch, in either
        // direction. The rows from here on try ends that do not go together.
        QTest::newRow("an arch between two processes") << "P P | 0>1" << "дуга от элемента процесс";
        QTest::newRow("a switch to itself") << "S2 | 0>0" << "дуга от элемента переключатель (хранится как 1s) к "
                                                             "элементу переключатель (хранится как 1s)";
        // The process is the first of its kind although it stands in slot 1, so its objects are
        // 1.1 and 1.2, and the arch runs from 1.2.
        QTest::newRow("an arch between two objects") << "O P(O O | 1>0)" << "(хранится как 1.2) к элементу объект";
        QTest::newRow("an arch between a process and a switch") << "P S2 | 0>1" << "дуга от элемента";
        QTest::newRow("1,000,001 elements") << "1000001" << "в модели больше 1000000 элементов";
    }

    void limitsOfTheLoad()
    {
        QFETCH(QString, model);
        QFETCH(QString, message);
        SaveModel(m_file, *ModelFromText(QStringLiteral("O S2 P(O) | 0>1")));
        const QStringList rows = ModelRowsOf(m_file);
        bool big = false;
        // A text that is a number as a whole stands for a model of that many elements, which would
        // be too long to spell out. For other texts, the empty one too, toLongLong sets big to
        // false.
        const qint64 size = model.toLongLong(&big);
        auto root = big ? ModelOfSize(size) : ModelFromText(model);
        const QString error = ErrorOf([&] { SaveModel(m_file, *root); });
        if (message.isEmpty()) {
            QCOMPARE(error, QStringLiteral("<no error>"));
            OpenedModel opened = OpenModel(m_file);
            // A load can leave things out and still give a model, so the count of unread ones has
            // to be 0 before the comparison means anything.
            QCOMPARE(opened.unread.count, 0);
            const QString again = NewModelFile(m_dir.filePath(QStringLiteral("again-%1.db").arg(m_count)));
            SaveModel(again, *opened.model.RootLevel);
            // Compares the file with a second save of the loaded model, so a stored value lost in
            // loading would show as a different row.
            QCOMPARE(ModelRowsOf(again), ModelRowsOf(m_file));
            return;
        }
        // Just the printed text is cut to 500 characters; the check looks at the whole message.
        QVERIFY2(error.startsWith(QStringLiteral("Модель не сохранена: ")) && error.contains(message),
            qPrintable(error.left(500)));
        QCOMPARE(ModelRowsOf(m_file), rows);
    }

    void aRefusedStatementRollsBackTheWholeSave()
    {
        auto former = ModelFromText(QStringLiteral("O P | 0>1"));
        SaveModel(m_file, *former);
        const QStringList rows = RowsOf(m_file, QStringLiteral("Objects"));
        // "Drop Table Arches" is refused after Objects was dropped and made again.
        ExecOn(m_file, {QStringLiteral("alter table Arches rename to Kept"),
                        QStringLiteral("create view Arches as select * from Kept")});
        auto root = ModelFromText(QStringLiteral("P P P"));
        const QString error = ErrorOf([&] { SaveModel(m_file, *root); });
        // SQLite refuses to drop a view as a table and says so, which shows that this statement
        // was the one that failed.
        QVERIFY2(error.contains(QLatin1String("view"), Qt::CaseInsensitive), qPrintable(error));
        // Objects had been dropped and made again by then, so equal rows show that the rollback
        // reaches back before that.
        QCOMPARE(RowsOf(m_file, QStringLiteral("Objects")), rows);
    }

    // A disk that fills part way: the file keeps its model, and the message
    // names it and what to do.
    void aFullDiskNamesTheFile()
    {
        SaveModel(m_file, *ModelFromText(QStringLiteral("P O | 1>0")));
        const QStringList rows = ModelRowsOf(m_file);
        OpenedModel opened = OpenModel(m_file);
        // The page limit set here holds for this connection alone, so the save below has to go
        // through the same one.
        platform::Query query(*opened.connection);
        // No page more than the file has.
        query.SQL = QStringList{QStringLiteral("pragma max_page_count = 1")};
        // SQLite does not set the limit below the present size, so 1 stands for the file as it is.
        query.Open();
        // Six processes with 60 objects each, 366 rows in place of the former two, which need more
        // pages than the file has.
        QString many;
        for (int level = 0; level < 6; ++level)
            many += QStringLiteral("P(") + QStringLiteral("O ").repeated(60) + QStringLiteral(") ");
        auto root = ModelFromText(many);
        const QString error = ErrorOf([&] { SaveThrough(opened, *root, opened.revision.Number); });
        QVERIFY2(error.startsWith(QStringLiteral("Cannot write %1: the disk that holds it is full. Free space on that "
                                                 "disk")
                                      .arg(platform::ShownPath(m_file))),
            qPrintable(error));
        QCOMPARE(ModelRowsOf(m_file), rows);
    }

private:
    QTemporaryDir m_dir;
    QString m_file;
    // Not set back between tests, so the file names stay unique in the shared folder.
    int m_count = 0;
};

QTEST_MAIN(TestSave)
#include "tst_save.moc"
