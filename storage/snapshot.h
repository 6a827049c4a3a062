#pragma once

#include "storage/rows.h"
#include "storage/textindex.h"

#include <QHash>

#include <functional>

namespace platform {
class Connection;
class Query;
} // namespace platform

// The keyed reads of a load, answered from one pass over each of the three
// tables. Without an index every keyed query scans its whole table, which
// grows with the square of the model; this gives the same answers (first
// row in table order, rows in table order) in time that grows linearly, for
// key columns declared as texts or without a type, as a model's are.
//
// Each table is read once, straight into the rows kept here; a row that no
// keyed read can ask for is only counted. It also tells which rows the load
// left unread.
class TableSnapshot final : public StoredRows
{
public:
    // Called after each of the three tables has been read, with its name.
    using TableRead = std::function<void(const QString &table)>;

    // Reads Objects, Arches and Relations through the query. A missing
    // table, a view, one with too few columns or more than MaxStoredRows
    // rows, and a read the engine breaks off are refused.
    TableSnapshot(platform::Connection &connection, platform::Query &query, const TableRead &tableRead = {});

    std::optional<ObjectRow> object(const QString &id) override;
    bool anyObject(const QStringList &ids) override;
    void archesOf(const QString &id, std::vector<ArchRow> &rows) override;
    QStringList keysOf(const QString &firstField) override;
    QStringList fieldNames(const QString &table) override;
    void kept(const ArchRow &row) override;

    // The three tables hold no row at all.
    bool empty() const { return m_empty; }
    // The rows no keyed read took or no arch was made of, in table order.
    UnreadRows unread() const;

private:
    // A row as read, or why it cannot be: its refusal is raised only when
    // a load asks for the row, as a keyed read would.
    // The arches at an ID as a list through their ends (2 i for the first
    // end of arch i, 2 i + 1 for its second): the first and last end.
    struct Ends
    {
        int first = -1;
        int last = -1;
    };
    template<typename R>
    struct Entry
    {
        R row;
        QString refusal;
        int position = 0;
        bool read = false;
        Ends arches; // of an object's ID
    };
    struct Keys
    {
        QStringList keys;
        int position = 0; // of the first row
        bool read = false;
    };
    // Rows no keyed read can ask for: a key that is no text, a repeated ID.
    struct Unreadable
    {
        int position;
        QString name;
    };

    // Each with the table's columns as the database lists them.
    void readObjects(platform::Query &query, const QStringList &columns);
    void readArches(platform::Query &query, const QStringList &columns);
    void readRelations(platform::Query &query, const QStringList &columns);
    // The texts the two indexes keep their numbers for.
    auto objectIds() const
    {
        return [this](int i) { return QStringView(m_objects[size_t(i)].row.ID); };
    }
    auto otherEndIds() const
    {
        return [this](int i) { return QStringView(m_otherEnds[size_t(i)].id); };
    }
    int firstObject(QStringView id) const;
    // The list of an ID's arches, or null for an ID no arch ends at.
    const Ends *archesAt(QStringView id) const;

    platform::Connection &m_connection;
    std::vector<Entry<ObjectRow>> m_objects;
    std::vector<Entry<ArchRow>> m_arches;
    // The first row of each ID, by its place in m_objects.
    TextIndex m_firstObject;
    // The arch lists of IDs no Objects row has, and where each is in it.
    struct OtherEnds
    {
        QString id;
        Ends ends;
    };
    std::vector<OtherEnds> m_otherEnds;
    TextIndex m_otherEndAt;
    std::vector<int> m_nextEnd; // -1 ends a list
    QHash<QString, Keys> m_keys;
    // The column names of the designed tables, asked for at the first need.
    QHash<QString, QStringList> m_fields;
    bool m_fieldsAsked = false;
    // Counted, and the first few named.
    int m_unreadableObjectCount = 0, m_unreadableRelationCount = 0;
    std::vector<Unreadable> m_unreadableObjects, m_unreadableRelations;
    bool m_empty = true;
};
