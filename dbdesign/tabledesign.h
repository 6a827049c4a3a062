#pragma once

#include <QList>
#include <QString>

#include <array>

struct DiagramState;
namespace platform {
class Connection;
}
struct ElementSlot;

// The type texts of the field-type list, by entry.
inline const std::array<QString, 3> TypeNames{QStringLiteral("int"), QStringLiteral("char"), QStringLiteral("varchar")};

// One field of a design as its grid row shows it.
struct DesignedField
{
    QString Name;
    QString Type;
    QString Length;
};

// Names compared as the designer compares them: both lower-cased (Cyrillic
// included), then by the locale's comparison.
bool SameName(const QString &a, const QString &b);

// One of the tables the model itself is stored in (Objects, Arches,
// Relations) or one the program keeps for itself (see IsProgramTable), in
// any letter case as SQLite names match.
bool IsModelTable(const QString &name);

// A table the program keeps beside the model in a file of its own making
// (ModelRevision, a recovery copy's origin under its names old and new,
// and the group that owns a model on a server), in any letter case: a designed table of that name would be taken
// for it, or dropped with it.
bool IsProgramTable(const QString &name);

// Why a table name is not the user's to design; empty when it is.
QString ReservedTableRefusal(const QString &table);

// The entry of TypeNames a typed or chosen type text stands for, letter case
// aside; -1 for any other text.
int TypeIndex(const QString &text);

// The length a new field's row shows: 4 for int, 1 for char, else the text.
QString FieldLength(const QString &type, const QString &lengthText);

// The CREATE TABLE statement of a design, or why an entry is not accepted.
struct TableStatement
{
    QString Sql;
    QString Refusal; // empty when Sql is good to run
};

// Every name must be one the connection's database can keep and is quoted
// as it quotes names; a varchar gets its length as its size, which must be
// written in digits only; int and char get no size.
TableStatement CreateTableStatement(const QString &table, const QList<DesignedField> &fields,
                                    const platform::Connection &connection);

// Records a design the database accepted in the object of slot and enters
// the object in TableSlots.
void RecordDesign(DiagramState &model, ElementSlot &slot, const QString &table, const QList<DesignedField> &fields);
