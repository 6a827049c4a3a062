/*
 * Drives the table designer window through its buttons, lists and grid against SQLite files in a
 * temporary directory, then compares three places: the window (Form5), the model behind the main
 * window (Form1) and the file itself. Qt Test runs init before every test function and data row,
 * so each starts from a new model file holding one extra table, Depts. A typical test loads that
 * file, makes an object, opens the designer from the object's menu, adds fields and presses Create
 * Table. The private helpers wrap those steps, and the fixture collects the messages the program
 * shows, so refusals can be counted and read. Tests may point m_file at another file before
 * loading again, because the file dialog's replacement reads it at the moment it is called.
 */
#include "../edit/editfixture.h"
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "app/forms.h"
#include "dbdesign/Unit5.h"
#include "storage/schema.h"
#include "widgets/seams.h"
#include "widgets/stringgrid.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Reads the table names through a connection of its own, so the answer shows what is in the file
// rather than what the editor believes. The list is sorted, which lets callers compare a before
// and an after with plain equality.
QStringList tablesOf(const QString &path)
{
    QStringList tables;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tables"));
        db.setDatabaseName(path);
        // A file that cannot be opened gives an empty list, not a test failure.
        if (db.open())
            tables = db.tables();
    }
    // The inner block has ended, so the handle is gone by now. Qt warns that the connection is
    // still in use when it is removed while a QSqlDatabase for it is alive, and the fixed name
    // "tables" has to be free for the next call.
    QSqlDatabase::removeDatabase(QStringLiteral("tables"));
    tables.sort();
    return tables;
}

