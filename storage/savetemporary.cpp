#include "storage/savetemporary.h"

#include "core/error.h"
#include "core/shownpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QString marker = QStringLiteral(".saving");
const QString lockSuffix = QStringLiteral(".lock");

// What a temporary's name adds to the part taken from the target's name:
// the dots and letters, then the longest name beside it, the lock's
// ".rmlock" (made while a stale lock is removed) or the engine's "-journal".
constexpr qsizetype addedBytes = 1 + 1 + 6 + 7 + 12;

// The longest start of name within bytes of UTF-8, never half a character.
QString startWithin(const QString &name, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < name.size()) {
        const qsizetype width = name[end].isHighSurrogate() && end + 1 < name.size() ? 2 : 1;
        const qsizetype more = name.mid(end, width).toUtf8().size();
        if (used + more > bytes)
            break;
        used += more;
        end += width;
    }
    return name.left(end);
}

QString randomLetters()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString text;
    for (int i = 0; i < 6; ++i)
        text += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return text;
}

// The temporary and the files the engine keeps beside a database.
void removeDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

std::unique_ptr<QLockFile> staleFree(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    // Only a writer whose process is gone from this host is dead: a slow
    // save or one from another host keeps its files however old.
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

SaveTemporary::SaveTemporary(const QString &target)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    clearLeftovers(folder);
    const QString start = startWithin(info.fileName(), longestName(folder) - addedBytes);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = folder + QStringLiteral("/.") + start + QLatin1Char('.') + randomLetters() + marker;
        std::unique_ptr<QLockFile> lock = staleFree(path + lockSuffix);
        if (!lock->tryLock(0)) {
            if (lock->error() == QLockFile::LockFailedError)
                continue; // another writer's name
            // Why the folder takes no file, as the system says it.
            QFile probe(path);
            QString reason = QStringLiteral("the lock beside a file cannot be made");
            if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                reason = probe.errorString();
            else
                probe.remove();
            throw platform::Error(QStringLiteral("Cannot write into %1: %2; choose another folder.")
                                      .arg(platform::ShownPath(folder), reason));
        }
        // A new file has the mode of any new file (0666 less the umask).
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_path = path;
            m_lock = std::move(lock);
            return;
        }
        if (file.exists())
            continue; // a file of that name, not ours
        throw platform::Error(QStringLiteral("Cannot write into %1: %2; choose another folder.")
                                  .arg(platform::ShownPath(folder), file.errorString()));
    }
    throw platform::Error(
        QStringLiteral("Cannot write into %1: no free name for a temporary file; choose another folder.")
            .arg(platform::ShownPath(folder)));
}

SaveTemporary::~SaveTemporary()
{
    if (!m_renamed)
        removeDatabaseFiles(m_path);
    // The lock goes last: until then no other save takes the files as a
    // dead writer's.
    m_lock.reset();
}

int SaveTemporary::clearLeftovers(const QString &folder)
{
    static const QRegularExpression ours(QStringLiteral("^\\..+\\.[A-Za-z0-9]{6}\\.saving\\.lock$"));
    const QDir dir(folder);
    int removed = 0;
    const QStringList locks = dir.entryList({QStringLiteral(".*") + marker + lockSuffix},
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : locks) {
        if (!ours.match(name).hasMatch())
            continue;
        std::unique_ptr<QLockFile> lock = staleFree(dir.filePath(name));
        // Taken only when stale; held, it keeps another from taking it.
        if (!lock->tryLock(0))
            continue;
        const QString temporary = dir.filePath(name.chopped(lockSuffix.size()));
        if (QFileInfo::exists(temporary))
            ++removed;
        removeDatabaseFiles(temporary);
    }
    return removed;
}

qsizetype SaveTemporary::longestName(const QString &folder)
{
#ifdef Q_OS_UNIX
    const long longest = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    if (longest > 0)
        return qsizetype(longest);
#else
    Q_UNUSED(folder);
#endif
    return 255;
}
