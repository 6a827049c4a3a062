#pragma once

#include <QString>

#include <optional>

namespace platform {
class Connection;
class Query;
} // namespace platform

// The revision of the stored model, which every save moves on by one. The
// editor keeps the revision its model was loaded or saved as; a save that
// finds another one in the file knows that someone else saved meanwhile.
struct StoredRevision
{
    qint64 Number = 0;
    QString SavedAt; // when, in UTC, as ISO 8601
    QString SavedBy; // login@host
};

// The table that holds it: one row. A file without it is at revision 0;
// readers that do not know it are not affected by it.
inline QString RevisionTable()
{
    return QStringLiteral("ModelRevision");
}

// Reads the revision inside a load's read transaction; revision 0 when the
// file has no such table or no row.
StoredRevision ReadRevision(platform::Connection &connection, platform::Query &query);

// Inside a save's write transaction, before anything else is written: moves
// the revision on from loaded, making the table at the first save. When
// another editor saved since loaded, or another file took the connection's
// file's name (a Save As over it), throws platform::Error saying who and
// when, and the caller's rollback leaves the file as it was.
StoredRevision MoveRevisionOn(platform::Connection &connection, platform::Query &query, qint64 loaded);

// Who saves a file, as the table records it: the machine's user and host
// name. On a server the database login comes first: "anna (root@vm)".
QString SaverName();

// The revision stored in the file at path now, read on a read-only
// connection of its own that waits at most busyTimeout for a writer; none
// when the file holds no revision or cannot be read (not a model file, or
// locked by a save under way).
std::optional<StoredRevision> RevisionAt(const QString &path, int busyTimeout = 5000);

// On a server a save tells the editors listening on this channel of the
// revision it wrote, once its transaction commits.
inline QString RevisionChannel()
{
    return QStringLiteral("procmodeler_saved");
}
// The revision as the notification carries it. Anyone who may connect may
// send one, so a listener reads the revision table rather than this.
QString RevisionPayload(const StoredRevision &revision);
