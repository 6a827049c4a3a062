#pragma once

#include "edit/clip.h"
#include "edit/editcontext.h"

#include <QPoint>

#include <optional>

class ElementCommands;

// Copy, cut and paste of the picked elements through the system clipboard,
// which carries them in the program's own format between editors and as
// plain text for other programs.
class ClipboardCommands
{
public:
    ClipboardCommands(const EditContext &context, ElementCommands &elements)
        : m_context(context), m_elements(elements)
    { }

    void copy();
    void cut();
    // Onto the level shown: with the top-left corner of the pasted elements
    // at the canvas point given, or without one 20 pixels right of and
    // below where they were copied.
    void paste(std::optional<QPoint> at);

private:
    // Places the clip's elements in free taken as the level's own, with new
    // IDs, picked; answers the taken they took.
    std::vector<int> place(Clip &clip, QPoint shift);

    EditContext m_context;
    ElementCommands &m_elements;
};
