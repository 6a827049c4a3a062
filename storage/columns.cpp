/*
 * Tests elements and arches against what the columns hold and what a load accepts, and throws at
 * the first misfit. Texts too long go through check, which throws ColumnSizeError; the other tests
 * word their own fact and throw through notSaved. Either way the text names the element by its
 * stored ID, with its shown name where there is one. Nothing is changed or remembered here:
 * running counts belong to the caller.
 */
#include "storage/columns.h"

#include "core/error.h"
#include "core/showntext.h"

#include <cstdlib>

namespace {

// How a message names an element: its kind, its shown ID or name, and the
// ID it is stored under.
QString DescribeElement(const body &e, const QString &storedId)
{
    // Indexed by e.Kind, so the order must follow the values of ElementKind; a kind added there
    // needs an entry here, or the index runs past the end.
    static const QString kinds[]
        = {QStringLiteral("the object"), QStringLiteral("the process"), QStringLiteral("the switch")};
    QString text = kinds[e.Kind];
    // The name may be the very text that is too long, so only its first 40 characters are shown. A
    // nameless element falls back on its ID.
    if (!e.UpperName.isEmpty())
        text += QStringLiteral(" \"") + e.UpperName.left(40) + QLatin1Char('"');
    else if (!e.ID.isEmpty())
        text += QLatin1Char(' ') + e.ID;
    return text + QStringLiteral(" (stored as ") + storedId.left(60) + QLatin1Char(')');
}

// Lengths are in UTF-16 units, as QString::size counts them. A text of exactly width units passes.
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
    // The fact is kept apart as well as inside the message, so that a caller can put it in a
    // sentence about another write.
    throw ColumnSizeError(fact, QStringLiteral("The model was not saved: ") + fact + QStringLiteral(". Shorten it and save again."));
}

// The same in the words of the newer messages.
QString NamedElement(const body &e, const QString &storedId)
{
    QString text = KindName(e.Kind);
    // Unlike DescribeElement there is no fallback on e.ID: a nameless element is told by its
    // stored ID alone.
    if (!e.UpperName.isEmpty())
        text += QStringLiteral(" «") + platform::ShownText(e.UpperName, 40) + QStringLiteral("»");
    return text + QStringLiteral(" (хранится как ") + platform::ShownText(storedId) + QLatin1Char(')');
}

[[noreturn]] void notSaved(const QString &fact)
{
    throw platform::Error(QStringLiteral("Модель не сохранена: ") + fact);
}

} // namespace

void CheckAlternatives(const body &e, const QString &storedId)
{
    if (e.Kind != Switch || AlternativesFit(e.SwitchNum))
        return;
    // The number is shown without its sign, so -12 reads as 12. Widening to 64 bits first keeps
    // the lowest 32-bit value from overflowing.
    notSaved(QStringLiteral("у элемента %1 %2 альтернатив, а модель читает переключатель не более чем с %3. "
                            "Уменьшите их число и сохраните снова.")
                 .arg(NamedElement(e, storedId))
                 .arg(std::llabs(qint64(e.SwitchNum)))
                 .arg(MaxSwitchAlternatives));
}

void CheckArchKinds(const Arch &a, const QString &firstId, const QString &secondId)
{
    if (ArchJoins(a.First->Kind, a.Second->Kind))
        return;
    // Both names go in with one arg call, so a "%2" typed in the first is not taken for the place
    // of the second.
    notSaved(QStringLiteral("дуга от элемента %1 к элементу %2 соединяет то, что модель не читает: дуга соединяет "
                            "объект с процессом или переключателем. Удалите её и сохраните снова.")
                 .arg(NamedElement(*a.First, firstId), NamedElement(*a.Second, secondId)));
}

void CheckElementCount(qint64 count, const body &e, const QString &storedId)
{
    // The count includes this element: exactly MaxStoredRows passes, and the next one is the
    // element named.
    if (count <= MaxStoredRows)
        return;
    notSaved(QStringLiteral("с элементом %1 в модели больше %2 элементов, а загрузка читает не больше. Удалите "
                            "лишние и сохраните снова.")
                 .arg(NamedElement(e, storedId))
                 .arg(MaxStoredRows));
}

void CheckArchCount(qint64 count, const QString &firstId, const QString &secondId)
{
    if (count <= MaxStoredRows)
        return;
    notSaved(QStringLiteral("с дугой от %1 к %2 в модели больше %3 дуг, а загрузка читает не больше. Удалите "
                            "лишние и сохраните снова.")
                 .arg(platform::ShownText(firstId), platform::ShownText(secondId))
                 .arg(MaxStoredRows));
}

void CheckColumnSizes(const body &e, const QString &storedId)
{
    check(e, storedId, QStringLiteral("a stored ID"), QStringLiteral("Objects.ID"), storedId.size(), StoredIDWidth);
    check(e, storedId, QStringLiteral("a name"), QStringLiteral("Objects.UpperName"), e.UpperName.size(), NameWidth);
    check(e, storedId, QStringLiteral("a name"), QStringLiteral("Objects.LowerName"), e.LowerName.size(), NameWidth);
    // The texts below are stored only for an element whose table is made, so leftovers in other
    // elements do not stop a save.
    if (e.TableMade != 1)
        return;
    check(e, storedId, QStringLiteral("a table name"), QStringLiteral("Objects.TableName"), e.TableName.size(),
        NameWidth);
    for (int f = 0; f < e.FieldCount; ++f) {
        // A field that refers to nothing makes no row in Relations.
        if (e.ForeignKeyCounts[f] == 0)
            continue;
        // FirstField is stored as "Table.Field", and the 1 is the dot: "Orders" with "ClientID"
        // takes 6 + 1 + 8 = 15.
        check(e, storedId, QStringLiteral("a key field"), QStringLiteral("Relations.FirstField"),
            e.TableName.size() + 1 + e.FieldNames[f].size(), NameWidth);
        // A referenced field is stored just as it is held, so nothing is added to its length.
        for (int k = 0; k < e.ForeignKeyCounts[f]; ++k)
            check(e, storedId, QStringLiteral("a referenced field"), QStringLiteral("Relations.SecondField"),
                e.ForeignKeys[f][k].size(), NameWidth);
    }
}
