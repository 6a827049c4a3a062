/*
 * Draws single elements on a recording surface and checks the recorded figures, colours and label
 * runs against tables. Elements come from one helper, and the surface keeps the calls in drawing
 * order, which the comparisons depend on: the four corner squares come first, then the box's
 * outline, then a switch's marks. Several tests cut off a fixed number of leading figures to reach
 * the part they check. The rows also pin down how halves are rounded and how coordinates outside
 * the int range are clamped.
 */
#include "draw/draw.h"
#include "recordingsurface.h"

#include <QTest>

#include <climits>

using platform::clBlack;
using platform::clBlue;
using platform::clRed;
using platform::clWhite;

// The figures DrawElement asks of the canvas and the colours it uses.
class TestElement : public QObject
{
    Q_OBJECT
private slots:
    void outline_data();
    void outline();
    void outlineAtTheEndsOfTheIntRange_data();
    void outlineAtTheEndsOfTheIntRange();
    void switchMarks_data();
    void switchMarks();
    void colours_data();
    void colours();
    void labels_data();
    void labels();
};

namespace {

// Length runs along x and width along y, so a QRect's width() is passed as length and its height()
// as width.
std::unique_ptr<body> element(ElementKind kind, int x, int y, int length, int width, int switchNum = 0)
{
    auto e = std::make_unique<body>();
    SetupElement(*e, x, y, length, width, kind);
    e->SwitchNum = switchNum;
    return e;
}

// Lines, arcs and polylines after the four corner squares.
QStringList outlineOf(const RecordingSurface &surface)
{
    // This holds only while the squares are the first four figures of these kinds; a line drawn
    // ahead of them would shift the cut and leave a square in the result.
    return surface.figures({"arc", "line", "poly"}).mid(4);
}

} // namespace

void TestElement::outline_data()
{
    QTest::addColumn<ElementKind>("kind");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<int>("switchNum");
    QTest::addColumn<QStringList>("figures");

    // Half circles of diameter W = 80 close the two ends: the left one spans x 100 to 180, the
    // right one 250 - 80 = 170 to 250. The straight edges join their centres, from 140 to 210.
    // Arcs run counterclockwise from the first point to the second.
    QTest::newRow("process, wide") << Process << QRect(100, 100, 150, 80) << 0
                                   << QStringList{"arc 100,100 180,180 140,100 140,180",
                                                  "arc 170,100 250,180 210,180 210,100",
                                                  "line 140,100 210,100", "line 140,180 210,180",
                                                  "line 100,140 250,140"};
    // When W exceeds L the half circles sit at the top and bottom with diameter L = 60, so the
    // sides run from 20 + 30 = 50 to 120 - 30 = 90.
    QTest::newRow("process, high") << Process << QRect(10, 20, 60, 100) << 0
                                   << QStringList{"arc 10,20 70,80 70,50 10,50", "arc 10,60 70,120 10,90 70,90",
                                                  "line 70,50 70,90", "line 10,50 10,90", "line 10,70 70,70"};
    // Both half circles fill the same square here and the sides shrink to lines with equal ends,
    // which are still asked for.
    QTest::newRow("process, W = L takes the high form")
        << Process << QRect(100, 100, 80, 80) << 0
        << QStringList{"arc 100,100 180,180 180,140 100,140", "arc 100,100 180,180 100,140 180,140",
                       "line 180,140 180,140", "line 100,140 100,140", "line 100,140 180,140"};
    // The middle line is (2Y + W) / 2 truncated toward zero: -59, not Y + W/2 = -60.
    QTest::newRow("process above the canvas, odd height")
        << Process << QRect(0, -100, 150, 81) << 0
        << QStringList{"arc 0,-100 81,-19 40,-100 40,-19", "arc 69,-100 150,-19 110,-19 110,-100",
                       "line 40,-100 110,-100", "line 40,-19 110,-19", "line 0,-59 150,-59"};
    QTest::newRow("object") << Object << QRect(200, 100, 120, 80) << 0
                            << QStringList{"poly 200,100 320,100 320,180 200,180 200,100"};
    // The input's stem is at the middle, y = 150, and the two outputs at 150 - 10 and 150 + 10. An
    // arc whose two points are equal, here 0,0 and 0,0, is a whole circle.
    QTest::newRow("switch, split in two")
        << Switch << QRect(300, 100, 50, 100) << 2
        << QStringList{"arc 300,100 350,150 350,125 300,125", "arc 300,150 350,200 300,175 350,175",
                       "line 350,125 350,175", "line 300,125 300,175",
                       "line 315,150 290,150", "arc 315,145 325,155 0,0 0,0",
                       "line 335,140 360,140", "arc 325,135 335,145 0,0 0,0",
                       "line 335,160 360,160", "arc 325,155 335,165 0,0 0,0"};
}

void TestElement::outline()
{
    QFETCH(ElementKind, kind);
    QFETCH(QRect, box);
    QFETCH(int, switchNum);
    QFETCH(QStringList, figures);

    RecordingSurface surface;
    DrawElement(surface, *element(kind, box.x(), box.y(), box.width(), box.height(), switchNum), Normal);
    QCOMPARE(outlineOf(surface), figures);
}

