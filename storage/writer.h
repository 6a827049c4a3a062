#pragma once

#include "model/model.h"
#include "storage/modelrows.h"
#include "storage/revision.h"

#include <QString>

#include <functional>

namespace platform {
class Connection;
class Query;
} // namespace platform

// Writes the whole model tree into the open model database: the three
// tables dropped and made again, then every level depth-first. One
// transaction holds it all, so the file keeps its former model unless the
// whole save succeeds.
class ModelWriter
{
public:
    ModelWriter(platform::Connection &connection, platform::Query &query) : m_connection(connection), m_query(query) { }

    // Sets SlotIndex of every element (CollectModelRows); changes nothing
    // else in memory.
    // loaded is the revision the model rests on; the save refuses, writing
    // nothing, when the file has moved on from it, and answers the revision
    // it wrote.
    StoredRevision save(list &root, qint64 loaded);
    // The same for rows taken before; alsoWrite runs in the save's
    // transaction after the model's rows.
    StoredRevision save(const ModelRows &rows, qint64 loaded, const std::function<void()> &alsoWrite = {});

private:
    void writeOneByOne(const ModelRows &rows);
    // A table at a time, where each statement is a round trip.
    void writeInBulk(const ModelRows &rows);
    void run(const QString &statement);

    platform::Connection &m_connection;
    platform::Query &m_query;
};
