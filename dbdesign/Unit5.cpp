/*
 * Lets the user design a table for the selected model element, creates it in the database and
 * records it in the model. openForSelected starts a design through FormInit, which fixes the slot
 * being designed; the buttons then add fields and foreign keys until Button2Click runs the
 * statement. Grid row 0 is the header and row r holds field r - 1, the index by which the
 * element's keys are stored. Added fields live only in the grid until the table is made, while
 * keys go into the element at once. A null DesignedSlot means that no design is under way.
 */
#include "dbdesign/Unit5.h"

#include "core/error.h"
#include "database/database.h"
#include "dbdesign/tabledesign.h"
#include "history/modelhistory.h"
#include "model/state.h"
#include "widgets/formcontrols.h"
#include "widgets/handler.h"
#include "widgets/seams.h"
#include "widgets/stringgrid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

void setLabel(QLabel *l, const QString &text)
{
    l->setText(text);
    // These labels are placed at fixed positions, so each must be resized itself or a longer text
    // would be cut off.
    l->adjustSize();
}

void fill(QListWidget *list, const QStringList &entries)
{
    // Clearing a list changes its current row; unblocked, ListBox1 would run ListBox1Click with
    // nothing selected, and selectedEntry would throw.
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(entries);
}

void select(QListWidget *list, int entry)
{
    const QSignalBlocker quiet(list);
    // An entry past the end, as with entry 0 of an empty list, becomes -1, which is Qt's "no
    // current row".
    list->setCurrentRow(entry < list->count() ? entry : -1);
}

} // namespace

// The model, history, connection and query are kept as references and not owned, so they must
// outlive the window.
TForm5::TForm5(
    DiagramState &model, ModelHistory &history, platform::Connection &connection, platform::Query &query, QWidget *parent)
    : QWidget(parent, SecondaryWindow), m_model(model), m_history(history), m_connection(connection), m_query(query)
{
    setUpWindow(this, "Form5", QStringLiteral("Описание Отношений в БД"), {199, 151}, clientOf({701, 441}));
    createControls();
}

