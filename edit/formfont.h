#pragma once

#include <QFont>

// The font of the windows and their controls: "MS Sans Serif", 11 pixels.
// Where that face is missing, a sans face of Arial's metrics is closest.
inline QFont formFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setPixelSize(11);
    return f;
}
