#pragma once

#include <QDateTime>
#include <QString>

namespace platform {
class Query;
} // namespace platform

// What a recovery copy holds beside the model: where the model came from
// and when the copy was written. A load of the copy as a model file does
// not read it.
struct RecoveryOrigin
{
    QString file;      // the model file it was loaded from or saved to; empty for a new model
    qint64 revision = 0; // the stored revision it was loaded or saved as
    QDateTime writtenAt; // UTC
};

// Inside the copy's write transaction: the table, made afresh, with its
// one row.
void WriteRecoveryOrigin(platform::Query &query, const RecoveryOrigin &origin);

// Reads the row of the copy at path; throws platform::Error when the file is
// no database, has no such row or tells no time.
RecoveryOrigin ReadRecoveryOrigin(const QString &path);
