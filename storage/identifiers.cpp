#include "storage/identifiers.h"

namespace {

const QChar processSuffix(0x043F); // п
const QChar switchSuffix(u's');

// The suffix that ends the stored ID of an element of the given kind.
QString kindSuffix(ElementKind kind)
{
    switch (kind) {
    case Process:
        return QString(processSuffix);
    case Switch:
        return QString(switchSuffix);
    case Object:
        break;
    }
    return QString();
}

} // namespace

QString StoredID(ElementKind kind, int ordinal, const QString &path)
{
    return ElementID(path, ordinal) + kindSuffix(kind);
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
