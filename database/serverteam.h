#pragma once

#include <QString>

class QSqlDatabase;

namespace platform {

// A model on a server may belong to a group role, so that users with
// logins of their own share it: every member's editor acts as the group
// (SET ROLE) from the moment it connects, so what any of them makes, the
// model tables at each save and the designed tables, the group owns, and
// every other member may drop, make and write it again. The group is
// recorded in a table of the program's own that everyone may read: a user
// who is not a member learns which group to ask for.

// The table that records the group, in its one row. The designer refuses
// the name, so no designed table is taken for it.
inline QString TeamTable()
{
    return QStringLiteral("ModelTeam");
}

// The group the open model database records; empty when it records none.
// Throws platform::Error when the table cannot be read.
QString RecordedTeam(const QSqlDatabase &db);

// Acts as team for the rest of the session. Answers why not, empty when
// done: the role does not exist, the login may not act as it, or, unless
// the session only reads, the group may not create tables in the schema.
// The answer names the group and what an administrator runs to grant what
// is missing.
QString ActAsTeam(const QSqlDatabase &db, const QString &team);

// Right after a connection to a server opened, before anything is read or
// written: acts as the group the model records, if it records one. Answers
// why it cannot, as ServerDialect::open words a failure; empty when done.
QString JoinRecordedTeam(const QSqlDatabase &db, const QString &url);

// Inside the transaction that makes a new model, acting as team: makes the
// table, lets everyone read it and records team. Throws platform::Error.
void RecordTeam(const QSqlDatabase &db, const QString &team);

} // namespace platform
