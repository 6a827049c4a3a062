#pragma once

#include "model/model.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

// One row of Objects, as a load reads it by position: an element's fields
// with the name of its designed table. Kind is not stored; a load reads it
// from the ID.
struct ObjectRow : ElementFields
{
    QString TableName;
};

// One row of Arches.
struct ArchRow
{
    QString FirstObj_ID;
    QString SecondObj_ID;
    int FirstShiftX = 0;
    int FirstShiftY = 0;
    int SecondShiftX = 0;
    int SecondShiftY = 0;
    // The row's place in its table, for a reader that tells which it kept.
    int position = -1;
};

// Rows of a model file that a load did not take into the model: a save
// writes the model shown, so they would be gone after it.
struct UnreadRows
{
    int count = 0;
    // How the first few are named: the table and the row's key.
    QStringList first;

    // Read from a model database on a server, which the note names so.
    bool onServer = false;

    static constexpr int Named = 5;
    void add(const QString &row)
    {
        if (first.size() < Named)
            first << row;
        ++count;
    }
    // What the user is told after the load; empty when every row was read.
    QString note() const;
};

// Columns a load reads of each table, by position.
constexpr int ObjectColumnCount = 9;
constexpr int ArchColumnCount = 6;
constexpr int RelationColumnCount = 2;
// Refuses a table that has fewer columns than a load reads of it.
void RequireColumns(const char *table, qsizetype count, int needed);

// Rows as the engine returned them, columns by position. A row too short
// for its table, or a number column that is not a 32-bit integer, is
// refused with the row named; a NULL text reads as empty.
ObjectRow ObjectRowFrom(const std::vector<QVariant> &columns);
ArchRow ArchRowFrom(const std::vector<QVariant> &columns);
QString TextFrom(const QVariant &value);
// A column's value as a message names it: NULL, or its first 40
// characters in quotes.
QString ShownValue(const QVariant &value);

// The keyed reads a load makes of a stored model.
class StoredRows
{
public:
    virtual ~StoredRows() = default;

    // The first Objects row with this ID.
    virtual std::optional<ObjectRow> object(const QString &id) = 0;
    // Whether an Objects row has any of these IDs.
    virtual bool anyObject(const QStringList &ids) = 0;
    // The Arches rows with this ID at either end, in table order, in place
    // of what rows held.
    virtual void archesOf(const QString &id, std::vector<ArchRow> &rows) = 0;
    // SecondField of the Relations rows with this FirstField, in table order.
    virtual QStringList keysOf(const QString &firstField) = 0;
    // The column names of a table in the order the database lists them;
    // none when there is no such table.
    virtual QStringList fieldNames(const QString &table) = 0;
    // The load made an arch of this row: both its ends were found.
    virtual void kept(const ArchRow &) { }
};
