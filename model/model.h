#pragma once

#include "model/fixedarray.h"
#include "model/limits.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

// The in-memory model: a tree of diagram levels, each with fixed arrays of
// element slots and arch slots that are made once and never move, so that
// references to slot records stay valid for the level's whole life.

// Spacing unit: label margin, half side of corner squares and grab zones,
// radius of the switch marks.
constexpr int Spacing = 5;

enum ElementKind : int { Object = 0, Process = 1, Switch = 2 };

// What the program's messages call an element of this kind.
QString KindName(ElementKind kind);

enum DrawMode : int { Erase = 0, Normal = 1, Highlight = 2 };

struct list;

// What an element is and shows, apart from its selection, child level and
// table design. A step restores these, a save stores them and the canvas
// paints them: each of those is built on this one list, so a field added
// here reaches all of them. Width is the VERTICAL extent, Length the
// horizontal one.
struct ElementFields
{
    QString ID;
    QString UpperName;
    QString LowerName;
    int X = 0;
    int Y = 0;
    ElementKind Kind = Object;
    int Width = 0;
    int Length = 0;
    int SwitchNum = 0;

    bool operator==(const ElementFields &) const = default;
};

// One element.
struct body : ElementFields
{
    int Selected = 0;
    std::unique_ptr<list> Child; // valid while Decomposed is 1
    int Decomposed = 0;
    int SlotIndex = 0;
    int TableMade = 0;
    int FieldCount = 0;
    QString TableName;
    FixedArray<QString, MaxFields> FieldNames;
    FixedArray<QString, MaxFields> FieldTypes;
    FixedArray<std::array<QString, MaxForeignKeys>, MaxFields> ForeignKeys;
    FixedArray<int, MaxFields> ForeignKeyCounts;

    ~body();
};

struct ElementSlot
{
    std::unique_ptr<body> Element; // owned while Used is 1
    int Used = 0;
};

struct Arch
{
    body *First = nullptr;
    body *Second = nullptr;
    int Used = 0;
    int FirstShiftX = 0;
    int FirstShiftY = 0;
    int SecondShiftX = 0;
    int SecondShiftY = 0;
};

// A copy of an element with everything it holds but its child level: the
// copy is never decomposed.
std::unique_ptr<body> CopyElement(const body &element);

// One diagram level.
struct list
{
    list *Parent = nullptr;
    std::array<ElementSlot, MaxElements> ElementSlots;
    std::array<Arch, MaxArches> ArchSlots;
    QString LevelID;
};

// A level with the given parent and ID and all of its slots free.
std::unique_ptr<list> NewLevel(list *parent, const QString &levelId);

// A copy of an element with its whole child tree, for an element that is to
// lie on holder (null until it is placed; SetHolder tells it then).
std::unique_ptr<body> CopyTree(const body &element, list *holder);
// The element now lies on holder: its child level names holder as parent.
void SetHolder(body &element, list *holder);

// Lowest free element slot, or nothing when the level is full.
std::optional<int> FirstFreeSlot(const list &level);
// Lowest free arch slot, or nothing when the level is full.
std::optional<int> FirstFreeArch(const list &level);

void DeselectAll(list &level);

void SetupElement(body &element, int X, int Y, int Length, int Width, ElementKind Kind);

// A new element in a free slot, as a creation command and a load place it:
// the level's selection cleared, the element set up, in use and selected.
body &PlaceElement(list &level, int slot, int X, int Y, int Length, int Width, ElementKind Kind);

// The ordinal of every in-use element among the in-use elements of its kind
// on the level, counted in slot order from 1; 0 for a free slot. A save
// numbers the elements by it.
std::array<int, MaxElements> KindOrdinals(const list &level);
// The same for one in-use slot.
int Ordinal(const list &level, int slot);

// An element's ID: the ID of its level (the decomposed process's), "." and
// its ordinal; the ordinal alone on the root, whose ID is empty. The stored
// path of a child level is built the same way.
QString ElementID(const QString &levelId, int ordinal);