// Coordinates are clamped once, after the whole sum. The object's right side is at INT_MAX + 50,
// so the left edge of a square there, INT_MAX + 45, becomes 2147483647; clamping the corner first
// would give 2147483642.
void TestElement::outlineAtTheEndsOfTheIntRange_data()
{
    QTest::addColumn<ElementKind>("kind");
    // A QRect keeps its right and bottom edges as int, and X + Length - 1 would not fit for the
    // first row, hence four plain numbers.
    QTest::addColumn<QList<int>>("box"); // X, Y, Length, Width
    QTest::addColumn<int>("switchNum");
    // Only the object row lists the squares; for the other kinds the test cuts them off before
    // comparing.
    QTest::addColumn<QStringList>("figures"); // corner squares included

    // Corners and marks beyond the int range stop at its ends.
    QTest::newRow("object past the end")
        << Object << QList<int>{INT_MAX - 100, 100, 150, 80} << 0
        << QStringList{"poly 2147483542,95 2147483552,95 2147483552,105 2147483542,105 2147483542,95",
               "poly 2147483647,95 2147483647,95 2147483647,105 2147483647,105 2147483647,95",
               "poly 2147483647,175 2147483647,175 2147483647,185 2147483647,185 2147483647,175",
               "poly 2147483542,175 2147483552,175 2147483552,185 2147483542,185 2147483542,175",
               "poly 2147483547,100 2147483647,100 2147483647,180 2147483547,180 2147483547,100"};
    // (2Y + W) / 2 itself fits.
    QTest::newRow("process near the end")
        << Process << QList<int>{100, INT_MAX - 200, 150, 80} << 0
        << QStringList{"arc 100,2147483447 180,2147483527 140,2147483447 140,2147483527",
               "arc 170,2147483447 250,2147483527 210,2147483527 210,2147483447", "line 140,2147483447 210,2147483447",
               "line 140,2147483527 210,2147483527", "line 100,2147483487 250,2147483487"};
    // The input's stem would end at X - 10 = INT_MIN - 7 and stops at INT_MIN. The other figures
    // listed fit as they are.
    QTest::newRow("switch near the start")
        << Switch << QList<int>{INT_MIN + 3, 100, 50, 100} << 2
        << QStringList{"arc -2147483645,100 -2147483595,150 -2147483595,125 -2147483645,125",
               "arc -2147483645,150 -2147483595,200 -2147483645,175 -2147483595,175",
               "line -2147483595,125 -2147483595,175", "line -2147483645,125 -2147483645,175",
               "line -2147483630,150 -2147483648,150", "arc -2147483630,145 -2147483620,155 0,0 0,0",
               "line -2147483610,140 -2147483585,140", "arc -2147483620,135 -2147483610,145 0,0 0,0",
               "line -2147483610,160 -2147483585,160", "arc -2147483620,155 -2147483610,165 0,0 0,0"};
}

void TestElement::outlineAtTheEndsOfTheIntRange()
{
    QFETCH(ElementKind, kind);
    QFETCH(QList<int>, box);
    QFETCH(int, switchNum);
    QFETCH(QStringList, figures);

    RecordingSurface surface;
    DrawElement(surface, *element(kind, box[0], box[1], box[2], box[3], switchNum), Normal);
    const QStringList drawn = surface.figures({"arc", "line", "poly"});
    QCOMPARE(kind == Object ? drawn : drawn.mid(4), figures);
}

// A positive number splits one input into that many outputs, a negative one joins that many inputs
// into one output. Marks stand 20 apart around the middle of the box, y = 150, so four of them
// start at 150 - 30 = 120.
void TestElement::switchMarks_data()
{
    QTest::addColumn<int>("switchNum");
    QTest::addColumn<QList<int>>("inputs");
    QTest::addColumn<QList<int>>("outputs");

    QTest::newRow("split +3") << 3 << QList<int>{150} << QList<int>{130, 150, 170};
    QTest::newRow("join -4") << -4 << QList<int>{120, 140, 160, 180} << QList<int>{150};
    QTest::newRow("join -2") << -2 << QList<int>{140, 160} << QList<int>{150};
    QTest::newRow("zero: no input, one output") << 0 << QList<int>{} << QList<int>{150};
}

void TestElement::switchMarks()
{
    QFETCH(int, switchNum);
    QFETCH(QList<int>, inputs);
    QFETCH(QList<int>, outputs);

    // X = 300, L = 50: the centre line is x = 325, stems end 10 beyond the box.
    RecordingSurface surface;
    DrawElement(surface, *element(Switch, 300, 100, 50, 100, switchNum), Normal);

    // Inputs come before outputs and each stem before its circle of radius 5. The lists are
    // compared whole, so this order is checked too.
    QStringList marks;
    for (int y : inputs)
        marks << QStringLiteral("line 315,%1 290,%1").arg(y)
              << QStringLiteral("arc 315,%1 325,%2 0,0 0,0").arg(y - 5).arg(y + 5);
    for (int y : outputs)
        marks << QStringLiteral("line 335,%1 360,%1").arg(y)
              << QStringLiteral("arc 325,%1 335,%2 0,0 0,0").arg(y - 5).arg(y + 5);
    // The four figures skipped here are the two arcs and two sides of the switch's box.
    QCOMPARE(outlineOf(surface).mid(4), marks);
}

