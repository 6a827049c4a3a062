#include "model/levelcaption.h"

#include "model/model.h"

QString RootLevelCaption()
{
    return QStringLiteral("Диаграмма А0");
}

QString ChildLevelCaption(const body &process)
{
    return QStringLiteral("Диаграмма А") + process.ID;
}

QString LevelCaption(const list &level)
{
    if (level.Parent)
        for (const ElementSlot &slot : level.Parent->ElementSlots)
            if (slot.Used && slot.Element->Decomposed && slot.Element->Child.get() == &level)
                return ChildLevelCaption(*slot.Element);
    return RootLevelCaption();
}
