#include "recovery/recoveryfolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include <atomic>

QString RecoveryFolder()
{
    // A relative XDG_DATA_HOME is to be ignored, but Qt 6.4 takes it as it
    // stands, which would put the copies under whatever folder the editor
    // was started in.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base = !dataHome.isEmpty() && QDir::isRelativePath(dataHome)
        ? QDir::homePath() + QStringLiteral("/.local/share")
        : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base + QStringLiteral("/procmodeler/recovery");
}

QString NewRecoveryCopyPath()
{
    static std::atomic<int> keepers = 0;
    return QStringLiteral("%1/%2-%3-%4.db")
        .arg(RecoveryFolder())
        .arg(QCoreApplication::applicationPid())
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(++keepers);
}

QString RecoveryLockOf(const QString &copyFile)
{
    QString lock = copyFile;
    if (lock.endsWith(QLatin1String(".db")))
        lock.chop(3);
    return lock + QStringLiteral(".lock");
}

bool IsRecoveryCopyName(const QString &fileName)
{
    static const QRegularExpression name(QStringLiteral("^\\d+-\\d+-\\d+\\.db$"));
    return name.match(fileName).hasMatch();
}
