#include "hostilefolder.h"

#include "../storage/storagefixture.h"

#include "database/database.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace hostile {

bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool makeLink(const QString &path, const QString &target)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0;
}

bool linkCopies(const QString &copy, int first, int count)
{
    const QByteArray source = QFile::encodeName(copy);
    const QString folder = copy.left(copy.lastIndexOf(QLatin1Char('/')));
    for (int n = first; n < first + count; ++n)
        if (::link(source.constData(), QFile::encodeName(QStringLiteral("%1/%2-1-1.db").arg(folder).arg(n)).constData()) != 0)
            return false;
    return true;
}

QString originTableOf(const QString &copy)
{
    platform::Connection connection;
    connection.setConnectionString(platform::Connection::connectionStringFor(copy));
    connection.Open();
    for (const QString &table : connection.GetTableNames())
        if (table.compare(QLatin1String("Recovery.Origin"), Qt::CaseInsensitive) == 0)
            return table;
    return QStringLiteral("RecoveryOrigin");
}

void setOriginFile(const QString &copy, const QString &expression)
{
    ExecOn(copy, {QStringLiteral("update [%1] set File = %2").arg(originTableOf(copy), expression)});
}

void repeatOriginRow(const QString &copy, int rows)
{
    const QString table = QLatin1Char('[') + originTableOf(copy) + QLatin1Char(']');
    ExecOn(copy, {QStringLiteral("insert into %1 (File, Revision, WrittenAt) "
                                 "with recursive n(i) as (select 2 union all select i + 1 from n where i < %2) "
                                 "select File, Revision, WrittenAt from %1, n")
                      .arg(table)
                      .arg(rows)});
}

bool setWrittenAt(const QString &copy, const QDateTime &at)
{
    QFile file(copy);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(at, QFileDevice::FileModificationTime);
}

} // namespace hostile
