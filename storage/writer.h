#pragma once

#include "model/model.h"
#include "storage/revision.h"

#include <QList>
#include <QString>
#include <QVariant>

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

    // Sets SlotIndex of every element; changes nothing else in memory.
    // loaded is the revision the model rests on; the save refuses, writing
    // nothing, when the file has moved on from it, and answers the revision
    // it wrote.
    StoredRevision save(list &root, qint64 loaded);

private:
    void WriteLevel(list &level, const QString &path);
    void run(const QString &statement, const QList<std::pair<QString, QVariant>> &values = {});

    platform::Connection &m_connection;
    platform::Query &m_query;
};
