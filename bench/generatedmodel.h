#pragma once

#include "model/model.h"

#include <QString>

#include <initializer_list>
#include <memory>

namespace platform {
class Connection;
}

// What GenerateModel builds. The same shape and seed always give the same
// model.
struct GeneratedModelShape
{
    // Levels of the tree, the root included. Every other level is the child
    // level of a decomposed process; each level decomposes up to Fanout of
    // its processes, so the tree grows wide rather than deep.
    int Levels = 40;
    // Elements on every level (at most MaxElements), about 40% processes,
    // 40% objects and 20% switches, in scattered slots. Every level also
    // gets as many arches, at most MaxArches, each joining an object with a
    // process or a switch.
    int ElementsPerLevel = 250;
    // Objects with a designed table (at most MaxTableSlots and at most the
    // number of objects), spread over the levels: table n is named
    // TablePrefix + n, has 3 to 6 fields, and some of its fields record one
    // or two keys such as "T7.ID" into other tables of the model.
    int DesignedTables = 100;
    QString TablePrefix = QStringLiteral("T");
    int Fanout = 4;
    unsigned Seed = 1;
};

// A whole model tree as the editor holds it: names of 20 to 30 characters
// (some Cyrillic, one with an apostrophe), places, sizes, switches of both
// kinds, arch shifts, decompositions and designed tables with field types.
// Throws std::invalid_argument for a shape that does not fit the model.
std::unique_ptr<list> GenerateModel(const GeneratedModelShape &shape);

struct ModelCounts
{
    int Levels = 0;
    int Elements = 0;
    int Arches = 0;
    int Tables = 0;
    int Keys = 0; // recorded foreign keys: the Relations rows of a save
};
ModelCounts CountModel(const list &root);

// A canonical text of the whole tree that a save and a load keep: every
// level, its elements by kind and by their ordinal among their kind in slot
// order (the numbering of a save), with names, place, size, switch
// parameter, decomposition, designed table, fields and keys; its arches by
// their ends' kind and ordinal and their shifts, sorted. Slots, in-memory
// IDs, selection and field types are left out, since a load renumbers and
// regroups them. A generated model and the same model after
// a save and a load give the same text.
QString ModelFingerprint(const list &root);

// A short digest of a fingerprint, for messages.
QString FingerprintDigest(const QString &fingerprint);

// Creates in the open database the designed table of every object of the
// model that has one, with its fields and their types, so that a load finds
// the column names. Identifiers are quoted as the connection's engine quotes them.
void CreateDesignedTables(platform::Connection &connection, const list &root);

// A new model database at path (CreateModelDatabase) that also holds the
// designed tables of the given models.
void CreateModelFileFor(const QString &path, std::initializer_list<const list *> models);
