#include "storage/rows.h"

#include "platform/error.h"

#include <limits>

namespace {

const char *const objectColumns[]
    = {"ID", "UpperName", "LowerName", "TableName", "X", "Y", "Width", "Length", "SwitchNum"};
const char *const archColumns[]
    = {"FirstObj_ID", "SecondObj_ID", "FirstShiftX", "FirstShiftY", "SecondShiftX", "SecondShiftY"};

// Only the engine's integer storage holds a number of the model: a text, a
// real or a NULL in its place is a file this program did not write.
int integerFrom(const QVariant &v, const QString &row, const char *column)
{
    const int type = v.metaType().id();
    if (!v.isNull() && (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::ULongLong)) {
        const qlonglong n = v.toLongLong();
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return int(n);
    }
    throw platform::Error(QStringLiteral("The model was not loaded: the row ") + row
        + QStringLiteral(" holds %1 in its column %2, which is not a 32-bit integer.")
              .arg(ShownValue(v), QLatin1String(column)));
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
    RequireColumns("Objects", qsizetype(c.size()), ObjectColumnCount);
    ObjectRow r;
    r.ID = TextFrom(c[0]);
    r.UpperName = TextFrom(c[1]);
    r.LowerName = TextFrom(c[2]);
    r.TableName = TextFrom(c[3]);
    const QString name = QStringLiteral("Objects \"") + r.ID + QLatin1Char('"');
    r.X = integerFrom(c[4], name, objectColumns[4]);
    r.Y = integerFrom(c[5], name, objectColumns[5]);
    r.Width = integerFrom(c[6], name, objectColumns[6]);
    r.Length = integerFrom(c[7], name, objectColumns[7]);
    r.SwitchNum = integerFrom(c[8], name, objectColumns[8]);
    return r;
}

ArchRow ArchRowFrom(const std::vector<QVariant> &c)
{
    RequireColumns("Arches", qsizetype(c.size()), ArchColumnCount);
    ArchRow r;
    r.FirstObj_ID = TextFrom(c[0]);
    r.SecondObj_ID = TextFrom(c[1]);
    const QString name
        = QStringLiteral("Arches \"") + r.FirstObj_ID + QStringLiteral("\" to \"") + r.SecondObj_ID + QLatin1Char('"');
    r.FirstShiftX = integerFrom(c[2], name, archColumns[2]);
    r.FirstShiftY = integerFrom(c[3], name, archColumns[3]);
    r.SecondShiftX = integerFrom(c[4], name, archColumns[4]);
    r.SecondShiftY = integerFrom(c[5], name, archColumns[5]);
    return r;
}

QString UnreadRows::note() const
{
    if (count == 0)
        return QString();
    QString named = first.join(QStringLiteral(", "));
    if (count > first.size())
        named += QStringLiteral(", …");
    const QString source = onServer ? QStringLiteral("model database") : QStringLiteral("model file");
    return (count == 1 ? QStringLiteral("1 row of the %1 was not read").arg(source)
                       : QStringLiteral("%1 rows of the %2 were not read").arg(count).arg(source))
        + QStringLiteral(" (") + named
        + QStringLiteral("): they have no place in the model (an ID past a gap in the numbering or repeated, an "
                         "arch end or a key field that names nothing). A save writes the model as shown and will "
                         "not keep them.");
}
