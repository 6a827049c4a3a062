#pragma once

#include <QString>

// Stored element identifiers: the ordinals of the processes on the way down
// from the root, the element's own ordinal among its kind on its level, and
// a suffix that tells the kind ("п" process, nothing object, "s" switch).

// The suffix that ends the stored ID of an element of the given kind.
QString KindSuffix(int kind);

// The path of a level's child: its process's stored ID without the suffix.
QString ChildPath(const QString &path, int ordinal);

// The stored ID of the element with this kind and ordinal on the level with
// this path (empty for the root).
QString StoredID(int kind, int ordinal, const QString &path);

// What a stored ID names: the element's kind and its in-memory ID.
struct DecodedID
{
    int Kind;
    QString ID;
};
DecodedID DecodeStoredID(const QString &storedId);
