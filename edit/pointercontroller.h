#pragma once

#include "edit/editcontext.h"
#include "platform/mousebutton.h"

// The pointer on the canvas: picking, dragging, resizing by a corner,
// shifting the whole level, linking elements with arches and opening the
// menu of an element.
class PointerController
{
public:
    explicit PointerController(const EditContext &context) : m_context(context) {}

    void press(platform::MouseButton button, int x, int y);
    void move(int x, int y);
    void release();

    // "Set Arches" was clicked.
    void archModeChanged(bool checked);

private:
    void selectSlot(int i);
    void startDrag(const body &e, int x, int y);
    void startResize(int i, int corner, int x, int y);
    // Answers whether the press finished an arch pick.
    bool archStep(body &e, int x, int y);
    void pickFirstEnd(body &e, int x, int y);
    void finishArch(body &second);
    // Whether the level has the arch the pending one would be.
    bool joinedAlready(const body &second, int secondShiftX) const;

    EditContext m_context;
};
