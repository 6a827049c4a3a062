#include "recovery/recoveryoffer.h"

#include "core/error.h"
#include "core/shownpath.h"
#include "database/serverlocation.h"
#include "recovery/recoveryfolder.h"
#include "recovery/recoveryorigin.h"
#include "storage/modelfile.h"
#include "widgets/seams.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QLockFile>

#include <algorithm>
#include <filesystem>

RecoveryCopy::RecoveryCopy() = default;
RecoveryCopy::RecoveryCopy(RecoveryCopy &&) noexcept = default;
RecoveryCopy &RecoveryCopy::operator=(RecoveryCopy &&) noexcept = default;
RecoveryCopy::~RecoveryCopy() = default;

namespace {

// How long a start looks at the folder before it leaves the rest for later.
constexpr int ScanBudgetMs = 500;
// A lock file holds a process id, an application and a host name.
constexpr qint64 LongestLock = 4096;
// Set-aside copies named one by one in a message; the rest are counted.
constexpr int NamedInNotice = 3;

namespace fs = std::filesystem;

fs::path pathOf(const QString &file)
{
    return fs::path(QFile::encodeName(file).constData());
}

// Whether anything, a dangling link included, has the name.
bool taken(const QString &file)
{
    std::error_code error;
    return fs::symlink_status(pathOf(file), error).type() != fs::file_type::not_found;
}

// The entry itself, never what a link leads to, is looked at.
bool isPlainFile(const QFileInfo &info)
{
    return !info.isSymLink() && info.isFile();
}

// Renames the entry itself (a link stays a link, a FIFO is never opened);
// never copies, never removes.
bool renameEntry(const QString &from, const QString &to)
{
    std::error_code error;
    fs::rename(pathOf(from), pathOf(to), error);
    return !error;
}

// "<stem>.broken-<n><suffix>" free for every one of the suffixes.
QString freeAsideStem(const QString &file)
{
    QString base = file;
    base.chop(3); // ".db"
    for (int n = 1;; ++n) {
        const QString stem = QStringLiteral("%1.broken-%2").arg(base).arg(n);
        if (!taken(stem + QStringLiteral(".db")) && !taken(stem + QStringLiteral(".lock")))
            return stem;
    }
}

// What one listing of the folder holds, by the copy each entry belongs to.
struct Listing
{
    QDir folder;
    QList<QFileInfo> copies;
    QHash<QString, QFileInfo> locks;         // by copy name
    QHash<QString, QStringList> temporaries; // by copy name
};

Listing listFolder()
{
    Listing l;
    l.folder = QDir(RecoveryFolder());
    // System lists FIFOs, sockets, devices and dangling links too.
    const QFileInfoList entries
        = l.folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (IsRecoveryCopyName(name)) {
            l.copies << entry;
        } else if (name.endsWith(QLatin1String(".lock"))) {
            const QString copyName = name.chopped(5) + QStringLiteral(".db");
            if (IsRecoveryCopyName(copyName))
                l.locks.insert(copyName, entry);
        } else if (name.startsWith(QLatin1Char('.'))) {
            // A writer's temporary: "." + the copy's name + ".XXXXXX".
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            const QString copyName = name.mid(1, dot - 1);
            if (dot > 1 && IsRecoveryCopyName(copyName))
                l.temporaries[copyName] << name;
        }
    }
    return l;
}

// A write cut short leaves its temporary file beside the copy; only the
// holder of the copy's lock may remove it.
void removeTemporaries(const Listing &l, const QString &copyName)
{
    for (const QString &name : l.temporaries.value(copyName))
        QFile::remove(l.folder.filePath(name));
}

std::unique_ptr<QLockFile> lockOf(const QString &copyFile)
{
    auto lock = std::make_unique<QLockFile>(RecoveryLockOf(copyFile));
    // Held for as long as its editor runs: only a dead holder makes it stale.
    lock->setStaleLockTime(0);
    return lock;
}

// Why a copy is not to be opened at all; empty when it may be.
QString unopenable(const QFileInfo &copy, const QFileInfo *lock)
{
    if (!isPlainFile(copy))
        return QStringLiteral("it is not a plain file");
    if (lock && !isPlainFile(*lock))
        return QStringLiteral("its lock file is not a plain file");
    if (lock && lock->size() > LongestLock)
        return QStringLiteral("its lock file is larger than a lock file is");
    return QString();
}