// Texts in list order, so a comparison with the result checks the order as well as the content.
QStringList entries(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The drop-down entries alone; text typed into an editable box but not added to it does not show
// up here.
QStringList entries(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The grid's data rows as "name|type|length|key".
QStringList gridRows()
{
    QStringList rows;
    // Row 0 holds the headings. A grid with just the ID row has RowCount() 2 and gives one entry
    // here.
    for (int r = 1; r < Form5->StringGrid1->RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << Form5->StringGrid1->Cells(c, r);
        // An empty key cell leaves a closing bar, as in "Age|int|4|", so a field without a key
        // differs visibly from "Dept|int|4|Foreign".
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

// The table designer through the real windows: opened from an object's
// menu on a loaded model database, with only the blocking seams replaced.
class TestDesigner : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        f.setUp();
        // The temporary directory lives as long as the test object, so files of earlier tests are
        // still in it. The counter keeps this test from opening one of them.
        m_file = m_dir.filePath(QStringLiteral("model-%1.db").arg(++m_count));
        NewModelFile(m_file);
        // Depts is the one table in the file that does not belong to the model, and so the one the
        // designer can offer as a key target.
        ExecOn(m_file, {QStringLiteral("create table Depts(ID int, Name varchar(40))")});
        // The lambda captures this, not the path: a test that changes m_file and presses the load
        // button again gets the new file. It is installed after setUp, and a test that calls setUp
        // a second time has to install it again.
        platform::seams().openFile = [this](QWidget *, const QString &) { return m_file; };
    }

    void cleanup() { f.tearDown(); }

    void controlsOfTheWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        // A width and height of 0 make QRect::isEmpty() true, which tells the test to compare the
        // position alone.
        QTest::addColumn<QRect>("geometry"); // a label's size follows its text
        QTest::addColumn<QString>("text");

        QTest::newRow("StringGrid1") << "StringGrid1" << "platform::StringGrid" << QRect(8, 8, 457, 161) << "";
        QTest::newRow("Label1") << "Label1" << "QLabel" << QRect(480, 24, 0, 0) << "Field Name";
        QTest::newRow("Edit1") << "Edit1" << "QLineEdit" << QRect(544, 16, 137, 21) << "Age";
        QTest::newRow("Label2") << "Label2" << "QLabel" << QRect(488, 56, 0, 0) << "Field type";
        QTest::newRow("ComboBox1") << "ComboBox1" << "QComboBox" << QRect(544, 48, 137, 21) << "int";
        QTest::newRow("Label8") << "Label8" << "QLabel" << QRect(480, 88, 0, 0) << "Field Lengh";
        QTest::newRow("Edit3") << "Edit3" << "QLineEdit" << QRect(544, 80, 137, 21) << "32";
        QTest::newRow("Label3") << "Label3" << "QLabel" << QRect(480, 120, 0, 0) << "Internal key";
        QTest::newRow("Items") << "Items" << "QComboBox" << QRect(544, 112, 137, 21) << "ID";
        QTest::newRow("Label4") << "Label4" << "QLabel" << QRect(480, 152, 0, 0) << "Table Name";
        QTest::newRow("Edit2") << "Edit2" << "QLineEdit" << QRect(544, 144, 137, 21) << "NewTable";
        QTest::newRow("Button2") << "Button2" << "QPushButton" << QRect(488, 176, 97, 25) << "Create Table";
        QTest::newRow("Button1") << "Button1" << "QPushButton" << QRect(592, 176, 91, 25) << "Add Field";
        QTest::newRow("Label6") << "Label6" << "QLabel" << QRect(48, 184, 0, 0) << "Tables in DB";
        QTest::newRow("Label5") << "Label5" << "QLabel" << QRect(192, 184, 0, 0) << "Fields in DB New";
        QTest::newRow("Label7") << "Label7" << "QLabel" << QRect(328, 184, 0, 0) << "Foreign Keys for field ID";
        QTest::newRow("ListBox1") << "ListBox1" << "QListWidget" << QRect(8, 208, 145, 153) << "";
        QTest::newRow("ListBox2") << "ListBox2" << "QListWidget" << QRect(160, 208, 137, 153) << "";
        QTest::newRow("ListBox3") << "ListBox3" << "QListWidget" << QRect(304, 208, 169, 161) << "";
        QTest::newRow("Button3") << "Button3" << "QPushButton" << QRect(8, 376, 193, 25) << "Add as Foreign Key";
    }

    // Runs once per control. No file is loaded first, so the texts and entries compared are those
    // the window has before its first opening.
    void controlsOfTheWindow()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);

        QCOMPARE(Form5->windowTitle(), QStringLiteral("Описание Отношений в БД"));
        QCOMPARE(Form5->pos(), QPoint(199, 151));
        QCOMPARE(Form5->size(), QSize(693, 411)); // 701 x 441 with its frame
        // Looks the control up by object name among the direct children, so an inner widget, such
        // as the line edit inside a combo box, cannot be taken for it.
        QWidget *w = Form5->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
        QVERIFY(w);
        // The exact class name is compared, namespace included, which is why the grid's row says
        // "platform::StringGrid". A derived class with its own Q_OBJECT would fail here.
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), kind);
        if (geometry.isEmpty())
            QCOMPARE(w->pos(), geometry.topLeft());
        else
            QCOMPARE(w->geometry(), geometry);
        // The grid and the three lists match none of these casts, so the empty text in their data
        // rows is not compared with anything.
        if (auto *l = qobject_cast<QLabel *>(w))
            QCOMPARE(l->text(), text);
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            QCOMPARE(e->text(), text);
        else if (auto *b = qobject_cast<QPushButton *>(w))
            QCOMPARE(b->text(), text);
        else if (auto *c = qobject_cast<QComboBox *>(w))
            QCOMPARE(c->currentText(), text);
        // Empty lists and a grid of the header and "ID" rows only.
        if (auto *list = qobject_cast<QListWidget *>(w))
            QCOMPARE(list->count(), 0);
        QCOMPARE(entries(Form5->ComboBox1), (QStringList{"int", "char", "varchar"}));
        QVERIFY(Form5->ComboBox1->isEditable());
        QCOMPARE(entries(Form5->Items), QStringList{"ID"});
    }

    // Walks Qt's focus chain once round from Button1 and keeps the listed controls in the order
    // met. Other widgets in the chain, such as inner parts of the controls, are passed over, so
    // they may sit between two listed ones without breaking the test.
    void tabOrder()
    {
        const QList<QWidget *> order{Form5->Button1, Form5->StringGrid1, Form5->Edit1, Form5->ComboBox1,
            Form5->Items, Form5->Button2, Form5->Edit2, Form5->ListBox1, Form5->ListBox2, Form5->Button3,
            Form5->ListBox3, Form5->Edit3};
        QList<QWidget *> chain;
        QWidget *w = Form5->Button1;
        do {
            if (order.contains(w) && !chain.contains(w))
                chain << w;
            // The chain is a ring, so the walk comes back to Button1 and the loop ends.
            w = w->nextInFocusChain();
        } while (w != Form5->Button1);
        QCOMPARE(chain, order);
    }

    // Checks the grid before any opening: two rows, the headings and ID, and the fixed column
    // widths in pixels.
    void theGridLooksAsItShould()
    {
        platform::StringGrid *grid = Form5->StringGrid1;
        QCOMPARE(grid->RowCount(), 2);
        QCOMPARE(grid->columnCount(), 4);
        QCOMPARE((QList<int>{grid->columnWidth(0), grid->columnWidth(1), grid->columnWidth(2), grid->columnWidth(3)}),
                 (QList<int>{133, 102, 86, 103}));
        QCOMPARE(grid->rowHeight(0), 18);
        // Cells cannot be typed into, so rows change through the window's buttons, and a click
        // selects a whole row, which stands for one field.
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    }

    void opensWithTheIdRowAndTheTablesOfTheDatabase()
    {
        loadModelFile();
        body &e = f.make(Object, 200, 300);
        open(e);
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QVERIFY(Form5->isVisible());
        // Both are pointers to the same slot: the designer works on the object that was selected
        // when its menu was used.
        QCOMPARE(Form5->DesignedSlot, Form1->SelectedSlot);
        QCOMPARE(Form5->StringGrid1->RowCount(), 2);
        QCOMPARE(headerRow(), QStringLiteral("Field name|Field type|Field length|Key"));
        QCOMPARE(gridRows(), QStringList{"ID|int|4|Internal"});
        QCOMPARE(Form5->StringGrid1->Row(), 1);
        QCOMPARE(entries(Form5->Items), QStringList{"ID"});
        QCOMPARE(entries(Form5->ListBox1), QStringList{"Depts"});
        // The first entry is what the designer picks on opening, so the caption and the field list
        // must both belong to it.
        const QString first = entries(Form5->ListBox1).first();
        QCOMPARE(Form5->Label5->text(), QStringLiteral("Fields in DB ") + first);
        QCOMPARE(entries(Form5->ListBox2), Form1->ADOConnection1.GetFieldNames(first));
        QCOMPARE(Form5->ListBox1->currentRow(), 0);
        QCOMPARE(Form5->ListBox2->currentRow(), 0);
        QCOMPARE(Form5->Label7->text(), QStringLiteral("Foreign Keys for field ID"));
        QCOMPARE(Form5->ListBox3->count(), 0);
        // Row 1, the ID field, is selected after opening, and ID takes no foreign keys;
        // foreignKeys shows the button coming on for row 2.
        QVERIFY(!Form5->Button3->isEnabled());

        // A second opening, for another object, drops the unfinished grid.
        addField("Age", "int", "32");
        addField("Note", "varchar", "40");
        body &other = f.make(Object, 500, 300);
        open(other);
        QCOMPARE(gridRows(), QStringList{"ID|int|4|Internal"});
        QCOMPARE(entries(Form5->Items), QStringList{"ID"});
        // NextRow is the grid row the next field goes into. With the headings at 0 and ID at 1 it
        // is back at 2; had it kept its value after the two added fields it would be 4.
        QCOMPARE(Form5->NextRow, 2);
        QCOMPARE(Form5->DesignedSlot, Form1->SelectedSlot);
    }

    void addField_data()
    {
        QTest::addColumn<QStringList>("before"); // names added first, as int
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("row"); // the new last row, or "refused"

        // The length typed is replaced for int and char: 32 becomes 4 here and 1 in the next row.
        // For varchar the text stays as typed, and its check waits until Create Table.
        QTest::newRow("int takes 4") << QStringList() << "Age" << "int" << "32" << "Age|int|4|";
        QTest::newRow("char takes 1") << QStringList() << "Code" << "char" << "32" << "Code|char|1|";
        QTest::newRow("varchar keeps the text") << QStringList() << "Note" << "varchar" << "40" << "Note|varchar|40|";
        QTest::newRow("varchar length unchecked here") << QStringList() << "Note" << "varchar" << "4O" << "Note|varchar|4O|";
        QTest::newRow("a typed type in capitals") << QStringList() << "Note" << "VARCHAR" << "7" << "Note|varchar|7|";
        QTest::newRow("id is taken") << QStringList() << "id" << "int" << "4" << "refused";
        QTest::newRow("Id is taken") << QStringList() << "Id" << "int" << "4" << "refused";
        // The search for a taken name covers row 0 too, so the heading "Field name" blocks a field
        // of that name in any letter case.
        QTest::newRow("the header is a row") << QStringList() << "field name" << "int" << "4" << "refused";
        QTest::newRow("a name added before") << QStringList{"Age"} << "AGE" << "char" << "4" << "refused";
        // Letter case must be ignored beyond ASCII as well; a comparison that folds just A to Z
        // would let this name through.
        QTest::newRow("Cyrillic letter case") << QStringList{"Отдел"} << "ОТДЕЛ" << "int" << "4" << "refused";
        // The new name begins with one already there, so this row passes if whole names are
        // compared and fails if a prefix counts as a match. The typed 9 turns into int's 4.
        QTest::newRow("a new name after others") << QStringList{"Age", "Отдел"} << "Отделы" << "int" << "9"
                                                 << "Отделы|int|4|";
    }

    // The test slot shares its name with the three-argument helper in the private section. Qt Test
    // runs the slot, while the calls with arguments below reach the helper.
    void addField()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, length);
        QFETCH(QString, row);

        openOnNewObject();
        for (const QString &n : before)
            addField(n, "int", "4");
        // Taken after the preparatory fields, so the comparisons below show the effect of the last
        // press alone: no change, or one row at the end.
        const QStringList rowsBefore = gridRows();
        addField(name, type, length);
        if (row == QLatin1String("refused")) {
            QCOMPARE(f.messages.size(), 1);
            QVERIFY2(f.messages[0].startsWith(QStringLiteral("The field name \"%1\" is not accepted").arg(name)),
                     qPrintable(f.messages[0]));
            QCOMPARE(gridRows(), rowsBefore);
        } else {
            QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
            QCOMPARE(gridRows(), rowsBefore + QStringList{row});
            QCOMPARE(entries(Form5->Items).last(), name);
        }
        // The row count of the grid and the list of Items follow the fields.
        QCOMPARE(Form5->NextRow, gridRows().size() + 1);
        QCOMPARE(entries(Form5->Items).size(), gridRows().size());
    }

    void addFieldRefusesWhatTheTableCannotHold_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("fields"); // added before the refused one
        QTest::addColumn<QString>("message");
        QTest::newRow("a typed type") << "integer" << 0 << "choose int, char or varchar";
        QTest::newRow("an empty type") << "" << 0 << "choose int, char or varchar";
        // The ID row counts towards the limit: 31 added fields and ID make 32, so "Extra" would be
        // the 33rd.
        QTest::newRow("a 33rd field") << "int" << 31 << "at most 32 fields";
    }

    void addFieldRefusesWhatTheTableCannotHold()
    {
        QFETCH(QString, type);
        QFETCH(int, fields);
        QFETCH(QString, message);
        openOnNewObject();
        for (int i = 0; i < fields; ++i)
            addField(QStringLiteral("F%1").arg(i), "int", "4");
        // Makes sure the filling itself was accepted. Otherwise the refusal below could come from
        // an earlier field than the one meant.
        QCOMPARE(gridRows().size(), fields + 1);
        addField("Extra", type, "4");
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().contains(message), qPrintable(f.messages.first()));
        QCOMPARE(gridRows().size(), fields + 1);
        QCOMPARE(entries(Form5->Items).size(), fields + 1);
    }

    void createTableMakesTheTableAndRecordsTheDesign()
    {
        loadModelFile();
        body &e = f.make(Object, 200, 300);
        // Kept before the designer opens, so that the entry in TableSlots can be compared with the
        // very slot the object was made in.
        ElementSlot *slot = Form1->SelectedSlot;
        open(e);
        addField("Age", "int", "32");
        addField("Name", "char", "32");
        addField("Note", "varchar", "40");
        Form5->Edit2->setText(QStringLiteral("Staff"));
        Form5->Button2->click();

        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        // Lengths of int and char do not reach the column type, though both were typed as 32;
        // varchar carries its size. Columns follow the order of the grid, with ID first.
        QCOMPARE(ColumnsOf(m_file, "Staff"), (QStringList{"ID int", "Age int", "Name char", "Note varchar(40)"}));
        QCOMPARE(e.TableMade, 1);
        QCOMPARE(e.TableName, QStringLiteral("Staff"));
        QCOMPARE(e.FieldCount, 4);
        QCOMPARE((QStringList{e.FieldNames[0], e.FieldNames[1], e.FieldNames[2], e.FieldNames[3]}),
                 (QStringList{"ID", "Age", "Name", "Note"}));
        QCOMPARE((QStringList{e.FieldTypes[0], e.FieldTypes[1], e.FieldTypes[2], e.FieldTypes[3]}),
                 (QStringList{"int", "int", "char", "varchar"}));
        // Creating the table also lists the object's slot in Form1, which is where the rest of the
        // program finds designed tables.
        QCOMPARE(Form1->TableCount, 1);
        QCOMPARE(Form1->TableSlots[0], slot);
        // A successful creation closes the window; the tests of refusals check that it stays open.
        QVERIFY(!Form5->isVisible());

        // Designed once: the menu item is off for this object from now on.
        f.rightClick(centreOf(e).x(), centreOf(e).y());
        QVERIFY(!f.menus.last().createTableEnabled);
    }

    // ID alone is enough for a table, and a second design is added behind the first instead of
    // replacing it.
    void createTableWithOnlyTheIdField()
    {
        loadModelFile();
        body &first = f.make(Object, 200, 300);
        open(first);
        Form5->Edit2->setText(QStringLiteral("Plain"));
        Form5->Button2->click();
        QCOMPARE(ColumnsOf(m_file, "Plain"), QStringList{"ID int"});
        QCOMPARE(first.FieldCount, 1);

        // The next design goes after it in the table list.
        body &second = f.make(Object, 500, 300);
        open(second);
        Form5->Edit2->setText(QStringLiteral("Second"));
        Form5->Button2->click();
        QCOMPARE(Form1->TableCount, 2);
        // Compares addresses, so the entry must lead to this very object and not to one with equal
        // contents.
        QCOMPARE(Form1->TableSlots[1]->Element.get(), &second);
    }

    // Names are matched without regard to letter case, and the model's own tables count although
    // the designer does not list them.
    void createTableRefusesAListedName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("same letters") << "Depts";
        QTest::newRow("other letter case") << "depts";
        QTest::newRow("a model table") << "OBJECTS";
        QTest::newRow("another model table") << "relations";
    }

    void createTableRefusesAListedName()
    {
        QFETCH(QString, name);
        openOnNewObject();
        addField("Age", "int", "4");
        // The helper reads the table list before it presses the button, so comparing it afterwards
        // proves that nothing was added or dropped.
        const QStringList before = createTableNamed(name);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().contains(QStringLiteral("\"%1\"").arg(name)), qPrintable(f.messages.first()));
        QVERIFY(Form5->isVisible());
        QCOMPARE(Form5->Edit2->text(), name);
        QCOMPARE(tablesOf(m_file), before);
        // Had the existing table been replaced by the design, its columns would now be ID and Age.
        QCOMPARE(ColumnsOf(m_file, "Depts"), (QStringList{"ID int", "Name varchar(40)"}));
        QCOMPARE(Form1->TableCount, 0);
        QCOMPARE(Form1->SelectedSlot->Element->TableMade, 0);
        // The ID and Age rows are still there, so the user can correct the name and press again
        // without entering the fields a second time.
        QCOMPARE(gridRows().size(), 2);
    }

    // The names of tables the program keeps beside the model, which need
    // not be in the file yet, are refused for what they are.
    void createTableRefusesTheProgramsOwnNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("the revision") << "ModelRevision";
        QTest::newRow("the revision in other letters") << "modelrevision";
        QTest::newRow("a recovery copy's origin") << "RecoveryOrigin";
        QTest::newRow("a recovery copy's origin in other letters") << "RECOVERYORIGIN";
        QTest::newRow("the group of a server model") << "modelteam";
    }

    void createTableRefusesTheProgramsOwnNames()
    {
        QFETCH(QString, name);
        openOnNewObject();
        addField("Age", "int", "4");
        const QStringList before = createTableNamed(name);
        // The whole message list is compared, which checks the wording and also that exactly one
        // message appeared.
        QCOMPARE(f.messages,
            QStringList{QStringLiteral("The table name \"%1\" is not accepted: the program keeps that name for a "
                                       "table of its own.")
                            .arg(name)});
        QVERIFY(Form5->isVisible());
        QCOMPARE(tablesOf(m_file), before);
        QCOMPARE(Form1->TableCount, 0);
        QCOMPARE(Form1->SelectedSlot->Element->TableMade, 0);
    }

    // The tables the model is saved in are not key targets, whatever the
    // letter case the file gives them.
    void theModelsOwnTablesAreNotListed_data()
    {
        QTest::addColumn<bool>("otherCase");
        QTest::newRow("as a save makes them") << false;
        QTest::newRow("other letter case") << true;
    }

    void theModelsOwnTablesAreNotListed()
    {
        QFETCH(bool, otherCase);
        if (otherCase) {
            // A new file is needed because init has already made the model tables in the usual
            // letter case in the other one.
            m_file = m_dir.filePath(QStringLiteral("cased-%1.db").arg(m_count));
            QStringList statements;
            for (const QString &statement : TableStatements())
                if (statement.startsWith(QLatin1String("Create")))
                    statements << QString(statement)
                                      .replace(QLatin1String("Objects"), QLatin1String("OBJECTS"))
                                      .replace(QLatin1String("Arches"), QLatin1String("arches"));
            statements << QStringLiteral("create table Depts(ID int, Name varchar(40))")
                       << QStringLiteral("create table ArchesOld(Ref int)");
            ExecOn(m_file, statements);
            // Confirms that the changed letters reached the file; without that, this row would
            // repeat the other one.
            QVERIFY(tablesOf(m_file).contains(QStringLiteral("OBJECTS")));
        } else {
            ExecOn(m_file, {QStringLiteral("create table ArchesOld(Ref int)")});
        }
        openOnNewObject();
        QStringList listed = entries(Form5->ListBox1);
        // The order of the list is not under test, so it is sorted here. The first entry is read
        // again from the window below, because the designer picks by its own order.
        listed.sort();
        QCOMPARE(listed, (QStringList{"ArchesOld", "Depts"}));
        const QString first = entries(Form5->ListBox1).first();
        QCOMPARE(Form5->Label5->text(), QStringLiteral("Fields in DB ") + first);
        QCOMPARE(entries(Form5->ListBox2), Form1->ADOConnection1.GetFieldNames(first));
    }

    // A file holding only the model still opens the designer: a table
    // without keys needs no table to point to.
    void aFileWithOnlyTheModelOpensWithEmptyLists()
    {
        // With Depts gone just the model's tables remain, and the designer leaves those out of its
        // list.
        ExecOn(m_file, {QStringLiteral("drop table Depts")});
        openOnNewObject();
        QCOMPARE(Form5->ListBox1->count(), 0);
        QCOMPARE(Form5->ListBox2->count(), 0);
        Form5->Edit2->setText(QStringLiteral("Staff"));
        Form5->Button2->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QVERIFY(tablesOf(m_file).contains(QStringLiteral("Staff")));
    }

    // Nothing a user types can end the quoting of a name or the size of a
    // varchar: such entries are refused before anything reaches the file.
    void createTableRefusesEntriesThatAreNotNames_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("message");

        // A valid table name for the rows that test the field or the length, so that each row has
        // a single bad entry and the message can be tied to it.
        const QString ok = QStringLiteral("Staff");
        QTest::newRow("table breaks out") << "a]; Drop Table Objects; --" << "Age" << "40" << "table name";
        QTest::newRow("table with a period") << "dbo.Staff" << "Age" << "40" << "table name";
        QTest::newRow("table with a grave accent") << "a`b" << "Age" << "40" << "table name";
        QTest::newRow("table with !") << "Hi!" << "Age" << "40" << "table name";
        QTest::newRow("empty table name") << "" << "Age" << "40" << "table name";
        QTest::newRow("table name of 65") << QString(65, QLatin1Char('t')) << "Age" << "40" << "table name";
        QTest::newRow("leading blank") << " Staff" << "Age" << "40" << "table name";
        QTest::newRow("a control character") << "St\naff" << "Age" << "40" << "table name";
        // The message counts fields by their place in the grid: ID is 1, Code is 2, and the field
        // under test is 3.
        QTest::newRow("field breaks out") << ok << "x] int); Drop Table Objects; --" << "40" << "field 3";
        QTest::newRow("field with [") << ok << "[x" << "40" << "field 3";
        QTest::newRow("empty field name") << ok << "" << "40" << "field 3";
        QTest::newRow("size breaks out") << ok << "Age" << "40); Drop Table Objects; --" << "length";
        QTest::newRow("size with a letter") << ok << "Age" << "4O" << "length";
        QTest::newRow("negative size") << ok << "Age" << "-1" << "length";
        QTest::newRow("empty size") << ok << "Age" << "" << "length";
        QTest::newRow("size with a blank") << ok << "Age" << " 40" << "length";
    }

    // Add Field takes all these entries into the grid, and the refusal comes at Create Table. The
    // size check in the middle proves that split: three rows are there before the button is
    // pressed.
    void createTableRefusesEntriesThatAreNotNames()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, length);
        QFETCH(QString, message);

        openOnNewObject();
        addField("Code", "char", "1");
        // The type has to be varchar: int and char would replace the typed length, and the bad
        // sizes would be lost before the check.
        addField(field, "varchar", length);
        QCOMPARE(gridRows().size(), 3);
        const QStringList before = createTableNamed(table);

        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().contains(message), qPrintable(f.messages.first()));
        QVERIFY2(f.messages.first().contains(QStringLiteral("not accepted")), qPrintable(f.messages.first()));
        // The same tables as before means that no part of an entry was run as a statement: Objects
        // is still there and nothing was made.
        QCOMPARE(tablesOf(m_file), before);
        QVERIFY(Form5->isVisible());
        QCOMPARE(gridRows().size(), 3);
        QCOMPARE(Form1->TableCount, 0);
        QCOMPARE(Form1->SelectedSlot->Element->TableMade, 0);
    }

    // Characters that mean something in a statement are a name's own
    // inside the brackets.
    void namesThatLookLikeStatementText_data()
    {
        QTest::addColumn<QString>("field");
        // In Qt SQL a colon followed by letters can mark a named parameter. The name must come out
        // as typed, neither filled with a bound value nor refused.
        QTest::newRow("a colon") << "x:y";
        QTest::newRow("a colon after a save") << "t:X";
        // Size 0 is refused for a varchar column, but here the words are a field's name and its
        // type is char. The size check must therefore not take them for a column type.
        QTest::newRow("a varchar of its own") << "varchar(0)";
    }

    void namesThatLookLikeStatementText()
    {
        QFETCH(QString, field);
        loadModelFile();
        // A save leaves its parameters on the shared query.
        Form1->Button9->click();
        open(f.make(Object, 200, 300));
        addField(field, "char", "1");
        Form5->Edit2->setText(QStringLiteral("Odd"));
        Form5->Button2->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        // The column must carry the name exactly as typed, colon or parentheses included.
        QCOMPARE(ColumnsOf(m_file, "Odd"), (QStringList{"ID int", field + " char"}));
        QCOMPARE(Form1->TableCount, 1);
    }

    void fieldsOfAnotherFileAreNotOffered()
    {
        loadModelFile();
        open(f.make(Object, 200, 300));
        // Makes sure there is a field list to go stale; an empty one here would let the later
        // check for 0 pass without proving anything.
        QVERIFY(Form5->ListBox2->count() > 0);
        // A file whose first table sorts before "0" gets no field list at
        // opening; the one shown before belonged to the other file.
        m_file = m_dir.filePath(QStringLiteral("bracketed.db"));
        QStringList statements{QStringLiteral("create table [(orders)] (Ref int)")};
        for (const QString &statement : TableStatements())
            if (statement.startsWith(QLatin1String("Create")))
                statements << statement;
        ExecOn(m_file, statements);
        loadModelFile();
        // No message is expected because the first design was opened but not created, so the model
        // has no table that could be absent from the new file.
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        open(f.make(Object, 500, 300));
        QCOMPARE(entries(Form5->ListBox1).first(), QStringLiteral("(orders)"));
        QCOMPARE(Form5->ListBox2->count(), 0);
        addField("Dept", "int", "4");
        // Grid row 2 is Dept, whose index in the object's arrays is 1, as ID takes 0. The count
        // checked below uses that index.
        selectRow(2);
        Form5->Button3->click();
        QCOMPARE(Form5->DesignedSlot->Element->ForeignKeyCounts[1], 0);
    }

    // The second file holds no model, so loading it keeps the drawing and its design. Staff exists
    // just in the first file, and the message has to name it.
    void aModelKeptOverAnotherFileWarnsOfItsTables()
    {
        loadModelFile();
        open(f.make(Object, 200, 300));
        Form5->Edit2->setText(QStringLiteral("Staff"));
        Form5->Button2->click();
        QVERIFY(f.messages.isEmpty());
        m_file = m_dir.filePath(QStringLiteral("fresh.db"));
        NewModelFile(m_file);
        loadModelFile();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().contains(QStringLiteral("Staff")), qPrintable(f.messages.first()));
        QCOMPARE(Form1->TableCount, 1);
    }

    void varcharSizes_data()
    {
        QTest::addColumn<QString>("length");
        QTest::addColumn<bool>("created");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("255") << "255" << true;
        // The digits go into the statement as typed, so the column reads varchar(040), while the
        // value checked against 1 to 255 is 40.
        QTest::newRow("leading zeros") << "040" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("256") << "256" << false;
        // Larger than a 32-bit int can hold (2147483647). It must be refused as out of range, not
        // wrapped round to some size that fits.
        QTest::newRow("beyond an int") << "99999999999" << false;
    }

    void varcharSizes()
    {
        QFETCH(QString, length);
        QFETCH(bool, created);
        openOnNewObject();
        addField("Note", "varchar", length);
        Form5->Edit2->setText(QStringLiteral("Notes"));
        Form5->Button2->click();
        if (created) {
            QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
            QCOMPARE(ColumnsOf(m_file, "Notes"), (QStringList{"ID int", QStringLiteral("Note varchar(%1)").arg(length)}));
            QCOMPARE(Form1->TableCount, 1);
            // The accepted sizes end here; what follows holds for refused ones.
            return;
        }
        // The database refuses it: the error shows, the window stays with its grid.
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().contains(QStringLiteral("out of range")), qPrintable(f.messages.first()));
        QVERIFY(!tablesOf(m_file).contains(QStringLiteral("Notes")));
        QVERIFY(Form5->isVisible());
        QCOMPARE(gridRows().size(), 2);
        QCOMPARE(Form1->TableCount, 0);
        QCOMPARE(Form1->SelectedSlot->Element->TableMade, 0);
    }

    void foreignKeys()
    {
        // Created before the load so that the designer finds it when it opens and lists it next to
        // Depts.
        ExecOn(m_file, {QStringLiteral("create table Sites(ID int, Town varchar(20))")});
        openOnNewObject();
        // Foreign keys are written to the object as soon as the button is pressed, so they can be
        // checked on it without creating the table.
        body &e = *Form5->DesignedSlot->Element;
        addField("Age", "int", "4");
        addField("Dept", "int", "4");

        selectRow(1);
        QVERIFY(!Form5->Button3->isEnabled());
        selectRow(2);
        QVERIFY(Form5->Button3->isEnabled());
        QCOMPARE(Form5->Label7->text(), QStringLiteral("Foreign Keys for field Age"));
        selectRow(3);
        // Grid row 3 is field index 2: the headings take row 0, and the object's arrays start with
        // ID at 0.
        QCOMPARE(Form5->SelectedField, 2);
        QCOMPARE(Form5->Label7->text(), QStringLiteral("Foreign Keys for field Dept"));

        pickTable("Depts");
        QCOMPARE(Form5->Label5->text(), QStringLiteral("Fields in DB Depts"));
        QCOMPARE(entries(Form5->ListBox2), (QStringList{"ID", "Name"}));
        // Picking a table also picks its first field, so the next press adds "Depts.ID" without a
        // choice in the second list.
        QCOMPARE(Form5->ListBox2->currentRow(), 0);
        Form5->Button3->click();
        QCOMPARE(e.ForeignKeyCounts[2], 1);
        QCOMPARE(e.ForeignKeys[2][0], QStringLiteral("Depts.ID"));
        QCOMPARE(entries(Form5->ListBox3), QStringList{"Depts.ID"});
        // The first key turns the field's key cell to "Foreign"; the other rows keep theirs.
        QCOMPARE(gridRows(), (QStringList{"ID|int|4|Internal", "Age|int|4|", "Dept|int|4|Foreign"}));

        // The same key twice, then others, up to four; a fifth changes nothing.
        Form5->Button3->click();
        Form5->ListBox2->setCurrentRow(1);
        Form5->Button3->click();
        pickTable("Sites");
        // The change of table moved the picked field from Name back to ID, hence "Sites.ID".
        Form5->Button3->click();
        const QStringList four{"Depts.ID", "Depts.ID", "Depts.Name", "Sites.ID"};
        QCOMPARE(entries(Form5->ListBox3), four);
        QVERIFY(f.messages.isEmpty());
        Form5->Button3->click();
        QCOMPARE(e.ForeignKeyCounts[2], 4);
        QCOMPARE(entries(Form5->ListBox3), four);
        // The limit counts entries, not different keys: "Depts.ID" is there twice and uses two of
        // the four places.
        QCOMPARE(f.messages, QStringList{"The field \"Dept\" already has 4 foreign keys, the most a field holds."});
        f.messages.clear();

        // Each field lists its own keys.
        selectRow(2);
        QCOMPARE(Form5->ListBox3->count(), 0);
        selectRow(3);
        QCOMPARE(entries(Form5->ListBox3), four);
        QCOMPARE(e.ForeignKeyCounts[0], 0);
        QCOMPARE(e.ForeignKeyCounts[1], 0);
    }

    void aKeyNeedsAPickedField()
    {
        openOnNewObject();
        addField("Dept", "int", "4");
        selectRow(2);
        // Empties the list behind the designer's back. A field row is still selected, so the
        // button stays enabled and its handler runs with nothing picked.
        Form5->ListBox2->clear();
        Form5->Button3->click();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().contains(QStringLiteral("List index out of bounds")), qPrintable(f.messages.first()));
        QCOMPARE(Form5->DesignedSlot->Element->ForeignKeyCounts[1], 0);
        // The refusal comes before the grid is touched, so the key cell is still empty.
        QCOMPARE(gridRows().last(), QStringLiteral("Dept|int|4|"));
    }

    // What was typed last stays for the next design, whether the last one
    // was abandoned or made.
    void theEntriesStayFromOneOpeningToTheNext()
    {
        loadModelFile();
        open(f.make(Object, 200, 300));
        Form5->Edit1->setText(QStringLiteral("Town"));
        Form5->ComboBox1->setCurrentText(QStringLiteral("varchar"));
        Form5->Edit3->setText(QStringLiteral("12"));
        Form5->Edit2->setText(QStringLiteral("Sites"));
        const QStringList typed{"Town", "varchar", "12", "Sites"};
        // Reads the four entries in the order of "typed", so both later openings can be compared
        // with one list.
        const auto shown = [] {
            return QStringList{
                Form5->Edit1->text(), Form5->ComboBox1->currentText(), Form5->Edit3->text(), Form5->Edit2->text()};
        };

        open(f.make(Object, 500, 300));
        QCOMPARE(shown(), typed);
        // Creates the table "Sites" from the ID row alone: Town was typed but not added, so it is
        // no field of the design.
        Form5->Button2->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QVERIFY(!Form5->isVisible());
        open(f.make(Object, 200, 600));
        QCOMPARE(shown(), typed);
    }

    // Keys are stored on the object at once, not at Create Table, so giving up a design leaves
    // them behind. Opening clears those of the object being opened and no others.
    void keysOfAnAbandonedDesignAreClearedAtTheNextOpening()
    {
        loadModelFile();
        body &a = f.make(Object, 200, 300);
        open(a);
        addField("Dept", "int", "4");
        selectRow(2);
        pickTable("Depts");
        Form5->Button3->click();
        QCOMPARE(a.ForeignKeyCounts[1], 1);

        // Another object's design leaves them in place ...
        body &b = f.make(Object, 500, 300);
        open(b);
        QCOMPARE(a.ForeignKeyCounts[1], 1);
        // ... the next design of the same object starts without them.
        open(a);
        QCOMPARE(a.ForeignKeyCounts[1], 0);
        selectRow(1);
        QCOMPARE(Form5->ListBox3->count(), 0);
    }

    void withoutAnOpenDatabaseTheDesignerDoesNotOpen_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("message");
        // The load button is not pressed in this row, so there is no file name and the message
        // quotes an empty one.
        QTest::newRow("no load") << false << "Could not find file ''.";
        // Here the load succeeds and every table is dropped afterwards. This differs from a file
        // with just the model, where the designer opens with empty lists.
        QTest::newRow("no table left") << true << "List index out of bounds (0)";
    }

    void withoutAnOpenDatabaseTheDesignerDoesNotOpen()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, message);
        if (loaded) {
            loadModelFile();
            // Emptied behind the editor's back.
            ExecOn(m_file, {QStringLiteral("drop table Objects"), QStringLiteral("drop table Arches"),
                               QStringLiteral("drop table Relations"), QStringLiteral("drop table Depts")});
        }
        body &e = f.make(Object, 200, 300);
        open(e);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().contains(message), qPrintable(f.messages.first()));
        QVERIFY(!Form5->isVisible());
        // A failed opening must leave no slot behind, or a later press of a button could work on
        // an object whose design was not opened.
        QVERIFY(!Form5->DesignedSlot);
    }

    void theDesignEndsWhenItsObjectIsGone_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("deleted") << "delete";
        QTest::newRow("another model loaded") << "load";
        QTest::newRow("another database, the model kept") << "connect";
    }

    void theDesignEndsWhenItsObjectIsGone()
    {
        QFETCH(QString, how);
        openOnNewObject();
        addField("Age", "int", "4");
        // The reference is good for as long as the object exists. After the branches that delete
        // or replace it, the checks go through SelectedSlot instead.
        body &e = *Form5->DesignedSlot->Element;
        if (how == QLatin1String("delete")) {
            f.menuChoices = {QStringLiteral("DeleteObject")};
            f.rightClick(centreOf(e).x(), centreOf(e).y());
        } else if (how == QLatin1String("connect")) {
            // A file without a model keeps the drawing, but the tables the
            // designer listed are another file's.
            m_file = m_dir.filePath(QStringLiteral("other-%1.db").arg(how));
            NewModelFile(m_file);
            loadModelFile();
            // The object has survived the load, so the design must have been ended by the change
            // of database alone.
            QCOMPARE(Form1->SelectedSlot->Element.get(), &e);
        } else {
            // A file that holds a model replaces the one on screen.
            m_file = m_dir.filePath(QStringLiteral("other-%1.db").arg(how));
            NewModelFile(m_file);
            // Storing one object makes this a file with a model, which is the difference from the
            // branch above.
            SaveModel(m_file, *ModelFromText(QStringLiteral("P O")));
            loadModelFile();
            QVERIFY(!Form1->SelectedSlot);
        }
        QVERIFY(!Form5->isVisible());
        QVERIFY(!Form5->DesignedSlot);
        // A new object may take the freed slot; the old design reaches none.
        f.make(Object, 200, 300);
        Form5->Edit2->setText(QStringLiteral("Late"));
        // click() reaches an enabled button of a hidden window too, so this shows what the handler
        // does when no design is open: it makes no table.
        Form5->Button2->click();
        Form5->Button3->click();
        QVERIFY(!tablesOf(m_file).contains(QStringLiteral("Late")));
        QCOMPARE(Form1->TableCount, 0);
        QCOMPARE(Form1->SelectedSlot->Element->TableMade, 0);
    }

    void aTableBeyondTheModelsCapacityIsRefused()
    {
        openOnNewObject();
        // Another object stands for the 256 designed tables already there.
        ElementSlot *designed = Form5->DesignedSlot;
        // Filling all places keeps null slots out of the part that TableCount declares used. The
        // same object can stand for all of them because their contents are not compared.
        Form1->TableSlots.fill(designed);
        Form1->TableCount = 256;
        Form5->Edit2->setText(QStringLiteral("OneTooMany"));
        Form5->Button2->click();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().contains(QStringLiteral("at most 256")), qPrintable(f.messages.first()));
        // The limit is checked before the statement runs; otherwise the file would hold a table
        // that the model has no place for.
        QVERIFY(!tablesOf(m_file).contains(QStringLiteral("OneTooMany")));
        QCOMPARE(designed->Element->TableMade, 0);
        QCOMPARE(Form1->TableCount, 256);
        QVERIFY(Form5->isVisible());
    }

    void aSaveAndALoadKeepTheDesign()
    {
        loadModelFile();
        body &e = f.make(Object, 200, 300);
        open(e);
        addField("Dept", "int", "4");
        addField("Note", "varchar", "80");
        selectRow(2);
        pickTable("Depts");
        Form5->Button3->click();
        Form5->Edit2->setText(QStringLiteral("Staff"));
        Form5->Button2->click();
        Form1->Button9->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        // A key is saved as a pair: the field that holds it, with its table, and the field it
        // points to.
        QCOMPARE(RowsOf(m_file, "Relations"), QStringList{"Staff.Dept|Depts.ID"});
        QVERIFY(RowsOf(m_file, "Objects").first().contains(QStringLiteral("|Staff|")));

        // A new start loads what was designed.
        f.tearDown();
        f.setUp();
        platform::seams().openFile = [this](QWidget *, const QString &) { return m_file; };
        loadModelFile();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(Form1->TableCount, 1);
        const body &loaded = *Form1->TableSlots[0]->Element;
        QCOMPARE(loaded.TableName, QStringLiteral("Staff"));
        // ID, Dept and Note; Dept is therefore at index 1, and its key has to come back at the
        // same index.
        QCOMPARE(loaded.FieldCount, 3);
        QCOMPARE(loaded.FieldNames[1], QStringLiteral("Dept"));
        QCOMPARE(loaded.ForeignKeyCounts[1], 1);
        QCOMPARE(loaded.ForeignKeys[1][0], QStringLiteral("Depts.ID"));
    }

