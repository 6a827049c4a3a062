#pragma once

#include "model/model.h"

#include <QRect>

#include <memory>

// An element on no level, of the kind, with box as its place and size.
inline std::unique_ptr<body> BoxedElement(QRect box, ElementKind kind = Object, int switchNum = 0)
{
    auto e = std::make_unique<body>();
    SetupElement(*e, box.x(), box.y(), box.width(), box.height(), kind);
    e->SwitchNum = switchNum;
    return e;
}
