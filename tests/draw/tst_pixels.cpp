/*
 * Paints elements and whole levels on a real canvas and reads the pixels back. The erase tests
 * rest on one rule: painting the same thing again in Erase mode must bring the whole canvas back
 * to white. Elements come from makeElement, and a level test puts them in slots and links them
 * with raw pointers. The last test repaints a selected element as unselected without erasing it
 * first, then balances the black pixels against the blue ones counted before.
 */
#include "canvas/canvas.h"
#include "draw/draw.h"

#include <QTest>

using platform::clBlack;
using platform::clBlue;
using platform::clWhite;

// What the painters leave on a real canvas.
class TestPixels : public QObject
{
    Q_OBJECT
private slots:
    void eraseRemovesWhatNormalPainted_data();
    void eraseRemovesWhatNormalPainted();
    void eraseRemovesLevel();
    void emptyLevelPaintsNothing();
    void deselectedElementTurnsBlack();
};

namespace {

// Compares all 32 bits of a pixel, alpha included, so the image must hold 32-bit pixels and the
// colour must carry its alpha.
int count(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            n += row[x] == colour;
    }
    return n;
}

bool allWhite(const platform::Canvas &canvas)
{
    return count(canvas.image(), clWhite) == canvas.width() * canvas.height();
}

// A switchNum above zero makes a split and one below zero a join, its size being the number of
// alternatives: -4 is a join of 4. Objects and processes get label texts too, so erasing has more
// than outlines to remove.
std::unique_ptr<body> makeElement(ElementKind kind, QRect box, int switchNum = 0)
{
    auto e = std::make_unique<body>();
    SetupElement(*e, box.x(), box.y(), box.width(), box.height(), kind);
    e->SwitchNum = switchNum;
    if (kind != Switch) {
        e->ID = "1.2";
        e->UpperName = "Petrov Ivan";
        e->LowerName = "Checks the order";
    }
    return e;
}

} // namespace

void TestPixels::eraseRemovesWhatNormalPainted_data()
{
    QTest::addColumn<ElementKind>("kind");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<int>("switchNum");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("mode");

    const struct
    {
        const char *name;
        ElementKind kind;
        QRect box;
        int switchNum;
    } shapes[] = {
        {"object", Object, QRect(200, 100, 120, 80), 0},
        {"process", Process, QRect(100, 100, 150, 80), 0},
        {"high process", Process, QRect(100, 100, 90, 141), 0},
        {"split", Switch, QRect(300, 100, 50, 100), 3},
        {"join", Switch, QRect(300, 100, 61, 100), -4},
        {"process across the edge", Process, QRect(930, -30, 150, 80), 0},
    };
    // Six shapes, two selection states and two modes give 24 rows, with names such as "split,
    // selected, highlighted".
    for (const auto &s : shapes) {
        for (int selected : {0, 1}) {
            for (int mode : {int(Normal), int(Highlight)}) {
                QTest::addRow("%s%s%s", s.name, selected ? ", selected" : "", mode == Highlight ? ", highlighted" : "")
                    << s.kind << s.box << s.switchNum << selected << mode;
            }
        }
    }
}

void TestPixels::eraseRemovesWhatNormalPainted()
{
    QFETCH(ElementKind, kind);
    QFETCH(QRect, box);
    QFETCH(int, switchNum);
    QFETCH(int, selected);
    QFETCH(int, mode);

    platform::Canvas canvas;
    auto e = makeElement(kind, box, switchNum);
    e->Selected = selected;
    DrawElement(canvas, *e, DrawMode(mode));
    // Without this check a painter that drew nothing would pass the erase check below.
    QVERIFY(!allWhite(canvas));
    DrawElement(canvas, *e, Erase);
    QVERIFY(allWhite(canvas));
}

void TestPixels::eraseRemovesLevel()
{
    auto level = NewLevel(nullptr, QString());
    // The used slots 0, 2 and 5 leave gaps, so painting has to step over empty slots.
    level->ElementSlots[0] = {makeElement(Object, QRect(40, 100, 120, 80)), 1};
    level->ElementSlots[2] = {makeElement(Process, QRect(250, 100, 150, 80)), 1};
    level->ElementSlots[5] = {makeElement(Switch, QRect(480, 90, 50, 100), 2), 1};
    // Selected, so that its blue outline can be told from the black arch that meets it at x = 250.
    level->ElementSlots[2].Element->Selected = 1;
    body *object = level->ElementSlots[0].Element.get();
    body *process = level->ElementSlots[2].Element.get();
    body *zwitch = level->ElementSlots[5].Element.get();
    // Both boxes have their middle at y = 100 + 80 / 2 = 140, so this arch runs level from x = 40
    // + 120 = 160 to x = 250.
    level->ArchSlots[0] = {object, process, 1, 0, 0, 0, 0};
    level->ArchSlots[3] = {process, zwitch, 1, 0, 0, -10, 0};
    // A free arch slot whose elements are gone is never painted.
    level->ArchSlots[1] = {nullptr, nullptr, 0, 0, 0, 0, 0};

    platform::Canvas canvas;
    DrawLevel(canvas, *level, Normal);
    // The arch line from the object's right edge into the process's marker.
    QCOMPARE(canvas.pixel(200, 140), clBlack);
    QCOMPARE(canvas.pixel(248, 139), clBlack);
    QCOMPARE(canvas.pixel(249, 140), clWhite); // inside the marker
    // The process's blue outline passes there too; arches come after elements.
    QCOMPARE(canvas.pixel(250, 140), clWhite);
    QCOMPARE(canvas.pixel(250, 143), clBlue);
    DrawLevel(canvas, *level, Erase);
    QVERIFY(allWhite(canvas));
}

void TestPixels::emptyLevelPaintsNothing()
{
    auto level = NewLevel(nullptr, QString());
    platform::Canvas canvas;
    DrawLevel(canvas, *level, Normal);
    QVERIFY(allWhite(canvas));
}

void TestPixels::deselectedElementTurnsBlack()
{
    auto e = makeElement(Process, QRect(100, 100, 150, 80));
    e->Selected = 1;
    platform::Canvas canvas;
    DrawElement(canvas, *e, Normal);
    QCOMPARE(canvas.pixel(175, 100), clBlue); // top edge
    QCOMPARE(canvas.pixel(95, 100), clBlue);  // corner square 1
    QCOMPARE(canvas.pixel(255, 180), clBlue); // corner square 3
    // With no black on the canvas, the blue count below covers labels, outline and squares
    // together; the last check relies on that.
    QCOMPARE(count(canvas.image(), clBlack), 0);
    const int blue = count(canvas.image(), clBlue);

    e->Selected = 0;
    // There is no Erase in between: painting in Normal mode must itself clear the squares of the
    // former selection.
    DrawElement(canvas, *e, Normal);
    QCOMPARE(count(canvas.image(), clBlue), 0);
    QCOMPARE(canvas.pixel(175, 100), clBlack);
    QCOMPARE(canvas.pixel(95, 100), clWhite);
    QCOMPARE(canvas.pixel(255, 180), clWhite);
    // Everything but the squares turned black, the labels included.
    QVERIFY(count(canvas.image(), clBlack) > 0);
    // The four squares account for 160 pixels. Each reaches 5 pixels out from its corner (100 - 5
    // = 95), and the outline of an 11 by 11 square has 4 * 10 = 40 pixels.
    QCOMPARE(count(canvas.image(), clBlack), blue - 4 * 40);
}

QTEST_MAIN(TestPixels)
#include "tst_pixels.moc"
