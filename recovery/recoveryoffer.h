#pragma once

#include "storage/reader.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QLockFile;
class QWidget;

// A recovery copy whose editor is gone, held by its lock so that no other
// editor takes it meanwhile. The lock goes with it.
struct RecoveryCopy
{
    QString file;
    QString origin;       // the model file it was of; empty for a new model
    qint64 revision = 0;  // the stored revision that model was at
    QDateTime writtenAt;  // UTC
    std::unique_ptr<QLockFile> lock;

    RecoveryCopy();
    RecoveryCopy(RecoveryCopy &&) noexcept;
    RecoveryCopy &operator=(RecoveryCopy &&) noexcept;
    ~RecoveryCopy();
};

// The copies in RecoveryFolder() whose lock can be taken now, newest first.
// A copy that cannot be read is set aside under a name the scan skips;
// what the user is to be told of it is added to setAside. What dead
// editors left besides copies (temporary files, locks alone) is removed.
std::vector<RecoveryCopy> OrphanCopies(QStringList *setAside = nullptr);

// Removes a copy and its lock: the user does not want it.
void DiscardCopy(RecoveryCopy &&copy);

// Renames a copy that cannot be read to "<name>.broken-<n>.db", never
// removing it, and releases its lock; answers what the user is told.
QString SetAsideCopy(RecoveryCopy &&copy, const QString &reason);

// The question asked of a copy.
QString RestoreQuestion(const RecoveryCopy &copy);

struct RestoredModel
{
    LoadedModel model;
    RecoveryCopy copy;
};

// Asks of each orphan copy, newest first, whether to restore it: the first
// one restored is read and answered, with its copy for the keeper to adopt;
// one discarded is removed. A copy that cannot be read is set aside and the
// user told. Nothing when no copy is restored.
std::optional<RestoredModel> OfferRecovery(QWidget *parent);
