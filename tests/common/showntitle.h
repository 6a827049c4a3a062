#pragma once

#include <QString>
#include <QWidget>

// A window's title as the platform shows it: the "[*]" placeholder becomes
// the modified marker "*" while the window is modified and is left out
// otherwise.
inline QString ShownTitle(const QWidget *window)
{
    QString title = window->windowTitle();
    return title.replace(QStringLiteral("[*]"), window->isWindowModified() ? QStringLiteral("*") : QString());
}

// The shown title without the name of the open model file: the level
// caption and the marker.
inline QString ShownCaption(const QWidget *window)
{
    QString title = ShownTitle(window);
    const qsizetype dash = title.indexOf(QStringLiteral(" — "));
    if (dash < 0)
        return title;
    const bool modified = title.endsWith(QLatin1Char('*'));
    return title.left(dash) + (modified ? QStringLiteral("*") : QString());
}
