#include "dbdesign/conceptuallayout.h"

#include "model/state.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

constexpr int BandPitch = 18;

int trunc(double v)
{
    return int(std::trunc(v));
}

// The grid positions and channel picks of one drawing.
class Grid
{
public:
    Grid(const ConceptualState &state, int tableCount, const RandomSource &random)
        : W(state.BoxWidth), H(state.BoxHeight), m_lastRow((tableCount - 1) / 3), m_random(random)
    { }

    int left(int c) const { return trunc(1.4 * W * c + 0.2 * W); }
    int right(int c) const { return trunc(1.4 * W * c + 1.2 * W); }
    int top(int r) const { return trunc(1.4 * H * r + 0.2 * H); }
    // The middle of field band f of a box in row r; f = -1 is the header.
    int bandMiddle(int r, int f) const { return trunc((1.4 * r + 0.2) * H + BandPitch * f + 18 + 9); }
    double columnMiddle(int c) const { return W * (1.4 * c + 0.7); }
    int lastRow() const { return m_lastRow; }

    // An x inside the channel left of column k, at least 2 pixels from its side.
    int columnGap(int k) const { return trunc(offset(W) + 1.4 * k * W - 0.2 * W + 2); }
    // A y inside the channel above row k.
    int rowGap(int k) const { return trunc(offset(H) + 1.4 * k * H - 0.2 * H + 2); }

    const int W;
    const int H;

private:
    // A channel is 0.4 units wide less 2 pixels on each side; an empty
    // range puts the line at its start.
    int offset(int unit) const
    {
        const int range = trunc(0.4 * unit - 4);
        return range > 0 ? m_random(range) : 0;
    }

    int m_lastRow;
    const RandomSource &m_random;
};

void measure(ConceptualState &state, const QList<const body *> &tables)
{
    state.BoxWidth = 10;
    for (const body *e : tables) {
        state.BoxHeight = std::max(state.BoxHeight, BandPitch * e->FieldCount + 18);
        state.BoxWidth = std::max(state.BoxWidth, 9 * int(e->TableName.size()));
        for (int f = 0; f < DesignedFields(*e); ++f)
            state.BoxWidth = std::max(state.BoxWidth, 9 * int(e->FieldNames[f].size()));
    }
}

TableBox boxOf(const Grid &grid, const body &e, int i)
{
    const int c = i % 3, r = i / 3;
    TableBox box{grid.left(c), grid.right(c), grid.top(r), e.TableName, {}, {}};
    for (int f = 0; f < DesignedFields(e); ++f) {
        box.FieldNames << e.FieldNames[f];
        QRgb fill = f == 0 ? FirstFieldFill : FieldFill;
        if (e.ForeignKeyCounts[f] > 0)
            fill = KeyFieldFill;
        box.FieldFills << fill;
    }
    return box;
}

// Finds the table and field a key refers to: the last table of the name
// (case counts) and the first of its fields of the name. Built once per
// drawing, since a model may hold 32,768 keys.
class References
{
public:
    explicit References(const QList<const body *> &tables) : m_tables(tables), m_fields(tables.size())
    {
        for (int t = 0; t < tables.size(); ++t)
            m_lastTable.insert(tables[t]->TableName, t);
    }

    void find(ConceptualState &state, const QString &key)
    {
        const qsizetype dot = key.indexOf(QLatin1Char('.'));
        const QString table = dot < 0 ? QString() : key.left(dot);
        const QString field = dot < 0 ? key : key.mid(dot + 1);
        state.RefTable = m_lastTable.value(table, -1);
        state.RefField = state.RefTable < 0 ? -1 : fieldsOf(state.RefTable).value(field, -1);
    }

private:
    const QHash<QString, int> &fieldsOf(int t)
    {
        QHash<QString, int> &fields = m_fields[t];
        if (fields.isEmpty())
            for (int f = DesignedFields(*m_tables[t]) - 1; f >= 0; --f)
                fields.insert(m_tables[t]->FieldNames[f], f);
        return fields;
    }

