/*
 * Drives the editor's windows through one whole session: two elements are drawn and joined, a
 * child level is added, a database file is attached, two related tables are designed, and the
 * result is saved and loaded back. The slots share one fixture, one model and one file, so they
 * depend on running in declaration order, and later ones rely on exact positions and slot indexes
 * left by earlier ones. Results are checked as model fields, as canvas pixels and as rows read
 * from the file. The program is also started as a separate process, to create the database and to
 * export pictures from it.
 */
#include "../common/showntitle.h"
#include "../edit/editfixture.h"
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "app/forms.h"
#include "dbdesign/Unit5.h"
#include "dbdesign/Unit6.h"
#include "dbdesign/conceptuallayout.h"
#include "edit/Unit3.h"
#include "edit/Unit4.h"
#include "model/levelcaption.h"
#include "picture/levelpicture.h"
#include "widgets/seams.h"
#include "widgets/stringgrid.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {

// Both bounds are inclusive because QRect's bottom() and right() name the last row and column
// inside it, so exactly width times height pixels are visited. The area must lie within the image,
// as pixel() needs valid coordinates.
int pixelsOf(const QImage &image, const QRect &area, QRgb colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

// Ink is whatever is not pure white, so blue selection frames, red marks and text count as well as
// black lines.
int inkIn(const QImage &image, const QRect &area)
{
    return area.width() * area.height() - pixelsOf(image, area, platform::clWhite);
}

// Runs the program itself, as a second instance beside the windows of this one.
int runProgram(const QStringList &arguments, QString *err = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(PROCMODELER_BINARY), arguments);
    // False covers a program that never started as well as one still running after 60 seconds; err
    // is then left as it was. A crash also gives -1 below, so 0 means a normal exit with success.
    if (!p.waitForFinished(60000))
        return -1;
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The first pixel of a chain of level and upright segments that is not
// black; the chain's last point is left out, as a line's end pixel is.
QString unpaintedOnLine(const QImage &image, const QPolygon &line)
{
    // Each step is the sign of the difference per axis: from (10, 20) to (10, 50) it is (0, 1).
    // The inner loop ends only on meeting the next point exactly, so a slanted segment other than
    // a 45 degree one would run past it. Corners are checked as the start of the following
    // segment.
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const QPoint step((line[i + 1].x() > line[i].x()) - (line[i + 1].x() < line[i].x()),
                          (line[i + 1].y() > line[i].y()) - (line[i + 1].y() < line[i].y()));
        for (QPoint p = line[i]; p != line[i + 1]; p += step)
            if (image.pixel(p) != platform::clBlack)
                return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
    }
    return QString();
}

QStringList memoLines()
{
    return Form1->Memo1->Lines();
}

// Shared by the randomSeed seam and viewFault(), which must lay the tables out from the same
// number to expect the boxes where the window drew them.
constexpr unsigned Seed = 7;

} // namespace

