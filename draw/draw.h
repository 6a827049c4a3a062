#pragma once

#include "model/model.h"

namespace platform {
class Canvas;
}

namespace draw {
class Surface;
}

struct ElementLook;
struct ArchLook;

// Painters of the diagram. They paint only through the canvas, so that a
// figure painted in Erase removes exactly what Normal or Highlight painted.
// Each takes any draw::Surface (a test records the calls); those called on
// a canvas of the windows take the canvas too.

// Breaks text at blanks into lines centred in the box and writes it one
// character at a time on an 8 x 12 pixel grid; draws nothing when it does not fit.
void DrawLabel(draw::Surface &surface, int x, int y, int w, int h, const QString &text);

// One element: corner squares, outline, switch marks and labels. Sets the
// pen and font colours and leaves them as its last step set them.
void DrawElement(platform::Canvas &canvas, const body &element, DrawMode mode);
void DrawElement(draw::Surface &surface, const body &element, DrawMode mode);
// The same, drawn as selected or not whatever the element says.
void DrawElement(draw::Surface &surface, const body &element, DrawMode mode, bool selected);

// An element as a look of it shows it.
void DrawElement(draw::Surface &surface, const ElementLook &look, DrawMode mode);

// One arch: its line and its end marker. Callers pass Erase or Normal.
void DrawArch(draw::Surface &surface, const Arch &arch, DrawMode mode);
void DrawArch(draw::Surface &surface, const ArchLook &arch, DrawMode mode);

// Every in-use element of the level in slot order, then every in-use arch.
void DrawLevel(platform::Canvas &canvas, const list &level, DrawMode mode);
void DrawLevel(draw::Surface &surface, const list &level, DrawMode mode);

// The level as a picture of the model, as DrawLevel paints it in Normal but
// with every element in its normal colours, whatever is selected.
void DrawLevelPicture(draw::Surface &surface, const list &level);
void DrawLevelPicture(platform::Canvas &canvas, const list &level);
