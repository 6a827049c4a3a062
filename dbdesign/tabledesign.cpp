/*
 * Checks a table design, turns it into SQL and then into model data. CreateTableStatement stops at
 * the first entry it refuses; its Sql is to be run only when Refusal is empty, and RecordDesign
 * follows once the database has accepted it. Names the program keeps for itself are a separate
 * question for ReservedTableRefusal, which CreateTableStatement does not ask.
 */
#include "dbdesign/tabledesign.h"

#include "database/database.h"
#include "database/serverteam.h"
#include "model/state.h"

#include <QRegularExpression>

bool SameName(const QString &a, const QString &b)
{
    return QString::localeAwareCompare(a.toLower(), b.toLower()) == 0;
}

bool IsModelTable(const QString &name)
{
    for (const char *table : {"Objects", "Arches", "Relations"})
        if (name.compare(QLatin1String(table), Qt::CaseInsensitive) == 0)
            return true;
    return IsProgramTable(name);
}

bool IsProgramTable(const QString &name)
{
    // As storage/revision.h and recovery/recoveryorigin.h name them; the
    // designer sees neither layer.
    for (const char *table : {"ModelRevision", "RecoveryOrigin", "Recovery.Origin"})
        if (name.compare(QLatin1String(table), Qt::CaseInsensitive) == 0)
            return true;
    return name.compare(platform::TeamTable(), Qt::CaseInsensitive) == 0;
}

QString ReservedTableRefusal(const QString &table)
{
    // Only the program's own tables are refused here; Objects, Arches and Relations, which
    // IsModelTable adds, yield an empty text.
    if (!IsProgramTable(table))
        return QString();
    return QStringLiteral("The table name \"%1\" is not accepted: the program keeps that name for a table of its own.")
        .arg(table);
}

int TypeIndex(const QString &text)
{
    for (int i = 0; i < int(TypeNames.size()); ++i)
        if (text.compare(TypeNames[i], Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString FieldLength(const QString &type, const QString &lengthText)
{
    // The typed length counts for neither int nor char: a char with 30 typed still shows 1.
    if (type == TypeNames[0])
        return QStringLiteral("4");
    if (type == TypeNames[1])
        return QStringLiteral("1");
    return lengthText;
}

TableStatement CreateTableStatement(const QString &table, const QList<DesignedField> &fields,
                                    const platform::Connection &connection)
{
    if (const QString refusal = connection.nameRefusal(table); !refusal.isEmpty())
        return {{}, QStringLiteral("The table name \"%1\" is not accepted: %2").arg(table, refusal)};
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    QStringList columns;
    for (int i = 0; i < fields.size(); ++i) {
        const DesignedField &f = fields[i];
        if (const QString refusal = connection.nameRefusal(f.Name); !refusal.isEmpty())
            return {{}, QStringLiteral("The name \"%1\" of field %2 is not accepted: %3").arg(f.Name).arg(i + 1).arg(refusal)};
        QString column = connection.quoteName(f.Name) + QLatin1Char(' ');
        const int type = TypeIndex(f.Type);
        if (type < 0)
            return {{}, QStringLiteral("The type \"%1\" of the field \"%2\" is not accepted: a field is int, char or varchar.")
                            .arg(f.Type, f.Name)};
        // Writes the spelling of TypeNames, not the typed one: a field typed as VARCHAR with
        // length 20 ends as its quoted name followed by varchar(20).
        column += TypeNames[type];
        if (type == 2) {
            // The length stays text and is never converted to a number. An empty one is refused
            // too, since the pattern needs at least one digit.
            if (!digits.match(f.Length).hasMatch())
                return {{}, QStringLiteral("The length \"%1\" of the field \"%2\" is not accepted: a varchar length "
                                           "is written in digits only.")
                                .arg(f.Length, f.Name)};
            column += QLatin1Char('(') + f.Length + QLatin1Char(')');
        }
        columns << column;
    }
    return {QStringLiteral("create table %1 (%2)").arg(connection.quoteName(table), columns.join(QStringLiteral(", "))), {}};
}

// The slot must hold an element and the fields must fit its arrays, as neither is checked here.
// Only names and types are kept; the lengths are dropped.
void RecordDesign(DiagramState &model, ElementSlot &slot, const QString &table, const QList<DesignedField> &fields)
{
    body &e = *slot.Element;
    e.TableMade = 1;
    e.TableName = table;
    e.FieldCount = int(fields.size());
    // Each call appends an entry, so a design is to be recorded once. The entry points to slot
    // itself, which must therefore stay at its address.
    model.TableSlots[model.TableCount++] = &slot;
    for (int f = 0; f < fields.size(); ++f) {
        e.FieldNames[f] = fields[f].Name;
        e.FieldTypes[f] = fields[f].Type;
    }
}
