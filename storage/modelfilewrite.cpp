#include "storage/modelfilewrite.h"

#include "core/error.h"
#include "core/shownpath.h"
#include "database/database.h"
#include "database/transaction.h"
#include "storage/modelfile.h"
#include "storage/savetemporary.h"
#include "storage/servertables.h"
#include "storage/writer.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>

#ifdef Q_OS_LINUX
#include <cstdio> // renameat2
#endif
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// What the new file keeps of the plain file it replaces: teammates who
// could read or write it still can.
struct Replaced
{
    bool exists = false;
    unsigned mode = 0;
    unsigned group = 0;
};

// Refuses, before anything is written, a target that a rename would turn
// into a plain file or whose name the file system cannot keep.
Replaced checkedTarget(const QString &target)
{
    const QFileInfo info(target);
    const QString shown = platform::ShownPath(target);
    const qsizetype bytes = info.fileName().toUtf8().size();
    const qsizetype longest = SaveTemporary::longestName(info.absolutePath());
    if (bytes > longest)
        throw platform::Error(QStringLiteral("Cannot write %1: its name has %2 bytes and the file system keeps names of "
                                             "at most %3; choose a shorter name.")
                                  .arg(shown)
                                  .arg(bytes)
                                  .arg(longest));
    Replaced replaced;
#ifdef Q_OS_UNIX
    struct stat st;
    if (::lstat(QFile::encodeName(target).constData(), &st) != 0)
        return replaced;
    const auto refuse = [&](const char *what) {
        return platform::Error(
            QStringLiteral("Will not write %1: it is %2; choose another file.").arg(shown, QLatin1String(what)));
    };
    if (S_ISLNK(st.st_mode))
        throw refuse("a link, and Save As writes no file through a link");
    if (S_ISDIR(st.st_mode))
        throw refuse("a folder");
    if (S_ISFIFO(st.st_mode))
        throw refuse("a FIFO (a named pipe)");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        throw refuse("a device");
    if (!S_ISREG(st.st_mode))
        throw refuse("not a plain file");
    replaced = {true, unsigned(st.st_mode & 07777), unsigned(st.st_gid)};
#else
    if (info.isSymLink())
        throw platform::Error(QStringLiteral("Will not write %1: it is a link; choose another file.").arg(shown));
    if (info.isDir())
        throw platform::Error(QStringLiteral("Will not write %1: it is a folder; choose another file.").arg(shown));
    replaced.exists = info.exists();
#endif
    return replaced;
}

// The group where the user may give it (else EPERM, and the file keeps the
// user's), then the mode, which a change of group may have cut.
void keepAccess(const QString &path, const Replaced &replaced)
{
#ifdef Q_OS_UNIX
    if (!replaced.exists)
        return;
    const QByteArray name = QFile::encodeName(path);
    if (::chown(name.constData(), uid_t(-1), gid_t(replaced.group)) != 0 && errno != EPERM)
        throw platform::Error(QStringLiteral("Cannot give %1 the group of the file it replaces: %2")
                                  .arg(platform::ShownPath(path), QString::fromLocal8Bit(std::strerror(errno))));
    if (::chmod(name.constData(), mode_t(replaced.mode)) != 0)
        throw platform::Error(QStringLiteral("Cannot give %1 the mode of the file it replaces: %2")
                                  .arg(platform::ShownPath(path), QString::fromLocal8Bit(std::strerror(errno))));
#else
    Q_UNUSED(path);
    Q_UNUSED(replaced);
#endif
}

void copyDatabase(const QString &from, const QString &to, const QString &target)
{
    platform::Connection source;
    source.setConnectionString(platform::Connection::connectionStringFor(from));
    source.setReadOnly(true);
    source.Open();
    // What stops the copy is nearly always the disk it is written to.
    source.setShownPath(target);
    // One consistent copy of every table, whatever another program writes
    // meanwhile; the engine takes the empty file as its target.
    platform::Query query(source);
    query.SQL = QStringList{QStringLiteral("vacuum into :target")};
    query.setParameter(QStringLiteral("target"), to);
    query.ExecSQL();
}

