/*
 * Makes processes, objects and switches with the main form's buttons and the switch dialog, and
 * checks their slots, places, IDs and selection. Elements go into the first free slot of the level
 * shown, and processes and objects are numbered apart, with the ID of the decomposed process as
 * prefix on child levels. One test also saves the model to a temporary database and compares the
 * IDs written with those shown. The fixture is set up and torn down around each test and data row,
 * and right-clicks take their menu choice from menuChoices, which must be set first.
 */
#include "editfixture.h"

#include "app/forms.h"
#include "database/database.h"
#include "edit/Unit7.h"
#include "storage/modelfile.h"
#include "storage/writer.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

// "New Process", "New Object" and "New Switch": slots, places, IDs, switch parameters.
class TestCreation : public QObject
{
    Q_OBJECT
private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void placesEachKindAtItsDefaultPlace()
    {
        Form1->Button1->click();
        Form1->Button1->click();
        Form1->Button2->click();

        const body &p1 = f.element(0), &p2 = f.element(1), &o = f.element(2);
        QCOMPARE(p1.Kind, Process);
        // The four numbers are X, Y, Length and Width, with Length the horizontal size. The second
        // process is measured: it gets the default place although the first one already stands
        // there.
        QCOMPARE(QList<int>({p2.X, p2.Y, p2.Length, p2.Width}), QList<int>({100, 100, 150, 80}));
        QCOMPARE(QList<int>({o.X, o.Y, o.Length, o.Width}), QList<int>({200, 100, 120, 80}));
        QCOMPARE(o.Kind, Object);
        // Processes and objects are counted apart.
        QCOMPARE(QStringList({p1.ID, p2.ID, o.ID}), QStringList({"1", "2", "1"}));
        // Only the newest is selected, yet no command picked a slot.
        QCOMPARE(QList<int>({p1.Selected, p2.Selected, o.Selected}), QList<int>({0, 0, 1}));
        QCOMPARE(Form1->SelectedSlot, nullptr);
        QVERIFY(f.canvasShowsModel());
    }

    void keepsTheSlotLastPicked()
    {
        Form1->Button1->click();
        // The point is the middle of the process at its default place: 100 + 150 / 2 = 175 and 100
        // + 80 / 2 = 140.
        f.press(platform::MouseButton::Middle, 175, 140);
        Form1->Button2->click();
        // SelectedSlot and the Selected flag are separate. Making the object moves the flag to it,
        // but the slot picked by the press stays the process's.
        QCOMPARE(Form1->SelectedSlot, &f.level().ElementSlots[0]);
        QCOMPARE(f.element(0).Selected, 0);
    }

    void prefixesIdsWithTheProcessOnChildLevels()
    {
        f.make(Process, 100, 400); // 1
        f.make(Process, 400, 400); // 2
        f.menuChoices = {"Decompose"};
        // The middle of the second process: 400 + 150 / 2 = 475 and 400 + 80 / 2 = 440.
        f.rightClick(475, 440);
        QCOMPARE(f.level().LevelID, QStringLiteral("2"));

        Form1->Button1->click();
        Form1->Button2->click();
        Form1->Button1->click();
        QCOMPARE(QStringList({f.element(0).ID, f.element(1).ID, f.element(2).ID}),
                 QStringList({"2.1", "2.1", "2.2"}));

        f.drag({175, 140}, {175, 440}); // process 2.1 out of the way of 2.2
        f.menuChoices = {"Decompose"};
        // With 2.1 moved 300 pixels down, only 2.2 is left under this point. The object starts at
        // X 200, to the right of it.
        f.rightClick(175, 140);
        Form1->Button1->click();
        QCOMPARE(f.element(0).ID, QStringLiteral("2.2.1"));
    }

