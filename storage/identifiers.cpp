#include "storage/identifiers.h"

namespace {

const QChar processSuffix(0x043F); // п
const QChar switchSuffix(u's');

} // namespace

QString StoredID(ElementKind kind, int ordinal, const QString &path)
{
    // ElementID(path, ordinal) and the suffix made in one text: a load asks
    // for one ID per element, and the pieces cost four allocations.
    char digits[12];
    int n = 0;
    qint64 rest = ordinal;
    const bool negative = rest < 0;
    if (negative)
        rest = -rest;
    do {
        digits[n++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    QString id;
    id.reserve(path.size() + n + 3);
    id += path;
    if (!path.isEmpty())
        id += QLatin1Char('.');
    if (negative)
        id += QLatin1Char('-');
    while (n > 0)
        id += QLatin1Char(digits[--n]);
    if (kind == Process)
        id += processSuffix;
    else if (kind == Switch)
        id += switchSuffix;
    return id;
}

DecodedID DecodeStoredID(const QString &storedId)
{
    if (storedId.endsWith(processSuffix))
        return {Process, storedId.chopped(1)};
    // A switch keeps its suffix in memory: it tells it apart from an object.
    if (storedId.endsWith(switchSuffix))
        return {Switch, storedId};
    return {Object, storedId};
}