// Sets a copy and a lock that were never opened aside under names the scan
// skips; answers what the user is told.
QString setAsideUnopened(const QString &copy, const QString &lock, const QString &reason)
{
    const QString stem = freeAsideStem(copy);
    QStringList moved;
    QStringList stuck;
    for (const auto &[from, to] : {std::pair{copy, stem + QStringLiteral(".db")},
             std::pair{lock, stem + QStringLiteral(".lock")}}) {
        if (from.isEmpty())
            continue;
        (renameEntry(from, to) ? moved : stuck) << platform::ShownPath(to);
    }
    QString told = QStringLiteral("The recovery copy %1 was not opened (%2)").arg(platform::ShownPath(copy), reason);
    if (!moved.isEmpty())
        told += QStringLiteral("; it was set aside as %1").arg(moved.join(QStringLiteral(" and ")));
    if (!stuck.isEmpty())
        told += QStringLiteral("; it could not be set aside as %1").arg(stuck.join(QStringLiteral(" and ")));
    return told + QLatin1Char('.');
}

// Copies that may be opened, newest written first: a writer renames each
// copy into place, so its time is that of its last write.
QList<QFileInfo> openableCopies(const Listing &l, QStringList &told)
{
    QList<QFileInfo> copies;
    for (const QFileInfo &copy : l.copies) {
        const auto lock = l.locks.constFind(copy.fileName());
        const QFileInfo *lockInfo = lock == l.locks.cend() ? nullptr : &*lock;
        if (const QString reason = unopenable(copy, lockInfo); !reason.isEmpty()) {
            const bool lockToo = lockInfo && !isPlainFile(*lockInfo);
            told << setAsideUnopened(copy.filePath(), lockToo ? lockInfo->filePath() : QString(), reason);
            continue;
        }
        copies << copy;
    }
    std::sort(copies.begin(), copies.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime x = a.lastModified(), y = b.lastModified();
        return x != y ? x > y : a.fileName() > b.fileName();
    });
    return copies;
}

// An editor that died before its first copy was in place left a lock and
// perhaps a temporary, and nothing to offer.
void removeLocksWithoutCopy(const Listing &l, const QDeadlineTimer &deadline, QStringList &told)
{
    QSet<QString> copies;
    for (const QFileInfo &copy : l.copies)
        copies.insert(copy.fileName());
    for (auto it = l.locks.cbegin(); it != l.locks.cend() && !deadline.hasExpired(); ++it) {
        if (copies.contains(it.key()))
            continue;
        if (!isPlainFile(it.value())) {
            const QString aside = freeAsideStem(l.folder.filePath(it.key())) + QStringLiteral(".lock");
            told << (renameEntry(it->filePath(), aside)
                    ? QStringLiteral("The recovery lock file %1 is not a plain file; it was set aside, unopened, as %2.")
                    : QStringLiteral("The recovery lock file %1 is not a plain file, and could not be set aside as %2."))
                        .arg(platform::ShownPath(it->filePath()), platform::ShownPath(aside));
            continue;
        }
        if (it->size() > LongestLock)
            continue;
        const auto lock = lockOf(l.folder.filePath(it.key()));
        if (lock->tryLock(0))
            removeTemporaries(l, it.key());
    }
}

} // namespace

RecoveryScan ScanRecoveryFolder()
{
    const QDeadlineTimer deadline(ScanBudgetMs);
    RecoveryScan scan;
    const Listing l = listFolder();
    const QList<QFileInfo> copies = openableCopies(l, scan.setAside);

    qsizetype next = 0;
    // The first copy whose editor is gone and which reads; the one asked
    // about, so its lock is kept.
    for (; next < copies.size() && !scan.newest; ++next) {
        if (next > 0 && deadline.hasExpired())
            break;
        RecoveryCopy copy;
        copy.file = copies[next].filePath();
        copy.lock = lockOf(copy.file);
        // Taken only when its holder is dead or the lock file is gone.
        if (!copy.lock->tryLock(0))
            continue;
        removeTemporaries(l, copies[next].fileName());
        try {
            const RecoveryOrigin origin = ReadRecoveryOrigin(copy.file);
            copy.origin = origin.file;
            copy.revision = origin.revision;
            copy.writtenAt = origin.writtenAt;
            scan.newest = std::move(copy);
        } catch (const platform::Error &e) {
            scan.setAside << SetAsideCopy(std::move(copy), e.message());
        } catch (const std::exception &e) {
            // Whatever a copy holds, it is never a reason not to start.
            scan.setAside << SetAsideCopy(std::move(copy), QString::fromLocal8Bit(e.what()));
        }
    }
    // The others are counted, each lock let go at once; past the time
    // allowed, the rest are counted as they are.
    for (; next < copies.size(); ++next) {
        if (deadline.hasExpired()) {
            scan.othersKept += int(copies.size() - next);
            break;
        }
        const auto lock = lockOf(copies[next].filePath());
        if (!lock->tryLock(0))
            continue;
        removeTemporaries(l, copies[next].fileName());
        ++scan.othersKept;
    }
    removeLocksWithoutCopy(l, deadline, scan.setAside);
    return scan;
}

