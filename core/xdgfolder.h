#pragma once

#include <QDir>
#include <QStandardPaths>
#include <QString>

namespace platform {

// A folder the XDG rules name by an environment variable (XDG_DATA_HOME,
// XDG_CONFIG_HOME): a relative value is to be ignored for the default under
// the home folder, but Qt 6.4 takes it as it stands, which would put the
// user's files under whatever folder the program was started in.
inline QString XdgFolder(const char *variable, QStandardPaths::StandardLocation location, const QString &underHome)
{
    const QString set = qEnvironmentVariable(variable);
    if (!set.isEmpty() && QDir::isRelativePath(set))
        return QDir::homePath() + QLatin1Char('/') + underHome;
    return QDir::cleanPath(QStandardPaths::writableLocation(location));
}

} // namespace platform
