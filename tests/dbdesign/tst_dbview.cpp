#include "../edit/editfixture.h"

#include "app/forms.h"
#include "dbdesign/Unit6.h"
#include "dbdesign/conceptuallayout.h"
#include "widgets/seams.h"

#include <QPushButton>
#include <QtTest>

namespace {

constexpr QRgb White = 0xffffffffu;
constexpr QRgb Black = 0xff000000u;
constexpr QRgb Grey = 0xffc8c8c8u;   // 200, 200, 200
constexpr QRgb Yellow = 0xffffffc8u; // 255, 255, 200
constexpr QRgb Pink = 0xffffc8c8u;   // 255, 200, 200

// An object of the level carrying a designed table without keys.
body &addTable(list &level, int slot, const QString &name, const QStringList &fields)
{
    body &e = PlaceElement(level, slot, 10 + 60 * (slot % 10), 10 + 60 * (slot / 10), 50, 30, Object);
    e.TableMade = 1;
    e.TableName = name;
    e.FieldCount = int(fields.size());
    for (int f = 0; f < fields.size(); ++f)
        e.FieldNames[f] = fields[f];
    return e;
}

void addKey(body &e, int field, const QString &key)
{
    e.ForeignKeys[field][e.ForeignKeyCounts[field]++] = key;
}

// As the table designer leaves it: the object in the root level and listed
// among the designed tables.
body &designTable(int slot, const QString &name, const QStringList &fields)
{
    body &e = addTable(*Form1->RootLevel, slot, name, fields);
    Form1->TableSlots[Form1->TableCount++] = &Form1->RootLevel->ElementSlots[slot];
    return e;
}

QImage drawing()
{
    return Form6->canvas().image().copy();
}

// What is wrong with the box whose top-left corner is (left, top), right edge
// exclusive: every band (header first) outlined in black, filled, its text
// black and only within its cells (8 pixels a character from left + 3).
// Empty when the box is right.
QString boxFault(const QImage &img, int left, int right, int top, const QStringList &texts, const QList<QRgb> &fills)
{
    const auto at = [&](int x, int y) { return QStringLiteral(" at (%1, %2)").arg(x).arg(y); };
    for (int b = 0; b < texts.size(); ++b) {
        const int y0 = top + 18 * b;
        for (int x = left; x < right; ++x)
            if (img.pixel(x, y0) != Black || img.pixel(x, y0 + 18) != Black)
                return QStringLiteral("outline row of band %1").arg(b) + at(x, y0);
        for (int y = y0; y <= y0 + 18; ++y)
            if (img.pixel(left, y) != Black || img.pixel(right - 1, y) != Black)
                return QStringLiteral("outline side of band %1").arg(b) + at(left, y);
        const int textEnd = left + 3 + 8 * int(texts[b].size());
        int ink = 0;
        for (int y = y0 + 1; y < y0 + 18; ++y)
            for (int x = left + 1; x < right - 1; ++x) {
                const QRgb p = img.pixel(x, y);
                if (p == Black && x >= left + 3 && x < textEnd)
                    ++ink;
                else if (p != fills[b])
                    return QStringLiteral("band %1 has %2").arg(b).arg(p, 8, 16) + at(x, y);
            }
        if (ink == 0)
            return QStringLiteral("no text in band %1").arg(b);
    }
    return {};
}

// The first pixel of the ring just outside the box that is not white.
QString ringFault(const QImage &img, int left, int right, int top, int bands)
{
    const int bottom = top + 18 * bands; // last outline row
    for (int x = left - 1; x <= right; ++x)
        for (int y : {top - 1, bottom + 1})
            if (img.pixel(x, y) != White)
                return QStringLiteral("(%1, %2)").arg(x).arg(y);
    for (int y = top - 1; y <= bottom + 1; ++y)
        for (int x : {left - 1, right})
            if (img.pixel(x, y) != White)
                return QStringLiteral("(%1, %2)").arg(x).arg(y);
    return {};
}

// Pixels that are not white and lie outside all the rectangles.
int paintedOutside(const QImage &img, const QList<QRect> &boxes)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (row[x] != White
                && std::none_of(boxes.begin(), boxes.end(), [&](const QRect &r) { return r.contains(x, y); }))
                ++n;
    }
    return n;
}

QStringList memoLines()
{
    return Form1->Memo1->Lines();
}

} // namespace

