/*
 * Turns stored IDs and level paths into XML ids: dots become underscores, and a prefix per kind
 * keeps process 1.2 and object 1.2 apart.
 */
#include "bpmn/bpmnformat.h"

#include "storage/identifiers.h"

namespace bpmn {

QString XmlId(const QString &storedId)
{
    const DecodedID decoded = DecodeStoredID(storedId);
    // A switch's ID still ends in its letter here, which the chop removes.
    QString digits = decoded.ID;
    if (decoded.Kind == Switch)
        digits.chop(1);
    digits.replace(QLatin1Char('.'), QLatin1Char('_'));
    switch (decoded.Kind) {
    case Process:
        return QLatin1String("P_") + digits;
    case Switch:
        return QLatin1String("S_") + digits;
    case Object:
        break;
    }
    return QLatin1String("O_") + digits;
}

QString LevelKey(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("0");
    return QString(path).replace(QLatin1Char('.'), QLatin1Char('_'));
}

} // namespace bpmn
