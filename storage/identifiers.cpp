#include "storage/identifiers.h"

#include <charconv>

namespace {

const QChar processSuffix(0x043F); // п
const QChar switchSuffix(u's');

} // namespace

QString StoredID(ElementKind kind, int ordinal, const QString &path)
{
    // ElementID(path, ordinal) and the suffix made in one text: a load asks
    // for one ID per element, and the pieces cost four allocations.
    char digits[12];
    const char *end = std::to_chars(digits, digits + sizeof digits, ordinal).ptr;
    QString id;
    id.reserve(path.size() + (end - digits) + 2);
    id += path;
    if (!path.isEmpty())
        id += QLatin1Char('.');
    id += QLatin1String(digits, end);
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