class TestDbView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // The layout alone, with the random offsets fixed.
    void routesKeyLines_data();
    void routesKeyLines();
    void findsReferencedTableAndField_data();
    void findsReferencedTableAndField();
    void emptyChannelTakesNoOffset();

    // Show DB Model through the real windows.
    void drawsOneTableWithoutLines();
    void placesFourTablesOnTheGrid();
    void keepsRowHeightButMeasuresWidthAgain();
    void appendsOutlineOnEveryShow();
    void leavesMemoAloneWithoutTables();
    void redrawingDropsOldLines();
    void aLineAcrossABoxIsDrawnOverIt();
    void seedComesFromTheSeam();

private:
    EditFixture m_fixture;
};

void TestDbView::init()
{
    m_fixture.setUp();
}

void TestDbView::cleanup()
{
    m_fixture.tearDown();
}

// Seven tables (or the first six), all names of at most four characters and
// three fields each: W = 36, H = 72, rows 0 to 2. Columns: left 7, 57, 108; right 43, 93, 144;
// column channels x = 45 + n (range 10) and 95 + n; row channels y = 88 + n
// (range 24) and 189 + n. Band middles: row 0 header 23, fields 41, 59, 77;
// row 1 124, 142, 160, 178; row 2 225, 243, 261, 279.
void TestDbView::routesKeyLines_data()
{
    QTest::addColumn<int>("tables");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("farEnd");   // every offset at the far end of its channel
    QTest::addColumn<QPolygon>("line"); // empty: no line

    using P = QPolygon;
    QTest::newRow("next column") << 7 << 0 << 1 << "Room.Code" << false << P({{43, 59}, {45, 59}, {45, 77}, {57, 77}});
    QTest::newRow("next column, far end")
        << 7 << 0 << 1 << "Room.Code" << true << P({{43, 59}, {54, 59}, {54, 77}, {57, 77}});
    QTest::newRow("first to last column")
        << 7 << 0 << 0 << "Desk.ID" << false << P({{43, 41}, {45, 41}, {45, 88}, {95, 88}, {95, 41}, {108, 41}});
    QTest::newRow("first to last column, far end")
        << 7 << 0 << 0 << "Desk.ID" << true << P({{43, 41}, {54, 41}, {54, 111}, {104, 111}, {104, 41}, {108, 41}});
    QTest::newRow("last to first column")
        << 7 << 2 << 1 << "Dept.Name" << false << P({{108, 59}, {95, 59}, {95, 88}, {45, 88}, {45, 59}, {43, 59}});
    QTest::newRow("same first column") << 7 << 3 << 1 << "Dept.ID" << false
                                       << P({{43, 160}, {45, 160}, {45, 41}, {43, 41}});
    QTest::newRow("same middle column") << 7 << 4 << 1 << "Room.Name" << false
                                        << P({{93, 160}, {95, 160}, {95, 59}, {93, 59}});
    QTest::newRow("middle to first column")
        << 7 << 4 << 0 << "Shop.Name" << false << P({{57, 142}, {45, 142}, {45, 160}, {43, 160}});
    QTest::newRow("last row up to a middle row")
        << 7 << 6 << 0 << "Tag.ID" << false << P({{43, 243}, {45, 243}, {45, 189}, {95, 189}, {95, 142}, {108, 142}});
    // A middle row keeps its height and runs straight along its own row.
    QTest::newRow("across a middle row") << 7 << 3 << 0 << "Tag.Name" << false
                                         << P({{43, 142}, {45, 142}, {95, 142}, {95, 160}, {108, 160}});
    // With six tables row 1 is the last: no channel below, so the one above.
    QTest::newRow("along the last row") << 6 << 3 << 0 << "Tag.ID" << false
                                        << P({{43, 142}, {45, 142}, {45, 88}, {95, 88}, {95, 142}, {108, 142}});
    QTest::newRow("missing field ends at header")
        << 7 << 0 << 2 << "Room.Size" << false << P({{43, 77}, {45, 77}, {45, 23}, {57, 23}});
    QTest::newRow("table not designed") << 7 << 0 << 1 << "Stock.ID" << false << P();
    QTest::newRow("no dot") << 7 << 0 << 1 << "Room" << false << P();
    QTest::newRow("table name case") << 7 << 0 << 1 << "room.ID" << false << P();
    QTest::newRow("field name case") << 7 << 0 << 1 << "Room.id" << false
                                     << P({{43, 59}, {45, 59}, {45, 23}, {57, 23}});
}

