#pragma once

#include "model/model.h"
#include "storage/rows.h"

#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

// One row of Relations: a recorded key, "Table.Field" to "Table.Field".
struct RelationRow
{
    QString FirstField;
    QString SecondField;
};

// A designed table of the model, by the column names its fields read back as.
struct DesignedColumns
{
    QString table;
    QStringList fields;
};

// Everything a save writes, taken from the model in memory: the rows in the
// order the save writes them, and the designed tables a new file must hold
// so that a load finds their fields. Plain values only, so that another
// thread may write them while the model goes on changing.
struct ModelRows
{
    using Row = std::variant<ArchRow, RelationRow, ObjectRow>;
    std::vector<Row> rows;
    std::vector<DesignedColumns> tables;
};

// Numbers the elements of every level (their SlotIndex) and takes the rows.
// Throws platform::Error, naming the element, when a text is longer than its
// column or the model holds what a load would refuse (CheckAlternatives and
// the checks after it), before anything is written.
ModelRows CollectModelRows(list &root);
