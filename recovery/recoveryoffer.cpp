#include "recovery/recoveryoffer.h"

#include "platform/error.h"
#include "platform/seams.h"
#include "recovery/recoveryfolder.h"
#include "recovery/recoveryorigin.h"
#include "storage/modelfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>

RecoveryCopy::RecoveryCopy() = default;
RecoveryCopy::RecoveryCopy(RecoveryCopy &&) noexcept = default;
RecoveryCopy &RecoveryCopy::operator=(RecoveryCopy &&) noexcept = default;
RecoveryCopy::~RecoveryCopy() = default;

namespace {

// A write cut short leaves its temporary file beside the copy; only the
// holder of the copy's lock may remove it.
void removeTemporaries(const QDir &folder, const QString &copyName)
{
    const QStringList temporaries
        = folder.entryList({QLatin1Char('.') + copyName + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    for (const QString &name : temporaries)
        QFile::remove(folder.filePath(name));
}

// An editor that died before its first copy was in place left a lock and
// perhaps a temporary, and nothing to offer.
void removeLocksWithoutCopy(const QDir &folder)
{
    for (const QString &name : folder.entryList({QStringLiteral("*.lock")}, QDir::Files)) {
        QString copyName = name;
        copyName.replace(copyName.size() - 5, 5, QStringLiteral(".db"));
        if (!IsRecoveryCopyName(copyName) || folder.exists(copyName))
            continue;
        QLockFile lock(folder.filePath(name));
        lock.setStaleLockTime(0);
        if (lock.tryLock(0))
            removeTemporaries(folder, copyName);
    }
}

} // namespace

std::vector<RecoveryCopy> OrphanCopies(QStringList *setAside)
{
    std::vector<RecoveryCopy> copies;
    const QDir folder(RecoveryFolder());
    removeLocksWithoutCopy(folder);
    for (const QString &name : folder.entryList({QStringLiteral("*.db")}, QDir::Files)) {
        if (!IsRecoveryCopyName(name))
            continue;
        RecoveryCopy copy;
        copy.file = folder.filePath(name);
        copy.lock = std::make_unique<QLockFile>(RecoveryLockOf(copy.file));
        copy.lock->setStaleLockTime(0);
        // Taken only when its holder is dead or the lock file is gone.
        if (!copy.lock->tryLock(0))
            continue;
        removeTemporaries(folder, name);
        std::optional<QString> unreadable;
        try {
            const RecoveryOrigin origin = ReadRecoveryOrigin(copy.file);
            copy.origin = origin.file;
            copy.revision = origin.revision;
            copy.writtenAt = origin.writtenAt;
        } catch (const platform::Error &e) {
            unreadable = e.message();
        } catch (const std::exception &e) {
            // Whatever a copy holds, it is never a reason not to start.
            unreadable = QString::fromLocal8Bit(e.what());
        }
        if (unreadable) {
            const QString told = SetAsideCopy(std::move(copy), *unreadable);
            if (setAside)
                *setAside << told;
            continue;
        }
        copies.push_back(std::move(copy));
    }
    std::stable_sort(copies.begin(), copies.end(),
        [](const RecoveryCopy &a, const RecoveryCopy &b) { return a.writtenAt > b.writtenAt; });
    return copies;
}

void DiscardCopy(RecoveryCopy &&copy)
{
    QFile::remove(copy.file);
    copy.lock.reset();
}

QString SetAsideCopy(RecoveryCopy &&copy, const QString &reason)
{
    QString base = copy.file;
    base.chop(3); // ".db"
    QString aside;
    for (int n = 1;; ++n) {
        aside = QStringLiteral("%1.broken-%2.db").arg(base).arg(n);
        if (!QFileInfo::exists(aside))
            break;
    }
    QString told;
    if (QFile::rename(copy.file, aside))
        told = QStringLiteral("The recovery copy %1 could not be read (%2); it was set aside as %3.")
                   .arg(QDir::toNativeSeparators(copy.file), reason, QDir::toNativeSeparators(aside));
    else
        told = QStringLiteral("The recovery copy %1 could not be read (%2), nor set aside as %3.")
                   .arg(QDir::toNativeSeparators(copy.file), reason, QDir::toNativeSeparators(aside));
    copy.lock.reset();
    return told;
}

QString RestoreQuestion(const RecoveryCopy &copy)
{
    QString text = QStringLiteral("Восстановить несохранённую модель от %1?")
                       .arg(copy.writtenAt.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    if (!copy.origin.isEmpty())
        text += QStringLiteral("\nМодель файла %1.").arg(QDir::toNativeSeparators(copy.origin));
    return text;
}

std::optional<RestoredModel> OfferRecovery(QWidget *parent)
{
    QStringList setAside;
    std::vector<RecoveryCopy> copies = OrphanCopies(&setAside);
    for (const QString &told : setAside)
        platform::seams().messageBox(told);
    for (RecoveryCopy &copy : copies) {
        if (!platform::seams().restoreQuestion(parent, RestoreQuestion(copy))) {
            DiscardCopy(std::move(copy));
            continue;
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
    }
    return std::nullopt;
}
