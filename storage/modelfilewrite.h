#pragma once

#include "storage/modelrows.h"
#include "storage/revision.h"

#include <QString>

#include <functional>

namespace platform {
class Connection;
class Query;
} // namespace platform

// What a new model file starts from before the model is written into it.
struct ModelFileSeed
{
    // An SQLite model database whose tables, designed ones and their rows
    // included, the new file holds first; empty: a new model database.
    QString copyOf;
    // Runs in the transaction that writes the model.
    std::function<void(platform::Connection &, platform::Query &)> alsoWrite;
    // A model database on a server whose designed tables, each column with
    // its type and every row, the new file holds; only without copyOf.
    platform::Connection *tablesOf = nullptr;
    // The new file takes target's name only while it is free: a file that
    // took it meanwhile is kept, and the write refused.
    bool keepExisting = false;
};

// Writes the model into target all or nothing: a temporary file beside it
// (SaveTemporary) is seeded, gets a column-only table for every designed
// table it lacks and the server of tablesOf does not hold (so that a load
// finds the fields), the rows and whatever
// the seed adds, the mode and group of the file it replaces, and only then
// takes target's name in one rename. A failure or a kill part way leaves
// target as it was. A link, FIFO, device or folder at target is refused
// before anything is written. Throws platform::Error naming target; answers
// the revision the new file holds.
StoredRevision WriteModelFile(const QString &target, const ModelRows &rows, const ModelFileSeed &seed = {});

// Makes the designed table with its fields as columns and no types, as a
// load needs it to find the fields.
void CreateColumnOnlyTable(platform::Query &query, const DesignedColumns &table);
