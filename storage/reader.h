#pragma once

#include "model/model.h"
#include "storage/rows.h"

#include <array>
#include <memory>

// A model as read from a database, not yet shown: its tree and the objects
// that carry a designed table, in the order they were read.
struct LoadedModel
{
    std::unique_ptr<list> RootLevel = NewLevel(nullptr, QString());
    int TableCount = 0;
    std::array<ElementSlot *, MaxTableSlots> TableSlots{};

    // A database whose tables hold no element holds no model.
    bool empty() const;
};

// Rebuilds the model tree from the keyed reads of a stored model: for each
// level its switches, objects and processes by ordinal until the first
// missing one, each process's child level before the next process, then
// the arches of the level's objects. Over-capacity data is refused whole.
class ModelReader
{
public:
    explicit ModelReader(StoredRows &rows) : m_rows(rows) { }

    LoadedModel read();

private:
    // path: the level's part of a stored ID, empty for the root.
    void ReadLevel(list &level, const QString &path);
    // A new level as it fills: its next free slot and the element selected.
    struct Filling
    {
        list &level;
        int next = 0;
        body *selected = nullptr;
    };
    ElementSlot &place(Filling &filling, const ObjectRow &row, ElementKind kind, const QString &id);
    void readTable(ElementSlot &slot);
    void readArches(list &level);

    StoredRows &m_rows;
    LoadedModel m_model;
    // Room reused by every question of the load.
    QStringList m_children{QString(), QString(), QString()};
    std::vector<ArchRow> m_arches;
};

// The element of a level that a stored ID names (kind and in-memory ID
// both match), or null.
body *FindElement(list &level, const QString &storedId);
