#pragma once

#include "database/database.h"
#include "storage/reader.h"
#include "storage/revision.h"
#include "storage/snapshot.h"

#include <memory>

// A model database opened on a connection of its own and read whole. The
// caller lets it take the place of the model and connection in use only
// when this returns; any failure throws and leaves them as they were.
struct OpenedModel
{
    std::unique_ptr<platform::Connection> connection;
    LoadedModel model;
    // The file's three tables hold no row: it holds no model at all.
    bool fileEmpty = false;
    // Rows the model does not hold, which a save would not keep.
    UnreadRows unread;
    // What a save of this model must find in the file.
    StoredRevision revision;
};
enum class OpenMode { ReadWrite, ReadOnly };
// The model tables and the designed tables' columns are read in one read
// transaction: the model of one moment, whatever another program commits
// meanwhile. tableRead is called after each model table is read. A
// password, for a server, is used to connect and kept by the connection
// alone.
OpenedModel OpenModel(const QString &path, OpenMode mode = OpenMode::ReadWrite,
    const TableSnapshot::TableRead &tableRead = {}, const QString &password = {});
// The same on a connection opened before, which the answer then holds.
OpenedModel ReadModel(std::unique_ptr<platform::Connection> connection, const TableSnapshot::TableRead &tableRead = {});

// Makes a new model database: the three tables of a stored model, no rows,
// and the folders on its path that are missing (removed again when the
// file cannot be made). Refuses a path that exists; never writes over a file.
// With a team, on a server only: the tables are made acting as that group
// role, which owns them, and the group is recorded for every editor to act
// as; a login that may not act as it, or a group that may not create
// tables, is refused before anything is made.
void CreateModelDatabase(const QString &path, const QString &team = {});

// The three tables of a model, with no rows, in the open database that
// has none yet.
void CreateModelTables(platform::Connection &connection);
