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
