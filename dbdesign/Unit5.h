#pragma once

#include <QWidget>

struct DiagramState;
class ModelHistory;
struct ElementSlot;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace platform {
class Connection;
class Query;
class StringGrid;
} // namespace platform

// "Описание Отношений в БД": the table designer of one object. It lists the
// fields of the new table, picks foreign keys among the tables and fields
// of the open model database, and creates the table there.
class TForm5 : public QWidget
{
    Q_OBJECT
public:
    TForm5(DiagramState &model, ModelHistory &history, platform::Connection &connection, platform::Query &query, QWidget *parent = nullptr);

    // Controls, in the order of the form.
    platform::StringGrid *StringGrid1; // the designed fields, one a row below the header
    QLabel *Label1;                    // "Field Name"
    QLineEdit *Edit1;                  // name of the field to add
    QLabel *Label2;                    // "Field type"
    QComboBox *ComboBox1;              // its type: "int", "char", "varchar"
    QLabel *Label8;                    // "Field Lengh"
    QLineEdit *Edit3;                  // its length, for a varchar
    QLabel *Label3;                    // "Internal key"
    QComboBox *Items;                  // "ID" and the added fields; shown only
    QLabel *Label4;                    // "Table Name"
    QLineEdit *Edit2;                  // name of the table
    QPushButton *Button2;              // "Create Table"
    QPushButton *Button1;              // "Add Field"
    QLabel *Label6;                    // "Tables in DB"
    QLabel *Label5;                    // "Fields in DB " and the table picked
    QLabel *Label7;                    // "Foreign Keys for field " and the field picked
    QListWidget *ListBox1;             // tables of the database
    QListWidget *ListBox2;             // fields of the table picked there
    QListWidget *ListBox3;             // keys recorded for the field picked in the grid
    QPushButton *Button3;              // "Add as Foreign Key"

    // The first free grid row; the design has NextRow - 1 fields.
    int NextRow = 2;
    // Field index of the grid row picked last.
    int SelectedField = 0;
    // The object being designed; null while the designer designs nothing.
    ElementSlot *DesignedSlot = nullptr;

    // "Создать таблицу": starts a design for the object of SelectedSlot and
    // shows the window.
    void openForSelected();
    // Handlers.
    void FormInit();                                // resets the designer for a new object
    void Button1Click();                            // "Add Field"
    void Button2Click();                            // "Create Table"
    void ListBox1Click();                           // a table picked in "Tables in DB"
    void StringGrid1SelectCell(int ACol, int ARow); // a field row picked in the grid
    void Button3Click();                            // "Add as Foreign Key"

    // The object of slot is gone: a design of it ends unrecorded.
    void elementDeleted(const ElementSlot &slot);
    // The model or the database changed under the designer: any design ends
    // unrecorded, and the window closes.
    void endDesign();

private:
    void createControls();
    QStringList tableNames();
    QStringList fieldNames(const QString &table);
    void listKeys();
    static QString selectedEntry(const QListWidget *list);

    DiagramState &m_model;
    ModelHistory &m_history;
    platform::Connection &m_connection;
    platform::Query &m_query;
};