void TForm5::createControls()
{
    StringGrid1 = placed(new platform::StringGrid(4, this), "StringGrid1", {8, 8, 457, 161});
    StringGrid1->setColWidths({133, 102, 86, 103});
    StringGrid1->setDefaultRowHeight(18);
    StringGrid1->setRowCount(NextRow);

    Label1 = placedLabel(this, "Label1", QStringLiteral("Field Name"), 480, 24);
    Edit1 = placed(new QLineEdit(QStringLiteral("Age"), this), "Edit1", {544, 16, 137, 21});
    Label2 = placedLabel(this, "Label2", QStringLiteral("Field type"), 488, 56);
    ComboBox1 = placed(new QComboBox(this), "ComboBox1", {544, 48, 137, 21});
    ComboBox1->setEditable(true);
    // Pressing Enter on a typed type does not add it to the choices; Button1Click checks whatever
    // text stands there.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    for (const QString &type : TypeNames)
        ComboBox1->addItem(type);
    ComboBox1->setCurrentIndex(0);
    Label8 = placedLabel(this, "Label8", QStringLiteral("Field Lengh"), 480, 88);
    Edit3 = placed(new QLineEdit(QStringLiteral("32"), this), "Edit3", {544, 80, 137, 21});
    Label3 = placedLabel(this, "Label3", QStringLiteral("Internal key"), 480, 120);
    Items = placed(new QComboBox(this), "Items", {544, 112, 137, 21});
    Items->addItem(QStringLiteral("ID"));
    Label4 = placedLabel(this, "Label4", QStringLiteral("Table Name"), 480, 152);
    Edit2 = placed(new QLineEdit(QStringLiteral("NewTable"), this), "Edit2", {544, 144, 137, 21});
    Button2 = placed(new QPushButton(QStringLiteral("Create Table"), this), "Button2", {488, 176, 97, 25});
    Button1 = placed(new QPushButton(QStringLiteral("Add Field"), this), "Button1", {592, 176, 91, 25});
    Label6 = placedLabel(this, "Label6", QStringLiteral("Tables in DB"), 48, 184);
    Label5 = placedLabel(this, "Label5", QStringLiteral("Fields in DB New"), 192, 184);
    Label7 = placedLabel(this, "Label7", QStringLiteral("Foreign Keys for field ID"), 328, 184);
    ListBox1 = placed(new QListWidget(this), "ListBox1", {8, 208, 145, 153});
    ListBox2 = placed(new QListWidget(this), "ListBox2", {160, 208, 137, 153});
    ListBox3 = placed(new QListWidget(this), "ListBox3", {304, 208, 169, 161});
    Button3 = placed(new QPushButton(QStringLiteral("Add as Foreign Key"), this), "Button3", {8, 376, 193, 25});

    QWidget *order[] = {Button1, StringGrid1, Edit1, ComboBox1, Items, Button2, Edit2, ListBox1, ListBox2, Button3,
        ListBox3, Edit3};
    // Qt sets the tab order in pairs, so each control is chained to the one before it; the array's
    // order is the order of focus.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    using platform::connectHandler;
    connectHandler(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectHandler(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectHandler(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    // Follows the current row rather than the mouse, so moving through the list with the keyboard
    // refreshes the fields too.
    connectHandler(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    connect(StringGrid1, &platform::StringGrid::selectCell, this,
        [this](int column, int row) { platform::runHandler([&] { StringGrid1SelectCell(column, row); }); });
}

// Listing opens the connection as it is set (an open one stays as it is);
// before a load it names no file, and the open says so.
QStringList TForm5::tableNames()
{
    m_connection.Open();
    return m_connection.GetTableNames();
}

QStringList TForm5::fieldNames(const QString &table)
{
    m_connection.Open();
    return m_connection.GetFieldNames(table);
}

QString TForm5::selectedEntry(const QListWidget *list)
{
    const int entry = list->currentRow();
    // Qt answers -1 when no row is current; the throw stops a caller before it uses a missing
    // item.
    if (entry < 0 || entry >= list->count())
        throw platform::Error(QStringLiteral("List index out of bounds (%1)").arg(entry));
    return list->item(entry)->text();
}

void TForm5::openForSelected()
{
    ElementSlot *slot = m_model.SelectedSlot;
    if (!slot || !slot->Used || !slot->Element)
        return;
    // Comes before the keys are cleared and the window is shown: if it throws, the element's keys
    // are untouched and the window is not raised.
    FormInit();
    // Keys of an abandoned design of this object are dropped; their texts
    // are overwritten as new keys come.
    if (slot->Element->TableMade == 0)
        slot->Element->ForeignKeyCounts.fill(0);
    show();
    raise();
    activateWindow();
}

void TForm5::FormInit()
{
    // What the database holds is read first: when it cannot be read, the
    // designer stays as it was and does not open.
    QStringList tables = tableNames();
    if (tables.isEmpty())
        throw platform::Error(QStringLiteral("List index out of bounds (0): the database holds no table."));
    // The model's own tables are dropped and made again by every save: a
    // key into them would lead nowhere.
    tables.removeIf(IsModelTable);
    const QString first = tables.value(0);
    // With only model tables in the database, first is empty, which sorts before "0", so no fields
    // are asked for. A name such as "Orders" sorts after it, and its fields are read.
    const bool listFields = first.compare(QStringLiteral("0")) > 0;
    const QStringList fields = listFields ? fieldNames(first) : QStringList();

    // NextRow is both the number of grid rows in use and the index of the next field's row: 2
    // stands for the header and "ID".
    NextRow = 2;
    SelectedField = 0;
    // The slot is held for the whole design, so selecting another element meanwhile does not
    // redirect the keys or the finished table.
    DesignedSlot = m_model.SelectedSlot;

    const QStringList header{QStringLiteral("Field name"), QStringLiteral("Field type"), QStringLiteral("Field length"),
        QStringLiteral("Key")};
    const QStringList idRow{QStringLiteral("ID"), QStringLiteral("int"), QStringLiteral("4"), QStringLiteral("Internal")};
    {
        // Keeps StringGrid1SelectCell from running in the middle of the reset; the label, key list
        // and button it would set are set by hand below.
        const QSignalBlocker quiet(StringGrid1);
        // Shrinking to two rows drops the fields of an earlier design.
        StringGrid1->setRowCount(NextRow);
        for (int c = 0; c < 4; ++c) {
            StringGrid1->setCells(c, 0, header[c]);
            StringGrid1->setCells(c, 1, idRow[c]);
        }
        StringGrid1->setRow(1);
    }
    Items->clear();
    Items->addItem(QStringLiteral("ID"));

    fill(ListBox1, tables);
    // Fields kept from an earlier opening may be another file's: a key
    // picked from them would name a field that is not there.
    fill(ListBox2, fields);
    setLabel(Label5, QStringLiteral("Fields in DB ") + first);
    // Row 1, "ID", is the field picked; it takes no keys.
    setLabel(Label7, QStringLiteral("Foreign Keys for field ID"));
    ListBox3->clear();
    // Selected silently, because the first table's fields are already listed and ListBox1Click
    // would only read them again.
    select(ListBox1, 0);
    select(ListBox2, 0);
    Button3->setEnabled(false);
}

void TForm5::Button1Click()
{
    if (!DesignedSlot)
        return;
    const QString name = Edit1->text();
    // Starts at the header, so its text "Field name" is refused as a name just as "ID" and the
    // fields already added are.
    for (int r = 0; r < NextRow; ++r) {
        if (SameName(name, StringGrid1->Cells(0, r))) {
            platform::seams().messageBox(
                QStringLiteral("The field name \"%1\" is not accepted: the design already has \"%2\" in its grid.")
                    .arg(name, StringGrid1->Cells(0, r)));
            return;
        }
    }
    const int type = TypeIndex(ComboBox1->currentText());
    if (type < 0) {
        platform::seams().messageBox(
            QStringLiteral("The field type \"%1\" is not accepted: choose int, char or varchar.").arg(ComboBox1->currentText()));
        return;
    }
    // NextRow - 1 counts the fields with "ID": a fresh design has NextRow 2 and one field. The
    // limit also keeps each field's index below MaxFields, the bound that listKeys checks before
    // it reads the element's keys.
    if (NextRow - 1 >= MaxFields) {
        platform::seams().messageBox(
            QStringLiteral("A table holds at most %1 fields, \"ID\" included: \"%2\" is not added.").arg(MaxFields).arg(name));
        return;
    }

    const int r = NextRow;
    StringGrid1->setRowCount(r + 1);
    StringGrid1->setCells(0, r, name);
    // The grid takes the spelling from TypeNames, not the typed text, since these cells later go
    // into the create statement.
    StringGrid1->setCells(1, r, TypeNames[type]);
    StringGrid1->setCells(2, r, FieldLength(TypeNames[type], Edit3->text()));
    StringGrid1->setCells(3, r, QString());
    Items->addItem(name);
    NextRow = r + 1;
}

// Every refusal comes before the statement runs and leaves the window open with the design intact,
// so the user can correct it and try again.
void TForm5::Button2Click()
{
    if (!DesignedSlot)
        return;
    const QString table = Edit2->text();
    // Before the tables held: the program's own may not be there yet.
    if (const QString refusal = ReservedTableRefusal(table); !refusal.isEmpty()) {
        platform::seams().messageBox(refusal);
        return;
    }
    // FormInit took the model's own tables out of ListBox1, so the list alone would not show that
    // such a name is taken.
    bool taken = IsModelTable(table);
    for (int i = 0; !taken && i < ListBox1->count(); ++i)
        taken = SameName(table, ListBox1->item(i)->text());
    if (taken) {
        platform::seams().messageBox(
            QStringLiteral("The table name \"%1\" is not accepted: the database already holds a table of that name.")
                .arg(table));
        return;
    }
    if (m_model.TableCount >= MaxTableSlots) {
        platform::seams().messageBox(
            QStringLiteral("The model holds at most %1 designed tables: \"%2\" is not created.").arg(MaxTableSlots).arg(table));
        return;
    }
    QList<DesignedField> fields;
    // Skips the header but keeps "ID", so a field's place in the list equals its key index: grid
    // row 3 becomes fields[2], whose keys are in ForeignKeys[2].
    for (int r = 1; r < NextRow; ++r)
        fields.append({StringGrid1->Cells(0, r), StringGrid1->Cells(1, r), StringGrid1->Cells(2, r)});
    const TableStatement statement = CreateTableStatement(table, fields, m_connection);
    if (!statement.Refusal.isEmpty()) {
        platform::seams().messageBox(statement.Refusal);
        return;
    }

    // The query is handed in from outside and may hold an earlier statement, so its result, text
    // and parameters are cleared before this one runs.
    m_query.Close();
    m_query.SQL.clear();
    m_query.SQL << statement.Sql;
    m_query.clearParameters();
    m_query.ExecSQL();

    // Recorded only now that the database holds the table.
    RecordDesign(m_model, *DesignedSlot, table, fields);
    // No undo takes the table out of the database again: a step back past
    // this point would leave the model and the database out of step.
    m_history.forget();
    // Ends the design, so that the buttons do nothing until FormInit sets a slot again.
    DesignedSlot = nullptr;
    hide();
}

void TForm5::ListBox1Click()
{
    // Read first: with no row current this throws before the label or the field list changes.
    const QString table = selectedEntry(ListBox1);
    setLabel(Label5, QStringLiteral("Fields in DB ") + table);
    fill(ListBox2, fieldNames(table));
    select(ListBox2, 0);
}

void TForm5::StringGrid1SelectCell(int, int ARow)
{
    // Turns a grid row into a field index: row 1, "ID", gives 0 and row 3 gives 2. The header
    // gives -1, which listKeys and Button3Click both turn away.
    SelectedField = ARow - 1;
    Button3->setEnabled(ARow != 1);
    setLabel(Label7, QStringLiteral("Foreign Keys for field ") + StringGrid1->Cells(0, ARow));
    listKeys();
}

void TForm5::listKeys()
{
    ListBox3->clear();
    if (!DesignedSlot || SelectedField < 0 || SelectedField >= MaxFields)
        return;
    const body &e = *DesignedSlot->Element;
    // The count alone decides which keys are valid; texts stored beyond it may be left from a
    // dropped design.
    for (int k = 0; k < e.ForeignKeyCounts[SelectedField]; ++k)
        ListBox3->addItem(e.ForeignKeys[SelectedField][k]);
}

void TForm5::Button3Click()
{
    const int f = SelectedField;
    // "ID" takes no keys through the designer: its row greys the button out.
    if (!DesignedSlot || f < 1 || f >= NextRow - 1)
        return;
    body &e = *DesignedSlot->Element;
    if (e.ForeignKeyCounts[f] >= MaxForeignKeys) {
        platform::seams().messageBox(QStringLiteral("The field \"%1\" already has %2 foreign keys, the most a "
                                                    "field holds.")
                                         .arg(StringGrid1->Cells(0, f + 1))
                                         .arg(MaxForeignKeys));
        return;
    }
    // Both picks are read before the element changes, so a missing one throws with nothing stored.
    // The key reads "Table.Field", for example "Orders.ID".
    const QString key = selectedEntry(ListBox1) + QLatin1Char('.') + selectedEntry(ListBox2);
    // The count is the next free place: with one key stored, the new one goes to index 1 and the
    // count becomes 2. It must stay below MaxForeignKeys here, as checked above.
    e.ForeignKeys[f][e.ForeignKeyCounts[f]] = key;
    ++e.ForeignKeyCounts[f];
    listKeys();
    StringGrid1->setCells(3, f + 1, QStringLiteral("Foreign"));
}

// To be told of each deleted element: a design left open would keep pointing at its slot, and
// listKeys and Button3Click use the slot's Element without testing it.
void TForm5::elementDeleted(const ElementSlot &slot)
{
    if (DesignedSlot == &slot)
        endDesign();
}

// Creates nothing in the database. Keys already added stay in the element until openForSelected
// drops them at the next opening, if no table has been made for it.
void TForm5::endDesign()
{
    DesignedSlot = nullptr;
    hide();
}
