#pragma once

#include <QList>
#include <QPolygon>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <functional>

struct DiagramState;
struct body;

// Values the conceptual view keeps from one drawing to the next.
struct ConceptualState
{
    // Width of every box: 10, or 9 pixels per character of the longest name.
    int BoxWidth = 0;
    // Height unit of the grid; never lowered while the program runs, so a
    // later drawing of fewer fields keeps the rows apart as before.
    int BoxHeight = 0;
    // The current point of the key line being routed.
    int RouteX = 0;
    int RouteY = 0;
    // During one key line: the referenced table and field, -1 when none.
    int RefTable = 0;
    int RefField = 0;
};

// Band fills of a box.
constexpr QRgb HeaderFill = 0xffc8c8c8u; // light grey
constexpr QRgb FirstFieldFill = 0xffffffc8u; // light yellow
constexpr QRgb FieldFill = 0xffffffffu;
constexpr QRgb KeyFieldFill = 0xffffc8c8u; // light pink: the field holds a key

// One table's box: the header band and one band per field below it.
struct TableBox
{
    int Left = 0;
    int Right = 0; // exclusive, as the canvas draws rectangles
    int Top = 0;
    QString TableName;
    QStringList FieldNames;
    QList<QRgb> FieldFills;
};

// The whole picture: boxes in table order, then one chain of level and
// upright segments per foreign key (first point, then each corner).
struct ConceptualPicture
{
    QList<TableBox> Boxes;
    QList<QPolygon> KeyLines;
};

// A whole number from 0 to range - 1 (range >= 1).
using RandomSource = std::function<int(int range)>;

// The classic linear congruential generator, so that a seed gives the same
// offsets on every platform.
class PseudoRandom
{
public:
    explicit PseudoRandom(unsigned seed) : m_seed(seed) { }
    int operator()(int range);

private:
    unsigned m_seed;
};

// A designed table's fields and a field's keys, within what the arrays hold
// whatever a body says.
int DesignedFields(const body &table);
int KeysOf(const body &table, int field);

// The designed tables of the model, in the order of TableSlots; an entry
// whose element is gone is left out.
QList<const body *> DesignedTables(const DiagramState &model);

// Lays out the boxes on a grid of three columns and routes every foreign
// key through the channels between them. Updates the state as it goes; the
// random source spreads parallel lines across a channel.
ConceptualPicture LayOutTables(ConceptualState &state, const QList<const body *> &tables, const RandomSource &random);
