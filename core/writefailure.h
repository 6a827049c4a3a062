#pragma once

#include <QFileDevice>
#include <QFileInfo>
#include <QStorageInfo>
#include <QString>

namespace platform {

// Why writing the file at path failed, in words a user can act on. An image
// or a document writer, and a device whose write was cut short, often say
// only "Unknown error"; a disk with no room left is the common cause then,
// and is named when it is so.
inline QString WriteFailure(const QString &path, const QFileDevice &file, const QString &writerSays = {})
{
    const QString unknown = QStringLiteral("Unknown error");
    QString why = file.error() != QFileDevice::NoError ? file.errorString() : writerSays;
    if (why == unknown && !writerSays.isEmpty() && writerSays != unknown)
        why = writerSays;
    if (!why.isEmpty() && why != unknown)
        return why;
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    if (disk.isValid() && disk.bytesAvailable() < 1024 * 1024)
        return QStringLiteral("на диске %1 не осталось места.").arg(disk.rootPath());
    return QStringLiteral("система не назвала причину.");
}

} // namespace platform
