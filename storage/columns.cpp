#include "storage/columns.h"

#include "core/error.h"

namespace {

// How a message names an element: its kind, its shown ID or name, and the
// ID it is stored under.
QString DescribeElement(const body &e, const QString &storedId)
{
    static const QString kinds[]
        = {QStringLiteral("the object"), QStringLiteral("the process"), QStringLiteral("the switch")};
    QString text = kinds[e.Kind];
    if (!e.UpperName.isEmpty())
        text += QStringLiteral(" \"") + e.UpperName.left(40) + QLatin1Char('"');
    else if (!e.ID.isEmpty())
        text += QLatin1Char(' ') + e.ID;
    return text + QStringLiteral(" (stored as ") + storedId.left(60) + QLatin1Char(')');
}

void check(
    const body &e, const QString &storedId, const QString &what, const QString &column, qsizetype length, int width)
{
    if (length <= width)
        return;
    // User text goes in last: a "%1" in a name must stay as typed.
    const QString fact = DescribeElement(e, storedId)
        + QStringLiteral(" has %1 of %2 characters, and the column %3 holds at most %4")
              .arg(what)
              .arg(length)
              .arg(column)
              .arg(width);
    throw ColumnSizeError(fact, QStringLiteral("The model was not saved: ") + fact + QStringLiteral(". Shorten it and save again."));
}

} // namespace

void CheckColumnSizes(const body &e, const QString &storedId)
{
    check(e, storedId, QStringLiteral("a stored ID"), QStringLiteral("Objects.ID"), storedId.size(), StoredIDWidth);
    check(e, storedId, QStringLiteral("a name"), QStringLiteral("Objects.UpperName"), e.UpperName.size(), NameWidth);
    check(e, storedId, QStringLiteral("a name"), QStringLiteral("Objects.LowerName"), e.LowerName.size(), NameWidth);
    if (e.TableMade != 1)
        return;
    check(e, storedId, QStringLiteral("a table name"), QStringLiteral("Objects.TableName"), e.TableName.size(),
        NameWidth);
    for (int f = 0; f < e.FieldCount; ++f) {
        if (e.ForeignKeyCounts[f] == 0)
            continue;
        check(e, storedId, QStringLiteral("a key field"), QStringLiteral("Relations.FirstField"),
            e.TableName.size() + 1 + e.FieldNames[f].size(), NameWidth);
        for (int k = 0; k < e.ForeignKeyCounts[f]; ++k)
            check(e, storedId, QStringLiteral("a referenced field"), QStringLiteral("Relations.SecondField"),
                e.ForeignKeys[f][k].size(), NameWidth);
    }
}
