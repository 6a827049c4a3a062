#pragma once

#include "model/model.h"

#include <QPoint>
#include <QString>

// What a figure of the diagram is painted from, apart from the model, so
// that a figure can be painted again as it was before a change.
struct ElementLook : ElementFields
{
    int Selected = 0;

    bool operator==(const ElementLook &) const = default;
};

ElementLook LookOf(const body &element);

// An arch's line, from End to Start as it is drawn, and the corners of its
// end marker, every one Saturated as the canvas gets it.
struct ArchLook
{
    QPoint Start;
    QPoint End;
    int MarkerLeft = 0;
    int MarkerTop = 0;
    int MarkerRight = 0;
    int MarkerBottom = 0;

    bool operator==(const ArchLook &) const = default;
};

ArchLook LookOf(const Arch &arch);
