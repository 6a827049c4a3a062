/*
 * Walks the designed tables, their fields and their keys in stored order, with DesignedFields and
 * KeysOf as loop bounds so that a count out of range in a body cannot overrun its arrays.
 */
#include "dbdesign/outline.h"

#include "dbdesign/conceptuallayout.h"
#include "model/state.h"

QStringList DesignOutline(const DiagramState &model)
{
    static const QString all = QStringLiteral(" ..all");
    QStringList lines;
    for (const body *e : DesignedTables(model)) {
        lines << e->TableName + all;
        for (int f = 0; f < DesignedFields(*e); ++f) {
            lines << QStringLiteral("  ") + e->FieldNames[f] + all;
            for (int k = 0; k < KeysOf(*e, f); ++k)
                lines << QStringLiteral("    ") + e->ForeignKeys[f][k] + all;
        }
    }
    return lines;
}
