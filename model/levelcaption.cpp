#include "model/levelcaption.h"

#include "model/model.h"

#include <QRegularExpression>

namespace {

// The root's ID is 0; every other level's is its process's.
QString captionOf(const QString &levelId)
{
    return QStringLiteral("Диаграмма А") + levelId;
}

} // namespace

QString RootLevelCaption()
{
    return captionOf(QStringLiteral("0"));
}

QString ChildLevelCaption(const body &process)
{
    return captionOf(process.ID);
}

QString LevelCaption(const list &level)
{
    if (level.Parent)
        for (const ElementSlot &slot : level.Parent->ElementSlots)
            if (slot.Used && slot.Element->Decomposed && slot.Element->Child.get() == &level)
                return ChildLevelCaption(*slot.Element);
    return RootLevelCaption();
}

bool IsLevelCaption(const QString &text)
{
    // A level ID is the path of its process: ordinals joined by dots.
    static const QRegularExpression caption(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(captionOf(QString())) + QStringLiteral("[0-9]+(\\.[0-9]+)*")));
    return caption.match(text).hasMatch();
}
