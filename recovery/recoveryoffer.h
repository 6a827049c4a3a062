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
    QString origin;       // the model file or server URL it was of; empty for a new model
    qint64 revision = 0;  // the stored revision that model was at
    QDateTime writtenAt;  // UTC
    std::unique_ptr<QLockFile> lock;

    RecoveryCopy();
    RecoveryCopy(RecoveryCopy &&) noexcept;
    RecoveryCopy &operator=(RecoveryCopy &&) noexcept;
    ~RecoveryCopy();
};

// What one look at RecoveryFolder() found: the newest copy whose editor is
// gone, held by its lock, and how many more such copies stay for later
// starts. Nothing else is held: no lock or file of another copy stays open.
struct RecoveryScan
{
    std::optional<RecoveryCopy> newest;
    int othersKept = 0;
    // What the user is to be told of copies set aside.
    QStringList setAside;
};

// Lists the folder once. A copy or lock that is not a plain file (a link, a
// FIFO, a device) is set aside unopened; a copy whose origin cannot be read
// or is refused is set aside. What dead editors left besides copies
// (temporary files, locks alone) is removed. Stops looking after about half
// a second, whatever the folder holds: what it did not reach stays for
// later starts.
RecoveryScan ScanRecoveryFolder();

// The copies whose editor is gone, newest first, each lock taken and let go
// in turn.
QStringList OrphanCopyFiles();

// Removes a copy and its lock: the user does not want it.
void DiscardCopy(RecoveryCopy &&copy);

// Renames a copy that cannot be read to "<name>.broken-<n>.db", never
// removing it, and releases its lock; answers what the user is told.
QString SetAsideCopy(RecoveryCopy &&copy, const QString &reason);

// The question asked of a copy, with how many more are kept.
QString RestoreQuestion(const RecoveryCopy &copy, int othersKept = 0);

// One message of the copies set aside, however many there are.
QString SetAsideNotice(const QStringList &setAside);

struct RestoredModel
{
    LoadedModel model;
    RecoveryCopy copy;
};

// Asks of the newest orphan copy, once, whether to restore it: restored, it
// is read and answered, with its copy for the keeper to adopt; discarded, it
// is removed; left for later, it stays as it is. A copy that cannot be read
// is set aside and the user told. Nothing when no copy is restored.
std::optional<RestoredModel> OfferRecovery(QWidget *parent);
