/*
 * Brings finished files into a folder by way of a temporary folder inside it. The constructor
 * checks or makes the folder and opens the temporary one; the caller writes every named file under
 * stagingPath() and then calls commit(), which checks the targets again and renames the files in.
 * The destructor removes the temporary folder and, if nothing was moved, the empty folders made
 * for the export.
 */
#include "picture/exportfolder.h"

#include "core/error.h"
#include "model/levelcaption.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

// The same file by another path: a link to it, or a hard link, which no
// path comparison can tell.
bool sameFile(const QString &a, const QString &b)
{
    // The canonical path is empty for a file that does not exist; without the test below, two
    // missing files would count as the same one.
    const QString canonical = QFileInfo(a).canonicalFilePath();
    if (!canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath())
        return true;
#ifdef Q_OS_UNIX
    // Device and inode number together identify a file, whichever of its hard links the path
    // names.
    struct stat sa, sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#endif
    return false;
}

} // namespace

ExportFolder::ExportFolder(const QString &dir, const QStringList &names, const QStringList &sources)
    : m_dir(dir), m_names(names), m_sources(sources)
{
    const QFileInfo info(dir);
    if (info.exists()) {
        if (!info.isDir())
            throw platform::Error(QStringLiteral("Cannot export into %1: it is not a folder.").arg(dir));
        // Only a folder that was already there can hold something in the way of a name.
        check();
    } else if (!m_made.make(dir)) {
        // The destructor does not run when a constructor throws, so each failure here has to undo
        // its own work.
        m_made.removeEmpty();
        throw platform::Error(QStringLiteral("Cannot make the folder %1.").arg(dir));
    }
    // QTemporaryDir replaces the six X's with characters that make the name unique.
    m_staging = std::make_unique<QTemporaryDir>(QDir(dir).filePath(QStringLiteral(".procmodeler-export-XXXXXX")));
    if (!m_staging->isValid()) {
        // Fetched first, since the object that knows the reason is gone after reset().
        const QString why = m_staging->errorString();
        m_staging.reset();
        m_made.removeEmpty();
        throw platform::Error(QStringLiteral("Cannot write into %1: %2").arg(dir, why));
    }
}

ExportFolder::~ExportFolder()
{
    // The temporary folder has to go first: it lies inside the output folder, which would
    // otherwise not be empty.
    m_staging.reset();
    if (!m_moved)
        m_made.removeEmpty();
}

QString ExportFolder::stagingPath() const
{
    return m_staging->path();
}

QStringList ExportFolder::commit(const std::function<void(const QString &)> &placed)
{
    // The folder may have changed while the files were written.
    check();
    // Every file is looked for before the first rename, so one that was not made stops the export
    // with the folder still unchanged.
    const QDir staging(stagingPath());
    for (const QString &name : m_names)
        if (!QFileInfo(staging.filePath(name)).isFile())
            throw platform::Error(QStringLiteral("Cannot write %1: it was not made.").arg(target(name)));

    QStringList files;
    for (const QString &name : m_names) {
        const QString to = target(name);
        // A rename replaces the entry itself: nothing is written through it.
        std::error_code error;
        // The error code form does not throw a filesystem exception, so a failure reaches the
        // caller as a platform::Error naming the target.
        std::filesystem::rename(fsPath(staging.filePath(name)), fsPath(to), error);
        if (error)
            throw platform::Error(
                QStringLiteral("Cannot move %1 into place: %2").arg(to, QString::fromLocal8Bit(error.message())));
        m_moved = true;
        files << to;
        if (placed)
            placed(to);
    }
    return files;
}

QStringList ExportFolder::staleFiles() const
{
    QStringList stale;
    const QStringList present = QDir(m_dir).entryList(QDir::Files, QDir::Name);
    for (const QString &name : present) {
        const QFileInfo file(name);
        // The split is at the last dot: "1.2.svg" gives the suffix "svg" and the base name "1.2",
        // so a caption with dots is tested whole.
        const QString suffix = file.suffix();
        if ((suffix == QLatin1String("svg") || suffix == QLatin1String("png"))
            && IsLevelCaption(file.completeBaseName()) && !m_names.contains(name))
            stale << name;
    }
    return stale;
}

QString ExportFolder::target(const QString &name) const
{
    return QDir(m_dir).filePath(name);
}

void ExportFolder::check() const
{
    for (const QString &name : m_names) {
        const QString path = target(name);
        const QFileInfo info(path);
        // exists() follows a link and is false when its target is missing; isSymLink() still
        // notices such a link.
        if (!info.exists() && !info.isSymLink())
            continue;
        // Asked before the link test, so that a link to a source is reported as the source and not
        // just as a link.
        for (const QString &source : m_sources)
            if (sameFile(path, source))
                throw platform::Error(
                    QStringLiteral("Will not write %1: it is the model being exported (%2).").arg(path, source));
        if (info.isSymLink())
            throw platform::Error(
                QStringLiteral("Will not write %1: it is a link, and an export writes no file through a link.")
                    .arg(path));
        if (info.isDir())
            throw platform::Error(QStringLiteral("Cannot write %1: a folder of that name is in the way.").arg(path));
        // What is left here is neither link, folder nor regular file, such as a pipe or a device.
        if (!info.isFile())
            throw platform::Error(QStringLiteral("Cannot write %1: it is not a plain file.").arg(path));
    }
}

