#pragma once

#include <QString>
#include <QtGlobal>

// What a model may hold. A load refuses a model beyond any of these, so a
// paste, an import and a save refuse one too, before anything changes:
// nothing is written that cannot be read back.

struct body;
struct list;
enum ElementKind : int;

constexpr int MaxElements = 256;  // element slots per level
constexpr int MaxArches = 256;    // arch slots per level
constexpr int MaxFields = 32;     // fields of a designed table
constexpr int MaxForeignKeys = 4; // recorded keys per field
constexpr int MaxTableSlots = 256; // objects with a designed table

// Alternatives of a switch. Their marks are 20 pixels apart, so 100 of them
// span twice the canvas; more only cost painting time (a level of 256
// switches of 1000 marks took seconds).
constexpr int MaxSwitchAlternatives = 100;

// Rows of each model table: elements in all, arches in all. A model this
// large is far beyond what anyone draws; a file with more is refused before
// its rows take memory.
constexpr qint64 MaxStoredRows = 1000000;

// Column widths of the stored model, held as the classic engine holds them.
// The stored ID's width also bounds how deep the tree goes: each level adds
// its ordinal and a dot.
constexpr int StoredIDWidth = 50;
constexpr int NameWidth = 255;

// An arch joins an object with a process or a switch, either way round, as
// the editor draws them; a load keeps no other.
bool ArchJoins(ElementKind first, ElementKind second);

// The alternatives a load accepts of a switch with this count.
bool AlternativesFit(int switchNum);
// The marks drawn and hit on each side that has them: the count, but never
// more than a load accepts, whatever the count.
int DrawnAlternatives(int switchNum);

// Elements and arches of a tree in all, each level below a decomposed
// process counted.
struct TreeCount
{
    qint64 elements = 0;
    qint64 arches = 0;

    void add(const list &level);
    void add(const body &element);
};

// The stored path of a level, as a save names it: the ordinals of the
// processes on the way down from the root (see KindOrdinals), empty for the
// root. The IDs shown may differ from it after deletions.
QString StoredPath(const list &level);
// How long the stored ID of an element of this kind with this ID is: a
// process's and a switch's carry a letter for their kind.
qsizetype StoredIDLength(ElementKind kind, const QString &id);
// The first element of element's tree, the element itself when it is saved
// as id, whose stored ID would not fit StoredIDWidth; null when all fit.
const body *TooDeep(const body &element, const QString &id);
