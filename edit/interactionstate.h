#pragma once

struct body;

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
    // Several picked elements dragged together, and the rubber band drawn
    // from an empty spot to pick them.
    int GroupDragging = 0;
    int Banding = 0;
    int GroupLastX = 0;
    int GroupLastY = 0;
    int BandStartX = 0;
    int BandStartY = 0;

    // Ends a pick, drag, resize or shift in progress: the model it works on
    // is being replaced or restored.
    void letGo()
    {
        ArchPending = 0;
        ArchFirst = nullptr;
        ArchSecond = nullptr;
        Dragging = 0;
        ResizeCorner = 0;
        Panning = 0;
        GroupDragging = 0;
        Banding = 0;
    }
};