void TestDbView::routesKeyLines()
{
    QFETCH(int, tables);
    QFETCH(int, source);
    QFETCH(int, field);
    QFETCH(QString, key);
    QFETCH(bool, farEnd);
    QFETCH(QPolygon, line);

    auto level = NewLevel(nullptr, QString());
    const QStringList fields{"ID", "Name", "Code"};
    QList<const body *> designed;
    const QStringList names{"Dept", "Room", "Desk", "Shop", "Item", "Tag", "Log"};
    for (int i = 0; i < tables; ++i)
        designed << &addTable(*level, i, names[i], fields);
    addKey(*level->ElementSlots[source].Element, field, key);

    ConceptualState state;
    const RandomSource random = [farEnd](int range) { return farEnd ? range - 1 : 0; };
    const ConceptualPicture picture = LayOutTables(state, designed, random);

    QCOMPARE(state.BoxWidth, 36);
    QCOMPARE(state.BoxHeight, 72);
    QCOMPARE(picture.Boxes.size(), tables);
    QCOMPARE(picture.KeyLines.size(), line.isEmpty() ? 0 : 1);
    if (!line.isEmpty())
        QCOMPARE(picture.KeyLines.first(), line);
}

// Names repeat: the last table of the name and the first field of the name
// count, and only with the same case. The key leaves "Bin" (column 0, row 1)
// for row 0; only where the line ends differs.
void TestDbView::findsReferencedTableAndField_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QPoint>("end"); // null: no line

    QTest::newRow("last table, first field") << "Part.Code" << QPoint(108, 59);
    QTest::newRow("other case is another table") << "part.Code" << QPoint(57, 59);
    QTest::newRow("first field") << "Part.ID" << QPoint(108, 41);
    QTest::newRow("field in other case") << "Part.code" << QPoint(108, 23);
    QTest::newRow("table in other case") << "PART.ID" << QPoint();
}

void TestDbView::findsReferencedTableAndField()
{
    QFETCH(QString, key);
    QFETCH(QPoint, end);

    auto level = NewLevel(nullptr, QString());
    const QList<const body *> tables{
        &addTable(*level, 0, "Part", {"ID", "Code", "Code"}),
        &addTable(*level, 1, "part", {"ID", "Code"}),
        &addTable(*level, 2, "Part", {"ID", "Code", "Code"}),
        &addTable(*level, 3, "Bin", {"ID"}),
    };
    addKey(*level->ElementSlots[3].Element, 0, key);

    ConceptualState state;
    const ConceptualPicture picture = LayOutTables(state, tables, [](int) { return 0; });

    QCOMPARE(picture.KeyLines.size(), end.isNull() ? 0 : 1);
    if (!end.isNull())
        QCOMPARE(picture.KeyLines.first().last(), end);
}

// One-character names give W = 10: the column channel has no room for an
// offset and the line keeps to its start; the rows still have one.
void TestDbView::emptyChannelTakesNoOffset()
{
    auto level = NewLevel(nullptr, QString());
    const QList<const body *> tables{
        &addTable(*level, 0, "A", {"I", "J"}),
        &addTable(*level, 1, "B", {"I", "J"}),
    };
    addKey(*level->ElementSlots[1].Element, 1, "A.I");

    QList<int> ranges;
    ConceptualState state;
    const ConceptualPicture picture = LayOutTables(state, tables, [&ranges](int range) {
        ranges << range;
        return range - 1;
    });

    QCOMPARE(state.BoxWidth, 10);
    QCOMPARE(picture.KeyLines, QList<QPolygon>{QPolygon({{16, 55}, {14, 55}, {14, 37}, {12, 37}})});
    QVERIFY(std::all_of(ranges.begin(), ranges.end(), [](int range) { return range >= 1; }));

    // The window draws it as well.
    designTable(0, "A", {"I", "J"});
    addKey(designTable(1, "B", {"I", "J"}), 1, "A.I");
    Form1->Button10Click();
    const QImage img = drawing();
    QCOMPARE(img.pixel(15, 55), Black);
    QCOMPARE(img.pixel(14, 46), Black);
    QCOMPARE(img.pixel(13, 37), Black);
}

