#pragma once

#include "storage/rows.h"

#include <QHash>

namespace platform {
class Connection;
class Query;
} // namespace platform

// The keyed reads of a load, answered from one pass over each of the three
// tables. Without an index every keyed query scans its whole table, which
// grows with the square of the model; this gives the same answers (first
// row in table order, rows in table order) in time that grows linearly, for
// key columns declared as texts or without a type, as a model's are.
class TableSnapshot final : public StoredRows
{
public:
    // Reads Objects, Arches and Relations through the query; a missing
    // table or one with too few columns is refused.
    TableSnapshot(platform::Connection &connection, platform::Query &query);

    std::optional<ObjectRow> object(const QString &id) override;
    bool anyObject(const QStringList &ids) override;
    std::vector<ArchRow> archesOf(const QString &id) override;
    QStringList keysOf(const QString &firstField) override;
    QStringList fieldNames(const QString &table) override;

    // The three tables hold no row at all.
    bool empty() const { return m_empty; }

private:
    using Row = std::vector<QVariant>;

    platform::Connection &m_connection;
    std::vector<Row> m_objects;
    std::vector<Row> m_arches;
    QHash<QString, size_t> m_firstObject;
    QHash<QString, std::vector<size_t>> m_archesAt;
    QHash<QString, QStringList> m_keys;
    bool m_empty = true;
};
