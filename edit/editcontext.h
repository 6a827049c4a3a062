#pragma once

#include "draw/levelrepaint.h"
#include "edit/interactionstate.h"
#include "model/state.h"

class ModelHistory;

#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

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
    // Opens the menu of the arch in slot arch for a point of the canvas.
    virtual void openArchMenu(int arch, int x, int y) = 0;
    // Shows the rubber band over a rectangle of the canvas; an empty one
    // hides it.
    virtual void showBand(const QRect &canvasRect) = 0;
    // Scrolls the view, when it must, so that the canvas rectangle is shown.
    virtual void showCanvasRect(const QRect &canvasRect) = 0;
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
    // Makes a change to the level shown and shows it, painting again only
    // what it changed.
    void change(const std::function<void()> &change) const;
    // The looks of the level shown before a change, for a change that ends
    // elsewhere (finish() shows it).
    LevelRepaint beginChange() const;
    // The first end of an arch picked on the level shown, which is drawn in
    // red until the level is painted again; empty when there is none.
    std::optional<int> highlightedSlot() const;
    // Paints the level shown on a canvas made all white first, as if it
    // were painted for the first time.
    void repaintLevel() const;
    // The element of SelectedSlot; null before the first pick and while that
    // slot is free.
    body *selectedElement() const;
    // Marks as selected exactly the elements of the level shown whose slot
    // the predicate names, and shows the change.
    void select(const std::function<bool(int slot)> &selected) const;
};

// The slots of the level's elements marked as selected, in slot order.
std::vector<int> SelectedSlots(const list &level);
// The box of an element, and the box around those of the slots given.
QRect BoxOf(const body &element);
QRect BoxOf(const list &level, const std::vector<int> &picked);
