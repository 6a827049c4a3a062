#include "storage/identifiers.h"

#include "model/model.h"

namespace {

const QChar processSuffix(0x043F); // п
const QChar switchSuffix(u's');

} // namespace

QString KindSuffix(int kind)
{
    switch (kind) {
    case Process:
        return QString(processSuffix);
    case Switch:
        return QString(switchSuffix);
    default:
        return QString();
    }
}

QString ChildPath(const QString &path, int ordinal)
{
    return path.isEmpty() ? QString::number(ordinal) : path + QLatin1Char('.') + QString::number(ordinal);
}

QString StoredID(int kind, int ordinal, const QString &path)
{
    return ChildPath(path, ordinal) + KindSuffix(kind);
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