// The road of a typical run, walked once through the real windows in the
// order a new user takes it; each step starts where the one before ended.
class TestRoad : public QObject
{
    Q_OBJECT
private slots:
    // Runs once for the whole class, not before each slot, which is what lets the model drawn in
    // one slot be there in the next.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        f.setUp();
        setSeams();
    }

    void cleanupTestCase() { f.tearDown(); }

    void newProcess()
    {
        Form1->Button1->click();
        QVERIFY(f.level().ElementSlots[0].Used);
        body &p = f.element(0);
        QCOMPARE(p.Kind, Process);
        QCOMPARE(p.ID, QStringLiteral("1"));
        QCOMPARE(QRect(p.X, p.Y, p.Length, p.Width), QRect(100, 100, 150, 80));
        QVERIFY(p.Selected);
        // Selected: drawn in blue.
        const QImage canvas = f.snapshot();
        // The middle of the top edge, x = 100 + 150 / 2 = 175, and of the bottom edge, y = 100 +
        // 80 = 180.
        QCOMPARE(canvas.pixel(175, 100), platform::clBlue);
        QCOMPARE(canvas.pixel(175, 180), platform::clBlue);
        QVERIFY(f.canvasShowsModel());
    }

    void nameTheProcess()
    {
        // The process box less 2 pixels on each side, so that the frame stays out of the count and
        // the growth in ink comes from the names.
        const QRect inside(102, 102, 146, 76);
        const int inkBefore = inkIn(f.snapshot(), inside);
        f.menuChoices = {QStringLiteral("N1")};
        f.rightClick(175, 140);
        QCOMPARE(f.menus.last().menu, QStringLiteral("PopupProcess"));
        QVERIFY(Form3->isVisible());
        // The apostrophe is deliberate test data: save() expects it unchanged in the Objects row,
        // so it has to get through the database write intact.
        Form3->Edit1->setText(QStringLiteral("Pat O'Neil"));
        Form3->Edit2->setText(QStringLiteral("Принимает заказ"));
        Form3->Button1->click();
        QCOMPARE(f.element(0).UpperName, QStringLiteral("Pat O'Neil"));
        QCOMPARE(f.element(0).LowerName, QStringLiteral("Принимает заказ"));
        QVERIFY(inkIn(f.snapshot(), inside) > inkBefore + 100);
        QVERIFY(f.canvasShowsModel());

        // Out of the way of the object that comes next.
        f.drag({175, 140}, {475, 140});
        // The drag moves by 475 - 175 = 300, so X goes from 100 to 400. The blank area checked
        // next ends at x = 394, just short of the corner squares, which reach 5 pixels out from
        // the new left edge.
        QCOMPARE(f.element(0).X, 400);
        QCOMPARE(inkIn(f.snapshot(), QRect(95, 95, 300, 90)), 0);
        QVERIFY(f.canvasShowsModel());
    }

    void newObjectDraggedBesideTheProcess()
    {
        Form1->Button2->click();
        body &o = f.element(1);
        QCOMPARE(o.Kind, Object);
        // Objects and processes are numbered separately, so this is "1" although the process is
        // "1" too.
        QCOMPARE(o.ID, QStringLiteral("1"));
        QCOMPARE(QPoint(o.X, o.Y), QPoint(200, 100));
        QVERIFY(o.Selected);
        QVERIFY(!f.element(0).Selected);

        // Step by step, as a hand moves: each step erases and paints again.
        QPoint at = centreOf(o);
        f.press(platform::MouseButton::Left, at.x(), at.y());
        for (int i = 0; i < 14; ++i) {
            at += QPoint(-10, 1);
            f.moveTo(at.x(), at.y());
        }
        f.release(platform::MouseButton::Left, at.x(), at.y());
        // Fourteen steps of (-10, 1) add (-140, 14) to (200, 100). The object, 120 long, now ends
        // at x = 180 and its corner squares at 185, so the area checked below starts at 186; it
        // stops at 394, before the squares of the process.
        QCOMPARE(QPoint(o.X, o.Y), QPoint(60, 114));
        // Nothing is left where the object was (its corner squares reach
        // 5 pixels out), and the process is whole.
        QCOMPARE(inkIn(f.snapshot(), QRect(186, 95, 209, 100)), 0);
        QVERIFY(f.canvasShowsModel());

        f.menuChoices = {QStringLiteral("N2")};
        f.rightClick(120, 150);
        QVERIFY(Form4->isVisible());
        Form4->Edit1->setText(QStringLiteral("Заказ"));
        Form4->Button1->click();
        QCOMPARE(o.UpperName, QStringLiteral("Заказ"));
        QVERIFY(f.canvasShowsModel());
    }

    void archFromTheObjectToTheProcess()
    {
        // In arch mode the first right click picks the start and leaves the arch pending, and the
        // second picks the end. The order of the clicks decides First and Second.
        f.setArchMode(true);
        f.rightClick(120, 150);
        QVERIFY(Form1->ArchPending);
        // The middle of the object's top edge, 60 + 120 / 2 = 120, is red while the object waits
        // as the start of the arch.
        QCOMPARE(f.snapshot().pixel(120, 114), platform::clRed);
        f.rightClick(475, 140);
        f.setArchMode(false);

        QCOMPARE(f.usedArches(), 1);
        const Arch &a = f.level().ArchSlots[0];
        QCOMPARE(a.First, &f.element(1));
        QCOMPARE(a.Second, &f.element(0));
        // From the middle of the object's right edge (180, 154) to the
        // middle of the process's left edge (400, 140), ending in a marker.
        const QImage canvas = f.snapshot();
        // Halfway along the arch: (180 + 400) / 2 = 290 and (154 + 140) / 2 = 147. upperLevel()
        // looks at the same pixel to see the arch painted again.
        QCOMPARE(canvas.pixel(290, 147), platform::clBlack);
        QCOMPARE(canvas.pixel(398, 138), platform::clBlack);
        QCOMPARE(canvas.pixel(398, 141), platform::clBlack);
        QVERIFY(f.canvasShowsModel());
    }

    void decomposeAndDrawTheChildLevel()
    {
        f.menuChoices = {QStringLiteral("Decompose")};
        f.rightClick(475, 140);
        QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А1*"));
        QVERIFY(Form1->CurrentLevel != Form1->RootLevel.get());
        QCOMPARE(inkIn(f.snapshot(), QRect(0, 0, 1000, 1000)), 0);

        const body &first = f.make(Process, 300, 100);
        const body &second = f.make(Process, 500, 100);
        // IDs on a child level are prefixed with the ID of the decomposed process, here "1".
        QCOMPARE(first.ID, QStringLiteral("1.1"));
        QCOMPARE(second.ID, QStringLiteral("1.2"));
        QCOMPARE(inkIn(f.snapshot(), QRect(95, 95, 200, 100)), 0);
        QVERIFY(inkIn(f.snapshot(), QRect(302, 102, 146, 76)) > 0);
        QVERIFY(inkIn(f.snapshot(), QRect(502, 102, 146, 76)) > 0);
        QVERIFY(f.canvasShowsModel());
    }

    void upperLevel()
    {
        // Kept to show that going up leaves the child level alive and attached to the process in
        // slot 0, rather than making a new one.
        list *child = Form1->CurrentLevel;
        Form1->Button3->click();
        QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А0*"));
        QCOMPARE(Form1->CurrentLevel, Form1->RootLevel.get());
        QCOMPARE(Form1->RootLevel->ElementSlots[0].Element->Child.get(), child);
        QCOMPARE(f.snapshot().pixel(290, 147), platform::clBlack);
        QVERIFY(f.canvasShowsModel());
    }

    void loadANewDatabase()
    {
        // Set before the load button is clicked, because the openFile seam answers with this path
        // in place of a dialog. The later slots save to, export and reload the same file.
        m_file = m_dir.filePath(QStringLiteral("orders.db"));
        QString err;
        QVERIFY2(runProgram({QStringLiteral("--new-database"), m_file}, &err) == 0, qPrintable(err));

        const QString drawn = DescribeModel(*Form1->RootLevel);
        const QImage canvas = f.snapshot();
        Form1->LoadButton->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(Form1->ADOConnection1.dataSource(), m_file);
        // The file holds no model: the drawn one stays, as it was.
        QCOMPARE(DescribeModel(*Form1->RootLevel), drawn);
        QCOMPARE(f.snapshot(), canvas);
    }

    void designTables()
    {
        // A customer object, its table first, so the order can refer to it.
        f.make(Object, 60, 300);
        body &customer = f.element(2);
        QCOMPARE(customer.ID, QStringLiteral("2"));
        f.menuChoices = {QStringLiteral("N2")};
        f.rightClick(120, 340);
        Form4->Edit1->setText(QStringLiteral("Клиент"));
        Form4->Button1->click();

        f.menuChoices = {QStringLiteral("CreateTable")};
        f.rightClick(120, 340);
        QVERIFY(Form5->isVisible());
        addField("Name", "varchar", "40");
        Form5->Edit2->setText(QStringLiteral("Customers"));
        Form5->Button2->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QVERIFY(!Form5->isVisible());
        // The ID column comes first without having been added as a field; only Name was entered.
        QCOMPARE(ColumnsOf(m_file, "Customers"), (QStringList{"ID int", "Name varchar(40)"}));

        f.menuChoices = {QStringLiteral("CreateTable")};
        f.rightClick(120, 150);
        QVERIFY(Form5->isVisible());
        addField("CustomerID", "int", "4");
        // The reference is meant for CustomerID, the second field after ID, hence index 1 here and
        // in ForeignKeys[1][0] below. The field, the table and its key must be selected before
        // Button3 joins them.
        Form5->StringGrid1->setCurrentCell(1, 0);
        const auto found = Form5->ListBox1->findItems(QStringLiteral("Customers"), Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        Form5->ListBox1->setCurrentItem(found.first());
        // Choosing the table is enough: its ID field is already current in the second list, with
        // no click on it.
        QCOMPARE(Form5->ListBox2->currentItem()->text(), QStringLiteral("ID"));
        Form5->Button3->click();
        QCOMPARE(Form5->StringGrid1->Cells(3, 2), QStringLiteral("Foreign"));
        Form5->Edit2->setText(QStringLiteral("Orders"));
        Form5->Button2->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(ColumnsOf(m_file, "Orders"), (QStringList{"ID int", "CustomerID int"}));

        body &order = f.element(1);
        QCOMPARE(order.TableName, QStringLiteral("Orders"));
        QCOMPARE(order.ForeignKeys[1][0], QStringLiteral("Customers.ID"));
        QCOMPARE(Form1->TableCount, 2);

        // Designed once: the object's menu no longer offers it.
        f.rightClick(120, 150);
        QVERIFY(!f.menus.last().createTableEnabled);
    }

    void showDbModel()
    {
        Form1->Button10->click();
        QVERIFY(Form6->isVisible());
        // Indentation shows the depth: a table, its fields, then the field a foreign key refers
        // to. Tables come in the order they were designed, after the memo's own first line.
        QCOMPARE(memoLines(),
                 (QStringList{"Memo1", "Customers ..all", "  ID ..all", "  Name ..all", "Orders ..all", "  ID ..all",
                              "  CustomerID ..all", "    Customers.ID ..all"}));

        QCOMPARE(viewFault(), QString());
    }

    void save()
    {
        Form1->Button9->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        // The suffix on process IDs keeps process 1 apart from object 1, and the Arches row relies
        // on it to run from one to the other. The numbers are X, Y, Width, Length, so a process
        // ends in 80|150 although it is 150 across.
        QCOMPARE(RowsOf(m_file, QStringLiteral("Objects")),
                 (QStringList{"1.1п||||300|100|80|150|0", "1.2п||||500|100|80|150|0",
                              "1п|Pat O'Neil|Принимает заказ||400|100|80|150|0", "1|Заказ||Orders|60|114|80|120|0",
                              "2|Клиент||Customers|60|300|80|120|0"}));
        QCOMPARE(RowsOf(m_file, QStringLiteral("Arches")), QStringList{"1|1п|0|0|0|0"});
        QCOMPARE(RowsOf(m_file, QStringLiteral("Relations")), QStringList{"Orders.CustomerID|Customers.ID"});
    }

    // Another process reads the file and draws the same levels; a fresh set
    // of windows loads it and holds the same model, tables and drawing.
    void aSecondInstanceHoldsTheSameModel()
    {
        const QString pictures = m_dir.filePath(QStringLiteral("pictures"));
        QString err;
        QVERIFY2(runProgram({QStringLiteral("--export"), m_file, pictures}, &err) == 0, qPrintable(err));
        const QDir out(pictures);
        QCOMPARE(out.entryList(QDir::Files, QDir::Name),
                 (QStringList{"model.pdf", "Диаграмма А0.png", "Диаграмма А0.svg", "Диаграмма А1.png",
                              "Диаграмма А1.svg"}));
        const list &child = *Form1->RootLevel->ElementSlots[0].Element->Child;
        for (const list *level : {static_cast<const list *>(Form1->RootLevel.get()), &child}) {
            const QImage png(out.filePath(LevelCaption(*level) + QStringLiteral(".png")));
            // QImage's comparison also takes the pixel format into account, and a PNG read back
            // may have another one than the picture in memory, so both are converted first.
            QCOMPARE(png.convertToFormat(QImage::Format_RGB32),
                     LevelPicture(*level).image().convertToFormat(QImage::Format_RGB32));
        }

        // Rows and pictures are taken before tearDown(), since child refers into the model of the
        // windows about to go and must not be used after that. Sorting makes the later comparison
        // independent of row order.
        QStringList rows;
        for (const char *table : {"Objects", "Arches", "Relations"})
            rows << RowsOf(m_file, QLatin1String(table));
        rows.sort();
        const QImage root = LevelPicture(*Form1->RootLevel).canvas().image().copy();
        const QImage childLevel = LevelPicture(child).canvas().image().copy();

        f.tearDown();
        f.setUp();
        // The seams are set after setUp(), as in initTestCase(); m_file still names the saved
        // file, so the load button opens it in the new windows.
        setSeams();
        Form1->LoadButton->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        // A load marks the last element it makes of each level selected;
        // apart from that the same drawing.
        QVERIFY(f.canvasShowsModel());
        QCOMPARE(LevelPicture(*Form1->RootLevel).canvas().image(), root);
        QCOMPARE(Form1->TableCount, 2);
        // The tables in the order the load met their objects.
        Form1->Button10->click();
        QCOMPARE(memoLines(),
                 (QStringList{"Memo1", "Orders ..all", "  ID ..all", "  CustomerID ..all", "    Customers.ID ..all",
                              "Customers ..all", "  ID ..all", "  Name ..all"}));
        QCOMPARE(viewFault(), QString());

        // Down to the child level and back.
        f.menuChoices = {QStringLiteral("Decompose")};
        f.rightClick(475, 140);
        QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А1 — orders.db"));
        QVERIFY(f.canvasShowsModel());
        QCOMPARE(LevelPicture(*Form1->CurrentLevel).canvas().image(), childLevel);
        Form1->Button3->click();

        // Its save writes the same rows again; a load fills a level's slots
        // kind by kind, so they come in another order.
        Form1->Button9->click();
        QStringList again;
        for (const char *table : {"Objects", "Arches", "Relations"})
            again << RowsOf(m_file, QLatin1String(table));
        again.sort();
        QCOMPARE(again, rows);
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
    }

private:
    // What the conceptual view draws wrong for the two designed tables: a
    // box corner, the key line, or the fills of the first and key fields.
    QString viewFault() const
    {
        // The expected layout is computed afresh from the designed tables with a new state and the
        // same seed, then looked for in what Form6 has drawn. An empty string means no fault.
        const QImage drawing = Form6->canvas().image();
        ConceptualState fresh;
        const ConceptualPicture picture = LayOutTables(fresh, DesignedTables(*Form1), PseudoRandom(Seed));
        // Customers and Orders give two boxes and their single relation one line. Returning here
        // also guards the KeyLines[0] access below.
        if (picture.Boxes.size() != 2 || picture.KeyLines.size() != 1)
            return QStringLiteral("%1 boxes, %2 lines").arg(picture.Boxes.size()).arg(picture.KeyLines.size());
        for (const TableBox &box : picture.Boxes)
            if (drawing.pixel(box.Left, box.Top) != platform::clBlack)
                return QStringLiteral("no corner of ") + box.TableName;
        const QString gap = unpaintedOnLine(drawing, picture.KeyLines[0]);
        if (!gap.isEmpty())
            return QStringLiteral("the key line misses ") + gap;
        if (pixelsOf(drawing, QRect(0, 0, 400, 200), KeyFieldFill) < 100)
            return QStringLiteral("no key field");
        // Twice the minimum for the key field, as both tables have a first field but only Orders
        // has a foreign key.
        if (pixelsOf(drawing, QRect(0, 0, 400, 200), FirstFieldFill) < 200)
            return QStringLiteral("no first fields");
        return QString();
    }

    void setSeams()
    {
        // The lambda reads m_file when it is called, not when it is set, so initTestCase() can
        // install it while the path is still empty.
        platform::seams().openFile = [this](QWidget *, const QString &) { return m_file; };
        platform::seams().randomSeed = [] { return Seed; };
    }

    // Fills Form5's inputs and adds the field with Button1; the form must already be open for the
    // table being designed.
    void addField(const QString &name, const QString &type, const QString &length)
    {
        Form5->Edit1->setText(name);
        Form5->ComboBox1->setCurrentText(type);
        Form5->Edit3->setText(length);
        Form5->Button1->click();
    }

    EditFixture f;
    // Holds the database and the exported pictures, and removes them from disk when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    QString m_file;
};

QTEST_MAIN(TestRoad)
#include "tst_road.moc"
