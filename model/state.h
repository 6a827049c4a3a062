#pragma once

#include "model/model.h"

#include <QtGlobal>

#include <array>
#include <memory>

// What the main window keeps of the model: the tree, the level shown, the
// slot last picked and the objects that carry a designed table.
struct DiagramState
{
    list *CurrentLevel = nullptr;
    std::unique_ptr<list> RootLevel;
    ElementSlot *SelectedSlot = nullptr;
    int TableCount = 0;
    std::array<ElementSlot *, MaxTableSlots> TableSlots{};
    // The revision of the stored model that the one shown was loaded or
    // saved as; a save refuses to write over a later one.
    qint64 LoadedRevision = 0;
};
