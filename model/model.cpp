#include "model/model.h"

body::~body() = default;

std::unique_ptr<list> NewLevel(list *parent, const QString &levelId)
{
    auto level = std::make_unique<list>();
    level->Parent = parent;
    level->LevelID = levelId;
    return level;
}

std::optional<int> FirstFreeSlot(const list &level)
{
    for (int i = 0; i < MaxElements; ++i)
        if (!level.ElementSlots[i].Used)
            return i;
    return std::nullopt;
}

std::optional<int> FirstFreeArch(const list &level)
{
    for (int i = 0; i < MaxArches; ++i)
        if (!level.ArchSlots[i].Used)
            return i;
    return std::nullopt;
}

void DeselectAll(list &level)
{
    for (ElementSlot &slot : level.ElementSlots)
        if (slot.Used)
            slot.Element->Selected = 0;
}

void SetupElement(body &element, int X, int Y, int Length, int Width, int Kind)
{
    element.X = X;
    element.Y = Y;
    element.Length = Length;
    element.Width = Width;
    element.Kind = Kind;
    element.Selected = 0;
}
