/*
 * Writes stored IDs and reads them back by their last character alone. A process at ordinal 3
 * under path "1.2" is "1.2.3п" and decodes to "1.2.3"; a switch keeps its "s" in the decoded ID.
 */
#include "storage/identifiers.h"

#include <charconv>

namespace {

const QChar processSuffix(0x043F); // п
const QChar switchSuffix(u's');

} // namespace

QString StoredID(ElementKind kind, int ordinal, const QString &path)
{
    QString id;
    StoredIDInto(id, kind, ordinal, path);
    return id;
}

// path must not be id itself, which is emptied before path is copied in.
void StoredIDInto(QString &id, ElementKind kind, int ordinal, const QString &path)
{
    // ElementID(path, ordinal) and the suffix made in one text: the pieces
    // cost four allocations.
    char digits[12];
    const char *end = std::to_chars(digits, digits + sizeof digits, ordinal).ptr;
    id.resize(0);
    // The 2 is for the dot and the suffix.
    id.reserve(path.size() + (end - digits) + 2);
    id += path;
    if (!path.isEmpty())
        id += QLatin1Char('.');
    id += QLatin1String(digits, end);
    if (kind == Process)
        id += processSuffix;
    else if (kind == Switch)
        id += switchSuffix;
}

DecodedIDView DecodeStoredIDView(QStringView storedId)
{
    if (storedId.endsWith(processSuffix))
        return {Process, storedId.chopped(1)};
    if (storedId.endsWith(switchSuffix))
        return {Switch, storedId};
    return {Object, storedId};
}

DecodedID DecodeStoredID(const QString &storedId)
{
    const ElementKind kind = DecodeStoredIDView(storedId).Kind;
    // Without a suffix to cut, the answer shares storedId's text instead of copying it.
    return {kind, kind == Process ? storedId.chopped(1) : storedId};
}
