/*
 * Turns raw query rows into the typed rows a load works with, and words what the user reads about
 * rows refused or left out. Both row builders check the column count first, then take the texts,
 * then the numbers, so that a refusal can name the row by the ID already read. A failed check
 * throws platform::Error, so no half-filled row is returned.
 */
#include "storage/rows.h"

#include "core/error.h"

#include <limits>

namespace {

// The order is that of the positions ObjectRowFrom reads: a refusal looks the name up by the same
// index as the value.
const char *const objectColumns[]
    = {"ID", "UpperName", "LowerName", "TableName", "X", "Y", "Width", "Length", "SwitchNum"};
const char *const archColumns[]
    = {"FirstObj_ID", "SecondObj_ID", "FirstShiftX", "FirstShiftY", "SecondShiftX", "SecondShiftY"};

// Only the engine's integer storage holds a number of the model: a text, a
// real or a NULL in its place is a file this program did not write.
bool integerFrom(const QVariant &v, int &n)
{
    const int type = v.metaType().id();
    // The null test stands beside the type test because a null QVariant can still carry an integer
    // type.
    if (!v.isNull() && (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::ULongLong)) {
        // The engine's own type read in place: a conversion per number is
        // a tenth of a load.
        const qlonglong value = type == QMetaType::LongLong ? *static_cast<const qlonglong *>(v.constData())
                                                             : v.toLongLong();
        // Checked before the narrowing: 2147483648 is refused rather than wrapped to a negative
        // int, and n keeps its old value.
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
            n = int(value);
            return true;
        }
    }
    return false;
}

// The columns from first on as integers; a refusal names the row, which is
// made only then.
template<typename Name>
void integersFrom(const std::vector<QVariant> &c, int first, std::initializer_list<int *> into, const Name &rowName,
    const char *const *columns)
{
    // One index serves both the cell and its name: with first 4, the third target is c[6], named
    // "Width" for Objects.
    int i = first;
    for (int *n : into) {
        // Both values go into one arg call, so a "%2" inside the shown text is not taken for a
        // placeholder.
        if (!integerFrom(c[size_t(i)], *n))
            throw platform::Error(QStringLiteral("The model was not loaded: the row ") + rowName()
                + QStringLiteral(" holds %1 in its column %2, which is not a 32-bit integer.")
                      .arg(ShownValue(c[size_t(i)]), QLatin1String(columns[i])));
        ++i;
    }
}

} // namespace

void RequireColumns(const char *table, qsizetype count, int needed)
{
    if (count < needed)
        throw platform::Error(QStringLiteral("The model was not loaded: the table %1 has %2 columns, %3 are needed.")
                                  .arg(QLatin1String(table))
                                  .arg(count)
                                  .arg(needed));
}

QString ShownValue(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    return QLatin1Char('"') + value.toString().left(40) + QLatin1Char('"');
}

QString TextFrom(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

ObjectRow ObjectRowFrom(const std::vector<QVariant> &c)
{
    // Has to come before c[0], as the indexing below is unchecked.
    RequireColumns("Objects", qsizetype(c.size()), ObjectColumnCount);
    ObjectRow r;
    r.ID = TextFrom(c[0]);
    r.UpperName = TextFrom(c[1]);
    r.LowerName = TextFrom(c[2]);
    r.TableName = TextFrom(c[3]);
    // The lambda holds r by reference and reads the ID already set above.
    integersFrom(c, 4, {&r.X, &r.Y, &r.Width, &r.Length, &r.SwitchNum},
        [&] { return QStringLiteral("Objects \"") + r.ID + QLatin1Char('"'); }, objectColumns);
    return r;
}

ArchRow ArchRowFrom(const std::vector<QVariant> &c)
{
    RequireColumns("Arches", qsizetype(c.size()), ArchColumnCount);
    ArchRow r;
    r.FirstObj_ID = TextFrom(c[0]);
    r.SecondObj_ID = TextFrom(c[1]);
    integersFrom(c, 2, {&r.FirstShiftX, &r.FirstShiftY, &r.SecondShiftX, &r.SecondShiftY},
        [&] {
            return QStringLiteral("Arches \"") + r.FirstObj_ID + QStringLiteral("\" to \"") + r.SecondObj_ID
                + QLatin1Char('"');
        },
        archColumns);
    return r;
}

QString UnreadRows::note() const
{
    if (count == 0)
        return QString();
    QString named = first.join(QStringLiteral(", "));
    // With 7 rows unread, first holds 5 names and the ellipsis stands for the other 2.
    if (count > first.size())
        named += QStringLiteral(", …");
    const QString source = onServer ? QStringLiteral("model database") : QStringLiteral("model file");
    // The names are appended after the arg calls, so a percent sign in a stored key stays as it
    // is.
    return (count == 1 ? QStringLiteral("1 row of the %1 was not read").arg(source)
                       : QStringLiteral("%1 rows of the %2 were not read").arg(count).arg(source))
        + QStringLiteral(" (") + named
        + QStringLiteral("): they have no place in the model (an ID past a gap in the numbering or repeated, an "
                         "arch end or a key field that names nothing). A save writes the model as shown and will "
                         "not keep them.");
}
