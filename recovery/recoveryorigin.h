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
    QString file;      // the model file or server URL it was loaded from or saved to; empty for a new model
    qint64 revision = 0; // the stored revision it was loaded or saved as
    QDateTime writtenAt; // UTC
};

// The table a copy keeps its origin in. No designed table can have this
// name: a name with a period is refused by the designer, and by the
// connection that makes a copy's designed tables.
inline QString RecoveryOriginTable()
{
    return QStringLiteral("Recovery.Origin");
}
// The table copies kept it in before, still read; a designed table may have
// had this name, so that nothing is ever written to it.
inline QString OldRecoveryOriginTable()
{
    return QStringLiteral("RecoveryOrigin");
}

// The longest origin a copy is trusted with, in characters.
constexpr int LongestOrigin = 4096;

// The location an origin is kept as: a file's absolute path, a server's URL
// as the program writes it (never with a password); empty when it is none
// of these.
QString KeptOrigin(const QString &location);

// Why an origin read from a copy cannot be where a restored model goes;
// empty when it can: none (a new model), an absolute path, or a server URL
// without a password, at most LongestOrigin characters. Never quotes a
// password.
QString OriginRefusal(const QString &origin);

// Inside the copy's write transaction of a new file: the table with its
// one row. Nothing is dropped: a table of that name already there fails
// the write.
void WriteRecoveryOrigin(platform::Query &query, const RecoveryOrigin &origin);

// Reads the one row of the copy at path, without reading more than two rows
// or a text longer than LongestOrigin; throws platform::Error when the file
// is no database, holds no such row or more than one, tells no time, or its
// origin is refused.
RecoveryOrigin ReadRecoveryOrigin(const QString &path);