void addMissingTables(platform::Connection &connection, platform::Query &query, const std::vector<DesignedColumns> &tables)
{
    const QStringList present = connection.GetTableNames();
    for (const DesignedColumns &table : tables) {
        if (present.contains(table.table, Qt::CaseInsensitive) || table.fields.isEmpty())
            continue;
        CreateColumnOnlyTable(query, table);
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

// Moves the file to target only if no file has that name, in one step: a
// test for the name before a rename would leave a moment for another file
// to take it and be replaced.
void takeFreeName(const QString &path, const QString &target)
{
    const QByteArray from = QFile::encodeName(path), to = QFile::encodeName(target);
    int error = 0;
#ifdef Q_OS_LINUX
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0)
        error = errno;
    // A file system without that rename: a new link never replaces either.
    if (error == EINVAL || error == ENOSYS) {
        error = ::link(from.constData(), to.constData()) == 0 ? 0 : errno;
        if (error == 0)
            ::unlink(from.constData());
    }
#else
    if (QFileInfo::exists(target) || !QFile::rename(path, target))
        error = EEXIST;
#endif
    if (error == EEXIST)
        throw platform::Error(QStringLiteral("Модель не записана: файл %1 появился, пока она писалась, и остался "
                                             "нетронутым; выберите другое имя.")
                                  .arg(platform::ShownPath(target)));
    if (error != 0)
        throw platform::Error(QStringLiteral("Cannot write %1: %2; choose another file.")
                                  .arg(platform::ShownPath(target), QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

void CreateColumnOnlyTable(platform::Query &query, const DesignedColumns &table)
{
    QStringList columns;
    for (const QString &field : table.fields)
        columns << platform::quoteIdentifier(field);
    query.SQL = QStringList{QStringLiteral("create table %1 (%2)")
                                .arg(platform::quoteIdentifier(table.table), columns.join(QStringLiteral(", ")))};
    query.ExecSQL();
}

StoredRevision WriteModelFile(const QString &target, const ModelRows &rows, const ModelFileSeed &seed)
{
    const Replaced replaced = checkedTarget(target);
    SaveTemporary temporary(target);
    const QString &path = temporary.path();
    if (!seed.copyOf.isEmpty())
        copyDatabase(seed.copyOf, path, target);
    StoredRevision revision;
    {
        platform::Connection connection;
        connection.setConnectionString(platform::Connection::connectionStringFor(path));
        // The user knows the file chosen, not the temporary.
        connection.setShownPath(target);
        connection.Open();
        if (seed.copyOf.isEmpty())
            CreateModelTables(connection);
        platform::Query query(connection);
        if (!seed.tablesOf)
            addMissingTables(connection, query, rows.tables);
        platform::Transaction read(connection);
        const qint64 copied = ReadRevision(connection, query).Number;
        read.rollback();
        revision = ModelWriter(connection, query).save(rows, copied, [&] {
            // In the model's transaction: the file holds the server's
            // tables whole or not at all.
            if (seed.tablesOf)
                addMissingTables(connection, query, CopyServerTables(*seed.tablesOf, rows.tables, connection, query));
            if (seed.alsoWrite)
                seed.alsoWrite(connection, query);
        });
    }
    keepAccess(path, replaced);
    syncFile(path);
    if (seed.keepExisting) {
        takeFreeName(path, target);
    } else {
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData(), error);
        if (error)
            throw platform::Error(QStringLiteral("Cannot write %1: %2; choose another file.")
                                      .arg(platform::ShownPath(target), QString::fromStdString(error.message())));
    }
    temporary.renamed();
    syncFile(QFileInfo(target).absolutePath());
    return revision;
}
