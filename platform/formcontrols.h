#pragma once

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QString>

// Helpers for windows laid out by hand, control by control.

// The font of the windows and their controls: "MS Sans Serif", 11 pixels.
// Where that face is missing, a sans face of Arial's metrics is closest.
inline QFont formFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setPixelSize(11);
    return f;
}

// A label with its name at a point of its window, as large as its text.
inline QLabel *placedLabel(QWidget *parent, const char *name, const QString &text, int x, int y)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(x, y);
    label->adjustSize();
    return label;
}

// Gives a new control its name and its place in its window.
template <typename Control> Control *placed(Control *control, const char *name, const QRect &geometry)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    return control;
}
