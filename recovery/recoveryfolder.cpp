/*
 * Makes the names of recovery copies and their locks, and tells a copy's name from others by the
 * same pattern.
 */
#include "recovery/recoveryfolder.h"

#include "core/xdgfolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include <atomic>

QString RecoveryFolder()
{
    return platform::XdgFolder("XDG_DATA_HOME", QStandardPaths::GenericDataLocation, QStringLiteral(".local/share"))
        + QStringLiteral("/procmodeler/recovery");
}

QString NewRecoveryCopyPath()
{
    static std::atomic<int> keepers = 0;
    // The counter parts two copies asked for in the same millisecond by one process; the first
    // gets 1.
    return QStringLiteral("%1/%2-%3-%4.db")
        .arg(RecoveryFolder())
        .arg(QCoreApplication::applicationPid())
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(++keepers);
}

QString RecoveryLockOf(const QString &copyFile)
{
    QString lock = copyFile;
    // 12-345-1.db becomes 12-345-1.lock; a name without .db keeps all of itself.
    if (lock.endsWith(QLatin1String(".db")))
        lock.chop(3);
    return lock + QStringLiteral(".lock");
}

bool IsRecoveryCopyName(const QString &fileName)
{
    static const QRegularExpression name(QStringLiteral("^\\d+-\\d+-\\d+\\.db$"));
    return name.match(fileName).hasMatch();
}