    void newIdsAreUniqueAndWhatASaveWrites_data()
    {
        // P and O make a process and an object, -n deletes the element of slot n.
        QTest::addColumn<QString>("steps");
        // Shown IDs in slot order, a process's with its suffix.
        QTest::addColumn<QString>("shown");
        // What a save writes in the same order; empty when it writes what is shown.
        QTest::addColumn<QString>("saved");
        QTest::newRow("seventh of eight processes deleted")
            << "P P P P P P P P -6 P" << "1п 2п 3п 4п 5п 6п 7п 8п" << "";
        QTest::newRow("first slot taken again") << "P P P -0 P" << "1п 2п 3п" << "";
        // Slot 1 is freed before slot 0, yet the first new process takes slot 0 and number 1, and
        // the second slot 1 and number 2. The order of deletion plays no part.
        QTest::newRow("two gaps filled in slot order") << "P P P -1 -0 P P" << "1п 2п 3п" << "";
        // Deleting slot 1 removes object 1. The new object takes that slot and its number, and the
        // processes keep 1 and 2.
        QTest::newRow("kinds counted apart") << "P O O P -1 O" << "1п 1 2 2п" << "";
        // The process left in slot 1 still shows 2 though a save numbers it 1:
        // the new one would show 2 twice, so it takes the next number.
        QTest::newRow("number of the save shown already") << "P P -0 O P" << "1 2п 3п" << "1 1п 2п";
    }

