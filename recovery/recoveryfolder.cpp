#include "recovery/recoveryfolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QStandardPaths>

#include <atomic>

QString RecoveryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
         + QStringLiteral("/procmodeler/recovery");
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