    const QList<const body *> &m_tables;
    QHash<QString, int> m_lastTable;
    QList<QHash<QString, int>> m_fields;
};

QPolygon route(ConceptualState &state, const Grid &grid, int source, int sourceField)
{
    const int sc = source % 3, sr = source / 3;
    const int tc = state.RefTable % 3, tr = state.RefTable / 3;
    const int ys = grid.bandMiddle(sr, sourceField);
    QPolygon line;
    auto lineTo = [&] { line << QPoint(state.RouteX, state.RouteY); };

    // Out of the source box, towards the target's side; the first column
    // leaves to the right, the last to the left, and a middle-column source
    // whose target shares its column to the right as the first does.
    if (sc > tc || sc == 2) {
        state.RouteX = grid.left(sc);
        state.RouteY = ys;
        lineTo();
        state.RouteX = grid.columnGap(sc);
    } else {
        state.RouteX = grid.right(sc);
        state.RouteY = ys;
        lineTo();
        state.RouteX = grid.columnGap(sc + 1);
    }
    lineTo();

    // Across the grid when the channel is not beside the target column.
    if (std::abs(grid.columnMiddle(tc) - state.RouteX) > grid.W) {
        bool vertical = true;
        if (sr < tr || sr == 0)
            state.RouteY = grid.rowGap(sr + 1);
        else if (sr > tr || sr == grid.lastRow())
            state.RouteY = grid.rowGap(sr);
        else
            vertical = false;
        if (vertical)
            lineTo();
        if (sc != tc) {
            state.RouteX = sc > tc ? grid.columnGap(tc + 1) : grid.columnGap(tc);
            lineTo();
        }
    }

    // To the height of the referenced field (the header when it is missing),
    // then into the nearer side of the target box.
    state.RouteY = grid.bandMiddle(tr, state.RefField);
    lineTo();
    state.RouteX = state.RouteX > grid.columnMiddle(tc) ? trunc((1.4 * tc + 1.2) * grid.W)
                                                        : trunc((1.4 * tc + 0.2) * grid.W);
    lineTo();
    return line;
}

} // namespace

int PseudoRandom::operator()(int range)
{
    m_seed = m_seed * 134775813u + 1u;
    return int((quint64(m_seed) * quint64(range)) >> 32);
}

int DesignedFields(const body &table)
{
    return std::clamp(table.FieldCount, 0, MaxFields);
}

int KeysOf(const body &table, int field)
{
    return std::clamp(table.ForeignKeyCounts[field], 0, MaxForeignKeys);
}

QList<const body *> DesignedTables(const DiagramState &model)
{
    QList<const body *> tables;
    for (int i = 0; i < model.TableCount; ++i) {
        const ElementSlot *slot = model.TableSlots[i];
        if (slot && slot->Used && slot->Element)
            tables << slot->Element.get();
    }
    return tables;
}

ConceptualPicture LayOutTables(ConceptualState &state, const QList<const body *> &tables, const RandomSource &random)
{
    measure(state, tables);
    const Grid grid(state, int(tables.size()), random);
    ConceptualPicture picture;
    picture.Boxes.reserve(tables.size());
    for (int i = 0; i < tables.size(); ++i)
        picture.Boxes << boxOf(grid, *tables[i], i);

    References references(tables);
    for (int i = 0; i < tables.size(); ++i) {
        const body &e = *tables[i];
        for (int j = 0; j < DesignedFields(e); ++j)
            for (int k = 0; k < KeysOf(e, j); ++k) {
                references.find(state, e.ForeignKeys[j][k]);
                // A key to a table no object designed has nowhere to go.
                if (state.RefTable >= 0)
                    picture.KeyLines << route(state, grid, i, j);
            }
    }
    return picture;
}
