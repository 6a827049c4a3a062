#pragma once

#include "model/model.h"

#include <QString>

// Stored element identifiers: the ordinals of the processes on the way down
// from the root, the element's own ordinal among its kind on its level (see
// KindOrdinals), and
// a suffix that tells the kind ("п" process, nothing object, "s" switch).

// The stored ID of the element with this kind and ordinal on the level with
// this path (empty for the root). A child level's path is its process's
// stored ID without the suffix: ElementID(path, ordinal).
QString StoredID(ElementKind kind, int ordinal, const QString &path);
// The same written over id, whose room is kept: a load asks for an ID per
// element and more, and needs each only for the question.
void StoredIDInto(QString &id, ElementKind kind, int ordinal, const QString &path);

// What a stored ID names: the element's kind and its in-memory ID.
struct DecodedID
{
    ElementKind Kind;
    QString ID;
};
DecodedID DecodeStoredID(const QString &storedId);

// The same as a view of storedId, which must outlive it.
struct DecodedIDView
{
    ElementKind Kind;
    QStringView ID;
};
DecodedIDView DecodeStoredIDView(QStringView storedId);
