#include "../common/imagedifference.h"
#include "bench/fulllevel.h"
#include "canvas/canvas.h"
#include "draw/draw.h"
#include "model/geometry.h"
#include "referencesurface.h"

#include <QTest>

// The canvas takes shortcuts to repaint a level fast (precomputed glyph
// cells, level and upright lines as runs, arcs kept by their arguments).
// Whatever the painters do, it must leave exactly the pixels of plain
// pixel-by-pixel painting.
class TestReference : public QObject
{
    Q_OBJECT
private slots:
    void dragOnFullLevel();
    void everyKindColourAndEdge();
    void panningOutrunsTheArcCache();
};

namespace {

// Paints the same thing on the canvas and on the reference.
struct Pair
{
    platform::Canvas canvas;
    ReferenceSurface reference{canvas.font()};

    void level(const list &l, DrawMode mode)
    {
        DrawLevel(canvas, l, mode);
        DrawLevel(reference, l, mode);
    }
    void element(const body &e, DrawMode mode)
    {
        DrawElement(canvas, e, mode);
        DrawElement(reference, e, mode);
    }
    // Empty when the two are the same, else the first difference.
    QString difference() const { return ImageDifference(canvas.image(), reference.image()); }
};

#define COMPARE_CANVASES(pair)                                                                                         \
    do {                                                                                                               \
        const QString diff = (pair).difference();                                                                      \
        QVERIFY2(diff.isEmpty(), qPrintable(diff));                                                                    \
    } while (false)

body &add(list &level, ElementKind kind, QRect box, int switchNum = 0)
{
    const int slot = *FirstFreeSlot(level);
    auto e = std::make_unique<body>();
    SetupElement(*e, box.x(), box.y(), box.width(), box.height(), kind);
    e->SwitchNum = switchNum;
    level.ElementSlots[slot] = {std::move(e), 1};
    return *level.ElementSlots[slot].Element;
}

void link(list &level, body &from, body &to, int firstShiftY = 0, int secondShiftX = 0)
{
    level.ArchSlots[*FirstFreeArch(level)] = {&from, &to, 1, 0, firstShiftY, secondShiftX, 0};
}

// Words of eight characters taken from a run of code points.
QString words(char16_t from, char16_t to)
{
    QString text;
    for (char16_t c = from; c <= to; ++c) {
        if (!text.isEmpty() && text.size() % 9 == 8)
            text += QLatin1Char(' ');
        text += QChar(c);
    }
    return text;
}

} // namespace

void TestReference::dragOnFullLevel()
{
    auto level = MakeFullLevel();
    Pair pair;
    pair.level(*level, Normal);
    COMPARE_CANVASES(pair);
    body &dragged = *level->ElementSlots[7].Element;
    for (QPoint to : {QPoint(300, 310), QPoint(301, 312), QPoint(-40, 950)}) {
        pair.level(*level, Erase);
        MoveTo(dragged, to.x(), to.y());
        pair.level(*level, Normal);
        COMPARE_CANVASES(pair);
    }
}

void TestReference::everyKindColourAndEdge()
{
    auto level = NewLevel(nullptr, QString());
    body &ascii = add(*level, Object, QRect(20, 20, 420, 200));
    ascii.ID = "1";
    ascii.UpperName = words(u'!', u'~');
    body &cyrillic = add(*level, Process, QRect(480, 20, 480, 220));
    cyrillic.ID = "2.1";
    cyrillic.UpperName = words(u'А', u'я') + " Ёё";
    cyrillic.LowerName = QStringLiteral("«Счёт» № 5 — 10 € 中文 ∑ ") + words(u'а', u'я');
    cyrillic.Selected = 1;
    body &high = add(*level, Process, QRect(40, 300, 90, 170));
    high.ID = "3";
    high.UpperName = "ÀÉ ÑŜ"; // ink above the cell
    high.LowerName = "gj_|W";
    body &round = add(*level, Process, QRect(200, 300, 81, 81));
    round.ID = "4";
    body &split = add(*level, Switch, QRect(400, 300, 50, 100), 4);
    body &join = add(*level, Switch, QRect(600, 300, 61, 101), -3);
    body &none = add(*level, Switch, QRect(800, 300, 30, 30), 0);
    body &left = add(*level, Object, QRect(-60, 600, 150, 80));
    left.ID = "5";
    left.UpperName = "past the left edge";
    body &corner = add(*level, Process, QRect(930, 950, 150, 80));
    corner.ID = "6";
    corner.UpperName = "past the corner";
    body &top = add(*level, Switch, QRect(300, -40, 40, 90), 2);
    link(*level, ascii, cyrillic);
    link(*level, high, split, 0, -10);
    link(*level, split, round, -10);
    link(*level, join, left);
    link(*level, left, corner);
    link(*level, none, top);

    Pair pair;
    pair.level(*level, Normal);
    COMPARE_CANVASES(pair);
    pair.element(high, Highlight);
    pair.element(cyrillic, Highlight);
    COMPARE_CANVASES(pair);
    cyrillic.Selected = 0;
    pair.level(*level, Normal);
    COMPARE_CANVASES(pair);
    pair.level(*level, Erase);
    COMPARE_CANVASES(pair);
}

void TestReference::panningOutrunsTheArcCache()
{
    // Some 1500 different arcs at each position, so that a few pans replace
    // every arc the canvas has kept.
    auto level = NewLevel(nullptr, QString());
    for (int i = 0; i < MaxElements; ++i) {
        const int n = 2 + i % 3;
        add(*level, Switch, QRect(10 + 60 * (i % 16), 10 + 61 * (i / 16), 40 + i % 7, 50 + i % 5), i % 2 ? n : -n);
    }
    Pair pair;
    pair.level(*level, Normal);
    for (int pan = 0; pan < 5; ++pan) {
        pair.level(*level, Erase);
        for (ElementSlot &slot : level->ElementSlots)
            MoveBy(*slot.Element, 3, -2);
        pair.level(*level, Normal);
        COMPARE_CANVASES(pair);
    }
    // Back to where it started: arcs painted long ago, now painted again.
    pair.level(*level, Erase);
    for (ElementSlot &slot : level->ElementSlots)
        MoveBy(*slot.Element, -15, 10);
    pair.level(*level, Normal);
    COMPARE_CANVASES(pair);
}

QTEST_MAIN(TestReference)
#include "tst_reference.moc"
