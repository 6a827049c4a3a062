#pragma once

#include <QSettings>

// The user's settings of the editor, named here rather than by the
// application, so that every program that runs the editor (and its tests)
// finds the same file.
class UserSettings : public QSettings
{
public:
    UserSettings()
        : QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("procmodeler"), QStringLiteral("procmodeler"))
    { }
};