void TestElement::colours_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRgb>("squares");
    QTest::addColumn<QRgb>("outline");
    QTest::addColumn<QRgb>("text");

    // Unselected elements wipe their squares in white and then draw with a
    // black pen, whatever the mode's colour.
    QTest::newRow("normal") << 0 << int(Normal) << clWhite << clBlack << clBlack;
    QTest::newRow("normal, selected") << 1 << int(Normal) << clBlue << clBlue << clBlue;
    // Erasing draws everything in white, so the selection makes no difference.
    QTest::newRow("erase") << 0 << int(Erase) << clWhite << clWhite << clWhite;
    QTest::newRow("erase, selected") << 1 << int(Erase) << clWhite << clWhite << clWhite;
    QTest::newRow("highlight") << 0 << int(Highlight) << clWhite << clBlack << clRed;
    QTest::newRow("highlight, selected") << 1 << int(Highlight) << clRed << clRed << clRed;
}

void TestElement::colours()
{
    QFETCH(int, selected);
    QFETCH(int, mode);
    QFETCH(QRgb, squares);
    QFETCH(QRgb, outline);
    QFETCH(QRgb, text);

    // UpperName stays empty, so the upper label is made from the ID alone.
    auto e = element(Process, 100, 100, 150, 80);
    e->ID = "1";
    e->LowerName = "Check";
    e->Selected = selected;
    RecordingSurface surface;
    DrawElement(surface, *e, DrawMode(mode));

    const QStringList expectedSquares{"poly 95,95 105,95 105,105 95,105 95,95",
                                      "poly 245,95 255,95 255,105 245,105 245,95",
                                      "poly 245,175 255,175 255,185 245,185 245,175",
                                      "poly 95,175 105,175 105,185 95,185 95,175"};
    // The outline of a process consists of arcs and lines, so the polylines here can only be the
    // corner squares. The colour loop below relies on the same distinction.
    QCOMPARE(surface.figures({"poly"}), expectedSquares);

    int texts = 0;
    for (const RecordingSurface::Call &call : surface.calls) {
        const QRgb expected = call.what.startsWith("poly") ? squares : call.what.startsWith("text") ? text : outline;
        QVERIFY2(call.colour == expected, qPrintable(call.what));
        texts += call.what.startsWith("text");
    }
    // The upper label "1п " has three characters and "Check" has five, each drawn by its own call.
    // Without this count a label that drew nothing would pass the colour loop unnoticed.
    QCOMPARE(texts, 3 + 5);
    // The pen and font colours are left as the last step set them.
    QCOMPARE(surface.pen, outline);
    QCOMPARE(surface.font, text);
}

// Runs are centred in their box with cells 8 wide and 12 high. "1.2п Ivanov" has 11 characters, 88
// pixels, so it starts at x = 100 + 75 - 44 = 131 and y = 100 + 20 - 6 = 114.
void TestElement::labels_data()
{
    QTest::addColumn<ElementKind>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QStringList>("runs");

    // Process at (100, 100), 150 x 80: two boxes 40 high; object at (200, 100), 120 x 80.
    QTest::newRow("process with an ID only") << Process << "2" << "" << "" << QStringList{"163,114:2п "};
    QTest::newRow("process") << Process << "1.2" << "Ivanov" << "Check order"
                             << QStringList{"131,114:1.2п Ivanov", "131,154:Check order"};
    // A process puts "п" and a blank after its ID, an object only the blank: two cells, so x = 200
    // + 60 - 8 = 252.
    QTest::newRow("object with an ID only") << Object << "1" << "" << "" << QStringList{"252,134:1 "};
    // An object has a single label over its full height, and LowerName takes no part in it.
    QTest::newRow("object") << Object << "1" << "abcdef" << "unused" << QStringList{"228,134:1 abcdef"};
    QTest::newRow("switch has none") << Switch << "3s" << "a b" << "c d" << QStringList();
}

void TestElement::labels()
{
    QFETCH(ElementKind, kind);
    QFETCH(QString, id);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QFETCH(QStringList, runs);

    auto e = kind == Object ? element(kind, 200, 100, 120, 80) : element(kind, 100, 100, 150, 80, kind == Switch ? 2 : 0);
    e->ID = id;
    e->UpperName = upper;
    e->LowerName = lower;
    RecordingSurface surface;
    DrawElement(surface, *e, Normal);
    QCOMPARE(surface.textRuns(), runs);
}

// Nothing is rasterised, so an application object without GUI support is enough.
QTEST_GUILESS_MAIN(TestElement)
#include "tst_element.moc"