    void newIdsAreUniqueAndWhatASaveWrites()
    {
        QFETCH(QString, steps);
        QFETCH(QString, shown);
        QFETCH(QString, saved);

        int made = 0;
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            if (step.startsWith(QLatin1Char('-'))) {
                const body &e = f.element(step.mid(1).toInt());
                f.menuChoices = {e.Kind == Process ? "DeleteProcess" : "DeleteObject"};
                // The middle is worked out before the click, since the deletion may end the life
                // of the element that e refers to.
                const QPoint at = centreOf(e);
                f.rightClick(at.x(), at.y());
                continue;
            }
            // Lays the elements out six to a row. The steps of 160 and 110 exceed the largest
            // size, 150 by 80, so none overlap and a right-click hits the one meant. For made = 7
            // the place is 50 + 160 = 210 and 250 + 110 = 360.
            f.make(step == QLatin1String("P") ? Process : Object, 50 + made % 6 * 160, 250 + made / 6 * 110);
            // Not lowered by a deletion, so a place is not used twice.
            ++made;
            const QStringList ids = shownIds();
            // Checked after each new element, not just at the end, so a double number that a later
            // step would remove is still caught.
            QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
        }
        QCOMPARE(shownIds().join(QLatin1Char(' ')), shown);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ids.db"));
        CreateModelDatabase(path);
        platform::Connection c;
        c.setConnectionString(platform::Connection::connectionStringFor(path));
        c.Open();
        platform::Query q(c);
        ModelWriter(c, q).save(f.level(), 0);
        // The query served the writer, so it is closed before it gets a new text and is opened for
        // reading.
        q.Close();
        // Ordering by rowid gives the rows in the order they were written, which is compared with
        // the slot order of the shown IDs.
        q.SQL = QStringList{QStringLiteral("select ID from Objects order by rowid")};
        q.Open();
        QStringList written;
        for (; !q.Eof(); q.Next())
            written << q.FieldAsString(0);
        QCOMPARE(written.join(QLatin1Char(' ')), saved.isEmpty() ? shown : saved);
    }

    void makesTheSwitchOfTheDialog_data()
    {
        QTest::addColumn<bool>("split");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("switchNum");
        QTest::newRow("split of 2") << true << 0 << 2;
        QTest::newRow("split of 3") << true << 1 << 3;
        // The list starts at 2, so item 2 means 4 ways. A join is stored as a negative number and
        // a split as a positive one.
        QTest::newRow("join of 4") << false << 2 << -4;
        QTest::newRow("join of 2") << false << 0 << -2;
    }

    void makesTheSwitchOfTheDialog()
    {
        QFETCH(bool, split);
        QFETCH(int, item);
        QFETCH(int, switchNum);

        Form1->Button8->click();
        // The dialog does not block: the click returns while it is open, so the test can set its
        // controls and press "OK" itself.
        QVERIFY(Form7->isVisible());
        QCOMPARE(f.level().ElementSlots[0].Used, 0); // the button itself makes nothing
        (split ? Form7->RadioButton1 : Form7->RadioButton2)->setChecked(true);
        Form7->ComboBox1->setCurrentIndex(item);
        Form7->Button1->click();

        QVERIFY(!Form7->isVisible());
        const body &s = f.element(0);
        QCOMPARE(s.Kind, Switch);
        QCOMPARE(QList<int>({s.X, s.Y, s.Length, s.Width}), QList<int>({300, 100, 50, 100}));
        QCOMPARE(s.SwitchNum, switchNum);
        // A switch gets no ID, unlike processes and objects.
        QVERIFY(s.ID.isEmpty());
        QCOMPARE(s.Selected, 1);
        QVERIFY(f.canvasShowsModel());

        // The next opening keeps the choice: "OK" alone makes the same kind.
        Form1->Button8->click();
        QCOMPARE(Form7->RadioButton1->isChecked(), split);
        QCOMPARE(Form7->ComboBox1->currentIndex(), item);
        Form7->Button1->click();
        QCOMPARE(f.element(1).SwitchNum, switchNum);
    }

    void dialogStartsWithATwoWaySplit()
    {
        // The rows of the test before leave the dialog on a join, so this also needs the fixture
        // to bring back the starting choice.
        QVERIFY(Form7->RadioButton1->isChecked());
        QCOMPARE(Form7->ComboBox1->currentText(), QStringLiteral("2"));
        QCOMPARE(Form7->ComboBox1->count(), 3);
        QVERIFY(!Form7->ComboBox1->isEditable());
    }

    void dialogListItemsAreSixteenPixelsHigh()
    {
        Form1->Button8->click();
        // The popup is opened only after the dialog is on screen, and its rows are measured once
        // the list is visible, as they have no final geometry before that.
        QVERIFY(QTest::qWaitForWindowExposed(Form7));
        QComboBox *box = Form7->ComboBox1;
        box->showPopup();
        QAbstractItemView *list = box->view();
        QTRY_VERIFY(list->isVisible());
        for (int row = 0; row < box->count(); ++row) {
            const QRect item = list->visualRect(list->model()->index(row, 0));
            QCOMPARE(item.height(), 16);
            // Tops are measured from the first row, so a margin above the list does not matter.
            // The three rows start at 0, 16 and 32.
            QCOMPARE(item.top(), list->visualRect(list->model()->index(0, 0)).top() + 16 * row);
        }
        // All three show at once.
        QVERIFY(list->viewport()->height() >= 3 * 16);
        box->hidePopup();
    }

    void switchLandsOnTheLevelShownWhenOkIsPressed()
    {
        Form1->Button1->click();
        Form1->Button8->click();
        f.menuChoices = {"Decompose"};
        f.rightClick(175, 140);
        // Kept after "Decompose", while the dialog opened on the root is still waiting for "OK".
        list *child = Form1->CurrentLevel;
        Form7->Button1->click();

        QCOMPARE(child->ElementSlots[0].Used, 1);
        QCOMPARE(child->ElementSlots[0].Element->Kind, Switch);
        // Slot 0 of the root holds the process, so slot 1 is where the switch would have gone had
        // the dialog remembered the level it was opened on.
        QCOMPARE(Form1->RootLevel->ElementSlots[1].Used, 0);
    }

    void fullLevelChangesNothingAndSaysSo()
    {
        Form1->Button2->click();
        // Fills slots 1 and up by hand, since slot 0 has the object made by the button. Used has
        // to be set together with Element for a slot to count as taken.
        for (int i = 1; i < MaxElements; ++i) {
            ElementSlot &slot = f.level().ElementSlots[i];
            slot.Element = std::make_unique<body>();
            SetupElement(*slot.Element, 2000, 2000, 10, 10, Object); // off the canvas
            slot.Used = 1;
        }
        const QImage before = f.snapshot();

        Form1->Button1->click();
        Form1->Button2->click();
        f.newSwitch(true, 2);

        // One message for each of the three attempts. The first object keeps its selection, so a
        // refused command must not clear it beforehand.
        QCOMPARE(f.messages.size(), 3);
        QCOMPARE(f.element(0).Selected, 1);
        QVERIFY(Form1->canvas().image() == before);
    }

private:
    // IDs of the level's elements in slot order, as a save spells them.
    QStringList shownIds() const
    {
        // The suffix keeps process 1 and object 1 apart. Without it the uniqueness check would
        // fail on a level that has both.
        QStringList ids;
        for (const ElementSlot &slot : f.level().ElementSlots)
            if (slot.Used)
                ids << slot.Element->ID + (slot.Element->Kind == Process ? QStringLiteral("п") : QString());
        return ids;
    }

    EditFixture f;
};

// The test class is declared in this source, so its generated meta-object code is included below.
QTEST_MAIN(TestCreation)
#include "tst_creation.moc"