// Staff (ID, Name): W = 45, H = 54; the box spans x 9..53, y 10..64.
void TestDbView::drawsOneTableWithoutLines()
{
    platform::seams().randomSeed = [] { return 5u; };
    designTable(0, "Staff", {"ID", "Name"});
    QVERIFY(!Form6->isVisible());

    Form1->Button10->click();

    QVERIFY(Form6->isVisible());
    QCOMPARE(Form6->state().BoxWidth, 45);
    const QImage img = drawing();
    QCOMPARE(img.size(), QSize(2000, 2000));
    QCOMPARE(img.pixel(52, 19), Grey);
    QCOMPARE(img.pixel(52, 37), Yellow);
    QCOMPARE(img.pixel(52, 55), White);
    for (QPoint corner : {QPoint(9, 10), QPoint(53, 10), QPoint(9, 64), QPoint(53, 64), QPoint(53, 28), QPoint(9, 46)})
        QCOMPARE(img.pixel(corner), Black);
    QCOMPARE(boxFault(img, 9, 54, 10, {"Staff", "ID", "Name"}, {Grey, Yellow, White}), QString());
    QCOMPARE(ringFault(img, 9, 54, 10, 3), QString());
    QCOMPARE(paintedOutside(img, {QRect(QPoint(9, 10), QPoint(53, 64))}), 0);
}

// Four tables of two fields: W = 45, H = 54. Columns at x 9, 72, 135 (right
// edges 54, 117, 180), rows at y 10 and 86; the fourth sits below the first.
// Keys to tables that are not designed colour their field and draw nothing.
void TestDbView::placesFourTablesOnTheGrid()
{
    designTable(0, "Staff", {"ID", "Name"});
    addKey(designTable(1, "Dept", {"ID", "Head"}), 1, "Boss.ID");
    addKey(designTable(2, "Shift", {"ID", "Day"}), 0, "Week.ID");
    designTable(3, "Room", {"ID", "Desk"});

    Form1->Button10->click();

    const QImage img = drawing();
    QCOMPARE(boxFault(img, 9, 54, 10, {"Staff", "ID", "Name"}, {Grey, Yellow, White}), QString());
    QCOMPARE(boxFault(img, 72, 117, 10, {"Dept", "ID", "Head"}, {Grey, Yellow, Pink}), QString());
    QCOMPARE(boxFault(img, 135, 180, 10, {"Shift", "ID", "Day"}, {Grey, Pink, White}), QString());
    QCOMPARE(boxFault(img, 9, 54, 86, {"Room", "ID", "Desk"}, {Grey, Yellow, White}), QString());
    for (int left : {9, 72, 135})
        QCOMPARE(ringFault(img, left, left + 45, 10, 3), QString());
    QCOMPARE(ringFault(img, 9, 54, 86, 3), QString());
    QCOMPARE(paintedOutside(
                 img, {QRect(9, 10, 45, 55), QRect(72, 10, 45, 55), QRect(135, 10, 45, 55), QRect(9, 86, 45, 55)}),
        0);
}

// Five fields set H = 108 (row 1 at y 172); the longest name sets W = 72.
// With two fields left the rows stay apart as before while W drops to 36.
void TestDbView::keepsRowHeightButMeasuresWidthAgain()
{
    body &dept = designTable(0, "Dept", {"ID", "Name", "Head", "Room", "Location"});
    designTable(1, "Room", {"ID"});
    designTable(2, "Desk", {"ID"});
    designTable(3, "Shop", {"ID"});

    Form1->Button10Click();
    QCOMPARE(Form6->state().BoxHeight, 108);
    QCOMPARE(Form6->state().BoxWidth, 72);
    QCOMPARE(boxFault(drawing(), 14, 86, 172, {"Shop", "ID"}, {Grey, Yellow}), QString());

    dept.FieldCount = 2;
    Form1->Button10Click();
    QCOMPARE(Form6->state().BoxHeight, 108);
    QCOMPARE(Form6->state().BoxWidth, 36);
    const QImage img = drawing();
    QCOMPARE(boxFault(img, 7, 43, 21, {"Dept", "ID", "Name"}, {Grey, Yellow, White}), QString());
    QCOMPARE(boxFault(img, 7, 43, 172, {"Shop", "ID"}, {Grey, Yellow}), QString());
    QCOMPARE(ringFault(img, 7, 43, 172, 2), QString());
    QCOMPARE(paintedOutside(
                 img, {QRect(7, 21, 36, 55), QRect(57, 21, 36, 37), QRect(108, 21, 36, 37), QRect(7, 172, 36, 37)}),
        0);
}

void TestDbView::appendsOutlineOnEveryShow()
{
    // Listed in the order of design, not of the level's slots.
    body &staff = designTable(5, "Staff", {"ID", "DeptID"});
    designTable(0, "Dept", {"ID"});
    addKey(staff, 1, "Dept.ID");
    addKey(staff, 1, "Room.ID");
    const QStringList outline{
        "Staff ..all",
        "  ID ..all",
        "  DeptID ..all",
        "    Dept.ID ..all",
        "    Room.ID ..all",
        "Dept ..all",
        "  ID ..all",
    };

    Form1->Button10->click();
    QCOMPARE(memoLines(), QStringList{"Memo1"} + outline);
    QVERIFY(Form6->isVisible());
    Form1->Button10->click();
    QCOMPARE(memoLines(), QStringList{"Memo1"} + outline + outline);
}