private:
    // Presses the real load button; the replaced file dialog answers with the current m_file.
    void loadModelFile()
    {
        Form1->LoadButton->click();
    }

    // The menu's answer has to be queued before the click, as the menu is asked for its choice
    // during it. The click lands on the object's centre, so the object must not be covered by
    // another.
    void open(const body &e)
    {
        f.menuChoices = {QStringLiteral("CreateTable")};
        f.rightClick(centreOf(e).x(), centreOf(e).y());
    }

    void openOnNewObject()
    {
        loadModelFile();
        open(f.make(Object, 200, 300));
        // A failed check returns from this helper, not from the test that called it, so the test
        // goes on and can report further failures that follow from this one.
        QVERIFY(Form5->isVisible());
        // Tests that call this count messages from zero, so those of the loading and opening are
        // dropped here.
        f.messages.clear();
    }

    // Fills the three entries and presses Add Field. It checks nothing itself, since several tests
    // expect a refusal.
    void addField(const QString &name, const QString &type, const QString &length)
    {
        Form5->Edit1->setText(name);
        // The box is editable, so this also sets a text that is not among its entries, such as
        // "integer" or an empty one.
        Form5->ComboBox1->setCurrentText(type);
        Form5->Edit3->setText(length);
        Form5->Button1->click();
    }

    // "Create Table" pressed with the table named so; answers the tables
    // the file held before.
    QStringList createTableNamed(const QString &table)
    {
        // Has to come before the press, or a table made by mistake would be part of the list it is
        // compared with.
        const QStringList before = tablesOf(m_file);
        Form5->Edit2->setText(table);
        Form5->Button2->click();
        return before;
    }

    // As a click on a cell of the row does.
    void selectRow(int row) { Form5->StringGrid1->setCurrentCell(row - 1, 0); }

    // Picks the table by its text instead of its row, so tests do not depend on the order of the
    // list. The change of the current item is what makes the window show that table's fields.
    void pickTable(const QString &table)
    {
        const auto found = Form5->ListBox1->findItems(table, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        Form5->ListBox1->setCurrentItem(found.first());
    }

    QString headerRow() const
    {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << Form5->StringGrid1->Cells(c, 0);
        return cells.join(QLatin1Char('|'));
    }

    EditFixture f;
    // Removes the directory with all its files when the test object is destroyed, after the last
    // test.
    QTemporaryDir m_dir;
    QString m_file;
    // Raised once for every run of init, data rows included, so it is unique within m_dir.
    int m_count = 0;
};

// Supplies a main with a QApplication, which the real windows need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file, not in a header.
QTEST_MAIN(TestDesigner)
#include "tst_designer.moc"
