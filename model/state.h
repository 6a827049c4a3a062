#pragma once

#include "model/model.h"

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
};

// Pointer interaction state of the main window, one for the program's life.
struct InteractionState
{
    int Dragging = 0;
    int ResizeCorner = 0;
    int Panning = 0;
    int ArchPending = 0;
    int DragOffsetX = 0;
    int DragOffsetY = 0;
    int ResizeLastX = 0;
    int ResizeLastY = 0;
    int PanLastX = 0;
    int PanLastY = 0;
    int ArchFromObject = 0;
    int PendingShiftX = 0;
    int PendingShiftY = 0;
    body *ArchFirst = nullptr;
    body *ArchSecond = nullptr;
};
