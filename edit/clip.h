#pragma once

#include "model/model.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// An arch between two elements of a clip, its ends as their places in it.
struct ClipArch
{
    int first = 0;
    int second = 0;
    int FirstShiftX = 0;
    int FirstShiftY = 0;
    int SecondShiftX = 0;
    int SecondShiftY = 0;
};

// Elements taken from a level to be pasted: each with its names, place,
// size, switch count and, for a decomposed process, its whole child tree;
// the arches between them. A table design is never carried: a table belongs
// to the one object it was made for.
struct Clip
{
    std::vector<std::unique_ptr<body>> elements;
    std::vector<ClipArch> arches;
};

// The elements of the taken given, in slot order, and the arches of the
// level that join two of them.
Clip ClipOf(const list &level, const std::vector<int> &taken);

// The clipboard format of the program's own, which carries a clip between
// two editors.
QString ClipMimeType();
QByteArray EncodeClip(const Clip &clip);
// The clip the bytes carry; nothing when they are not one the program could
// have written (another program may put anything under the format's name).
std::optional<Clip> DecodeClip(const QByteArray &bytes);
// One line per element, its ID and names separated by tabs, for other
// programs.
QString ClipText(const Clip &clip);

// Why the model of root could not be read back with the clip pasted onto
// its level: the first thing a load would refuse (a switch's alternatives,
// a name's length, a stored ID too long for the tree's depth, elements or
// arches in all), as a message naming it; empty when it fits. The level's
// free slots are for the caller to check first.
QString PasteRefusal(const Clip &clip, const list &level, const list &root);