void TestDbView::leavesMemoAloneWithoutTables()
{
    Form1->Button10->click();
    QCOMPARE(Form1->Memo1->Lines(), QStringList{"Memo1"});
    QVERIFY(Form6->isVisible());
    QCOMPARE(paintedOutside(drawing(), {}), 0);
}

// Dept (ID, Name) and Room (ID, Dept), W = 36, H = 54: the key of Room.Dept
// leaves Room's left side (x 57) at y 55 for the channel at x 45..54.
void TestDbView::redrawingDropsOldLines()
{
    designTable(0, "Dept", {"ID", "Name"});
    body &room = designTable(1, "Room", {"ID", "Dept"});
    addKey(room, 1, "Dept.ID");
    const QList<QRect> boxes{QRect(7, 10, 36, 55), QRect(57, 10, 36, 55)};

    Form1->Button10Click();
    QImage img = drawing();
    QCOMPARE(img.pixel(56, 55), Black);
    QCOMPARE(img.pixel(55, 55), Black);
    QCOMPARE(img.pixel(58, 50), Pink);
    QVERIFY(paintedOutside(img, boxes) > 0);

    room.ForeignKeyCounts[1] = 0;
    Form1->Button10Click();
    img = drawing();
    QCOMPARE(img.pixel(56, 55), White);
    QCOMPARE(img.pixel(55, 55), White);
    QCOMPARE(boxFault(img, 57, 93, 10, {"Room", "ID", "Dept"}, {Grey, Yellow, White}), QString());
    QCOMPARE(paintedOutside(img, boxes), 0);
}

// The "across a middle row" route of routesKeyLines, through the window:
// Shop.ID (43, 142) runs straight along row 1 to Tag, through the ID band
// of Item (x 57..92). The line is drawn over that band, not hidden by it.
void TestDbView::aLineAcrossABoxIsDrawnOverIt()
{
    platform::seams().randomSeed = [] { return 3u; };
    const QStringList names{"Dept", "Room", "Desk", "Shop", "Item", "Tag", "Log"};
    for (int i = 0; i < names.size(); ++i)
        designTable(i, names[i], {"ID", "Name", "Code"});
    addKey(*Form1->RootLevel->ElementSlots[3].Element, 0, "Tag.Name");

    Form1->Button10->click();

    QCOMPARE(Form6->state().BoxWidth, 36);
    const QImage img = drawing();
    for (int x = 57; x < 93; ++x)
        QVERIFY2(img.pixel(x, 142) == Black,
            qPrintable(QStringLiteral("(%1, 142) is %2").arg(x).arg(img.pixel(x, 142), 8, 16)));
    // Only that row of the band is the line's: the rest keeps its fill.
    QCOMPARE(img.pixel(90, 141), Yellow);
    QCOMPARE(img.pixel(90, 143), Yellow);
}

// A key from the first column to the last of one row: the seed may move
// the line within the channels between the boxes, nothing else.
void TestDbView::seedComesFromTheSeam()
{
    unsigned seed = 7;
    int asked = 0;
    platform::seams().randomSeed = [&] {
        ++asked;
        return seed;
    };
    addKey(designTable(0, "Dept", {"ID", "Name"}), 1, "Desk.ID");
    designTable(1, "Room", {"ID", "Dept"});
    designTable(2, "Desk", {"ID", "Room"});

    Form1->Button10Click();
    QVERIFY(asked > 0);
    const QImage first = drawing();
    Form1->Button10Click();
    QCOMPARE(drawing(), first);

    seed = 8;
    Form1->Button10Click();
    const QImage other = drawing();
    QVERIFY(other != first);
    const QList<QRect> boxes{QRect(7, 10, 36, 55), QRect(57, 10, 36, 55), QRect(108, 10, 36, 55)};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (other.pixel(x, y) != first.pixel(x, y))
                QVERIFY2(std::none_of(boxes.begin(), boxes.end(), [&](const QRect &r) { return r.contains(x, y); }),
                    qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
    // Everything else of the line stays between the first box and the last,
    // above y 85 (the row channel ends at 82).
    QCOMPARE(paintedOutside(other, boxes + QList<QRect>{QRect(43, 0, 65, 85)}), 0);
}

QTEST_MAIN(TestDbView)
#include "tst_dbview.moc"
