#include "storage/modelfilewrite.h"

#include "platform/database.h"
#include "platform/error.h"
#include "storage/modelfile.h"
#include "storage/writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// SQLite's own files beside a database, which a failed write leaves behind.
void removeDatabaseFile(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

void copyDatabase(const QString &from, const QString &to)
{
    platform::Connection source;
    source.setConnectionString(platform::Connection::connectionStringFor(from));
    source.setReadOnly(true);
    source.Open();
    // One consistent copy of every table, whatever another program writes
    // meanwhile; the engine takes the empty file as its target.
    platform::Query query(source);
    query.SQL = QStringList{QStringLiteral("vacuum into :target")};
    query.setParameter(QStringLiteral("target"), to);
    query.ExecSQL();
}

void addMissingTables(platform::Connection &connection, platform::Query &query, const ModelRows &rows)
{
    const QStringList present = connection.GetTableNames();
    for (const DesignedColumns &table : rows.tables) {
        if (present.contains(table.table, Qt::CaseInsensitive) || table.fields.isEmpty())
            continue;
        QStringList columns;
        for (const QString &field : table.fields)
            columns << platform::quoteIdentifier(field);
        query.SQL = QStringList{QStringLiteral("create table %1 (%2)")
                                    .arg(platform::quoteIdentifier(table.table), columns.join(QStringLiteral(", ")))};
        query.ExecSQL();
    }
}

// The data on the disk before the name moves to it, and the name after.
void syncFile(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

} // namespace

StoredRevision WriteModelFile(const QString &target, const ModelRows &rows, const ModelFileSeed &seed)
{
    const QFileInfo info(target);
    if (info.isDir())
        throw platform::Error(QStringLiteral("Cannot write %1: it is a folder.").arg(target));
    QTemporaryFile reserve(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    reserve.setAutoRemove(false);
    if (!reserve.open())
        throw platform::Error(QStringLiteral("Cannot write into %1: %2")
                                  .arg(QDir::toNativeSeparators(info.absolutePath()), reserve.errorString()));
    const QString temporary = reserve.fileName();
    reserve.close();

    try {
        if (!seed.copyOf.isEmpty()) {
            copyDatabase(seed.copyOf, temporary);
        } else {
            QFile::remove(temporary);
            CreateModelDatabase(temporary);
        }
        StoredRevision revision;
        {
            platform::Connection connection;
            connection.setConnectionString(platform::Connection::connectionStringFor(temporary));
            connection.Open();
            platform::Query query(connection);
            addMissingTables(connection, query, rows);
            connection.BeginTrans();
            const qint64 copied = ReadRevision(connection, query).Number;
            connection.RollbackTrans();
            revision = ModelWriter(connection, query).save(rows, copied, [&] {
                if (seed.alsoWrite)
                    seed.alsoWrite(connection, query);
            });
        }
        syncFile(temporary);
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData(), error);
        if (error)
            throw platform::Error(QStringLiteral("Cannot write %1: %2")
                                      .arg(QDir::toNativeSeparators(target), QString::fromStdString(error.message())));
        syncFile(info.absolutePath());
        return revision;
    } catch (...) {
        removeDatabaseFile(temporary);
        throw;
    }
}
