#pragma once

#include "edit/interactionstate.h"
#include "model/state.h"

class ModelHistory;

#include <QString>

namespace platform {
class Canvas;
}

// What the editing commands need of the main window besides the model.
class EditorWindow
{
public:
    virtual ~EditorWindow() = default;

    // The window caption, which names the level shown.
    virtual void setLevelCaption(const QString &caption) = 0;
    // "Set Arches" is checked.
    virtual bool archMode() const = 0;
    // Opens the pop-up menu of an element kind for a point of the canvas and
    // returns once it has closed, after the chosen command has run.
    virtual void openElementMenu(ElementKind kind, bool createTableEnabled, int x, int y) = 0;
    // Opens the menu of the level shown for an empty point of the canvas.
    virtual void openCanvasMenu(int x, int y) = 0;
    // Tells the user why a command changed nothing.
    virtual void tellUser(const QString &text) = 0;
    // The element of slot was deleted; a window working on it lets it go.
    virtual void elementDeleted(const ElementSlot &slot) = 0;
};

// The model, the pointer state, the canvas and the window, shared by the
// editing classes.
struct EditContext
{
    DiagramState &diagram;
    InteractionState &pointer;
    platform::Canvas &canvas;
    EditorWindow &window;
    // Every change to the model is recorded here.
    ModelHistory &history;

    list &level() const { return *diagram.CurrentLevel; }
    // Paints the level shown in the given mode.
    void drawLevel(DrawMode mode) const;
    // Paints the level shown on a canvas made all white first, as if it
    // were painted for the first time.
    void repaintLevel() const;
    // The element of SelectedSlot; null before the first pick and while that
    // slot is free.
    body *selectedElement() const;
};
