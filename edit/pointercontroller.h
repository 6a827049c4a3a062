#pragma once

#include "core/mousebutton.h"
#include "edit/editcontext.h"

#include <Qt>

#include <optional>

// The pointer on the canvas: picking, dragging, resizing by a corner,
// shifting the whole level, linking elements with arches and opening the
// menu of an element or an arch. With Ctrl a press adds an element to the
// pick or takes it out; with Shift a drag from an empty spot picks by a
// rubber band; a drag on one of several picked elements moves them all.
class PointerController
{
public:
    explicit PointerController(const EditContext &context) : m_context(context) {}

    void press(platform::MouseButton button, int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void move(int x, int y);
    void release(int x, int y);

    // "Set Arches" was clicked.
    void archModeChanged(bool checked);

private:
    void selectSlot(int i);
    // A press with a modifier, or on one of several picked elements; answers
    // whether it was taken, so that the plain press does not follow.
    bool groupPress(int x, int y, Qt::KeyboardModifiers modifiers);
    // The element a press at the point lands on: the last one painted.
    std::optional<int> elementAt(int x, int y) const;
    // A picked element with a corner grab zone at the point.
    std::optional<int> cornerOfPicked(int x, int y) const;
    // The arch slot whose line passes nearest the point, within reach.
    std::optional<int> archAt(int x, int y) const;
    void toggle(int i);
    // Moves the picked elements, or all of them, by the pointer's step since
    // the last one.
    void shiftElements(bool pickedOnly, int &lastX, int &lastY, int x, int y);
    void finishBand(int x, int y);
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