QStringList OrphanCopyFiles()
{
    const Listing l = listFolder();
    QStringList ignored;
    QStringList files;
    for (const QFileInfo &copy : openableCopies(l, ignored)) {
        const auto lock = lockOf(copy.filePath());
        if (lock->tryLock(0))
            files << copy.filePath();
    }
    return files;
}

void DiscardCopy(RecoveryCopy &&copy)
{
    QFile::remove(copy.file);
    copy.lock.reset();
}

QString SetAsideCopy(RecoveryCopy &&copy, const QString &reason)
{
    const QString aside = freeAsideStem(copy.file) + QStringLiteral(".db");
    const QString told = renameEntry(copy.file, aside)
        ? QStringLiteral("The recovery copy %1 could not be read (%2); it was set aside as %3.")
        : QStringLiteral("The recovery copy %1 could not be read (%2), nor set aside as %3.");
    copy.lock.reset();
    return told.arg(platform::ShownPath(copy.file), reason, platform::ShownPath(aside));
}

QString RestoreQuestion(const RecoveryCopy &copy, int othersKept)
{
    QString text = QStringLiteral("Восстановить несохранённую модель от %1?")
                       .arg(copy.writtenAt.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    // The origin was checked as it was read: a server's URL holds no
    // password.
    if (platform::ServerLocation::isServerUrl(copy.origin))
        text += QStringLiteral("\nМодель на сервере %1.").arg(platform::ShownPath(copy.origin));
    else if (!copy.origin.isEmpty())
        text += QStringLiteral("\nМодель файла %1.").arg(platform::ShownPath(copy.origin));
    if (othersKept > 0)
        text += QStringLiteral("\nЕщё несохранённых копий: %1 — они будут предложены при следующих запусках.")
                    .arg(othersKept);
    return text;
}

QString SetAsideNotice(const QStringList &setAside)
{
    QStringList shown = setAside.mid(0, NamedInNotice);
    if (setAside.size() > NamedInNotice)
        shown << QStringLiteral("%1 more recovery copies were set aside likewise.").arg(setAside.size() - NamedInNotice);
    return shown.join(QLatin1Char('\n'));
}

std::optional<RestoredModel> OfferRecovery(QWidget *parent)
{
    RecoveryScan scan = ScanRecoveryFolder();
    if (!scan.setAside.isEmpty())
        platform::seams().messageBox(SetAsideNotice(scan.setAside));
    if (!scan.newest)
        return std::nullopt;
    RecoveryCopy copy = std::move(*scan.newest);
    switch (platform::seams().restoreQuestion(parent, RestoreQuestion(copy, scan.othersKept))) {
    case platform::RestoreAnswer::Later:
        // Its lock goes with it; the copy is offered at the next start.
        return std::nullopt;
    case platform::RestoreAnswer::Discard:
        DiscardCopy(std::move(copy));
        return std::nullopt;
    case platform::RestoreAnswer::Restore:
        break;
    }
    try {
        OpenedModel opened = OpenModel(copy.file, OpenMode::ReadOnly);
        opened.connection.reset();
        return RestoredModel{std::move(opened.model), std::move(copy)};
    } catch (const platform::Error &e) {
        platform::seams().messageBox(SetAsideCopy(std::move(copy), e.message()));
    } catch (const std::exception &e) {
        platform::seams().messageBox(SetAsideCopy(std::move(copy), QString::fromLocal8Bit(e.what())));
    }
    return std::nullopt;
}
