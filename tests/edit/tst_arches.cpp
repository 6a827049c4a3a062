#include "editfixture.h"

#include "app/forms.h"
#include "edit/Unit7.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>

// Linking elements with arches in "Set Arches" mode.
class TestArches : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        f.setUp();
        m_o1 = &f.make(Object, 50, 300);
        m_o2 = &f.make(Object, 250, 300);
        m_p1 = &f.make(Process, 450, 300);
        m_p2 = &f.make(Process, 650, 300);
        m_split = &f.make(Switch, 50, 500, 3);
        m_join = &f.make(Switch, 250, 500, -3);
        f.setArchMode(true);
    }
    void cleanup() { f.tearDown(); }

    void linksOnlyAnObjectWithAProcessOrASwitch_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("made");
        QTest::newRow("object to process") << "o1" << "p1" << true;
        QTest::newRow("object to switch") << "o1" << "split" << true;
        QTest::newRow("process to object") << "p1" << "o1" << true;
        QTest::newRow("split to object") << "split" << "o2" << true;
        QTest::newRow("join to object") << "join" << "o2" << true;
        QTest::newRow("object to object") << "o1" << "o2" << false;
        QTest::newRow("object to itself") << "o1" << "o1" << false;
        QTest::newRow("process to process") << "p1" << "p2" << false;
        QTest::newRow("process to itself") << "p1" << "p1" << false;
        QTest::newRow("process to switch") << "p1" << "join" << false;
        QTest::newRow("switch to process") << "split" << "p1" << false;
        QTest::newRow("switch to switch") << "split" << "join" << false;
    }

    void linksOnlyAnObjectWithAProcessOrASwitch()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, made);

        pickFirst(first);
        QCOMPARE(Form1->ArchPending, 1);
        QVERIFY(!f.canvasShowsModel()); // the first end is red
        pickSecond(second);

        QCOMPARE(Form1->ArchPending, 0);
        QCOMPARE(f.usedArches(), made ? 1 : 0);
        if (made) {
            const Arch &a = f.level().ArchSlots[0];
            QCOMPARE(a.First, byName(first));
            QCOMPARE(a.Second, byName(second));
        }
        // Made or refused, the first end is painted back in its colours.
        QVERIFY(f.canvasShowsModel());
        // A refused pair says why; a press on the first end itself cancels quietly.
        if (made || first == second) {
            QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        } else {
            QCOMPARE(f.messages.size(), 1);
            QVERIFY2(f.messages[0].startsWith(QStringLiteral("Дуга соединяет объект с процессом")),
                     qPrintable(f.messages[0]));
        }
    }

    void shiftsTheEndsAtSwitches_data()
    {
        QTest::addColumn<QString>("sw");
        QTest::addColumn<int>("alternative");
        QTest::addColumn<int>("shiftY");
        QTest::newRow("split of 3, alternative 2") << "split" << 2 << 20;
        QTest::newRow("split of 3, alternative 0") << "split" << 0 << -20;
        // A join starts at its single output mark, at its half height.
        QTest::newRow("join of 3, alternative 0") << "join" << 0 << 0;
        QTest::newRow("join of 3, alternative 2") << "join" << 2 << 0;
    }

    void shiftsTheEndsAtSwitches()
    {
        QFETCH(QString, sw);
        QFETCH(int, alternative);
        QFETCH(int, shiftY);

        const body &s = *byName(sw);
        f.rightClick(outputMark(s, alternative).x(), outputMark(s, alternative).y());
        pickSecond("o1");
        pickFirst("o2");
        pickSecond(sw);

        const Arch &from = f.level().ArchSlots[0];
        QCOMPARE(QList<int>({from.FirstShiftX, from.FirstShiftY, from.SecondShiftX, from.SecondShiftY}),
                 QList<int>({10, shiftY, 0, 0}));
        const Arch &to = f.level().ArchSlots[1];
        QCOMPARE(QList<int>({to.FirstShiftX, to.FirstShiftY, to.SecondShiftX, to.SecondShiftY}),
                 QList<int>({0, 0, -10, 0}));
        QVERIFY(f.canvasShowsModel());
    }

    // The second of two arches on the same ends and marks is refused; one
    // that differs in direction or in the switch's mark is another arch.
    void refusesAnArchTheLevelHas_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("firstMark");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("thenFirst");
        QTest::addColumn<int>("thenMark");
        QTest::addColumn<QString>("thenSecond");
        QTest::addColumn<bool>("refused");
        QTest::newRow("object to process twice") << "o1" << 0 << "p1" << "o1" << 0 << "p1" << true;
        QTest::newRow("process to object twice") << "p1" << 0 << "o1" << "p1" << 0 << "o1" << true;
        QTest::newRow("one split alternative twice") << "split" << 1 << "o1" << "split" << 1 << "o1" << true;
        QTest::newRow("object to switch twice") << "o1" << 0 << "join" << "o1" << 0 << "join" << true;
        QTest::newRow("both directions") << "o1" << 0 << "p1" << "p1" << 0 << "o1" << false;
        QTest::newRow("two split alternatives to one object")
            << "split" << 0 << "o1" << "split" << 2 << "o1" << false;
    }

    void refusesAnArchTheLevelHas()
    {
        QFETCH(QString, first);
        QFETCH(int, firstMark);
        QFETCH(QString, second);
        QFETCH(QString, thenFirst);
        QFETCH(int, thenMark);
        QFETCH(QString, thenSecond);
        QFETCH(bool, refused);

        auto join = [&](const QString &from, int mark, const QString &to) {
            const body &e = *byName(from);
            const QPoint at = e.Kind == Switch ? outputMark(e, mark) : centreOf(e);
            f.rightClick(at.x(), at.y());
            pickSecond(to);
        };
        join(first, firstMark, second);
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        const int stepsBefore = Form1->history().stack().count();
        join(thenFirst, thenMark, thenSecond);

        int used = 0;
        for (const Arch &a : f.level().ArchSlots)
            used += a.Used;
        QCOMPARE(used, refused ? 1 : 2);
        QCOMPARE(f.messages.size(), refused ? 1 : 0);
        if (refused)
            QVERIFY2(f.messages[0].contains(QStringLiteral("уже соединены")), qPrintable(f.messages[0]));
        QCOMPARE(Form1->history().stack().count(), stepsBefore + (refused ? 0 : 1));
        QCOMPARE(Form1->ArchPending, 0);
        QVERIFY(f.canvasShowsModel());
    }

    void onePressOverOverlappingElements_data()
    {
        QTest::addColumn<QStringList>("stack"); // moved under one point, slots in the order o1 o2 p1 p2 split
        QTest::addColumn<QString>("arch");      // "first>second", or empty for none
        QTest::addColumn<QString>("selected");  // where the scan ended
        QTest::newRow("object under a process") << QStringList{"p1", "o1"} << "o1>p1" << "p1";
        QTest::newRow("object under a switch") << QStringList{"split", "o2"} << "o2>split" << "split";
        QTest::newRow("two objects") << QStringList{"o1", "o2"} << "" << "o2";
        QTest::newRow("object and process, then a process") << QStringList{"o1", "p1", "p2"} << "o1>p1" << "p1";
        QTest::newRow("two objects, then a process") << QStringList{"o1", "o2", "p1"} << "" << "o2";
    }

    // The press picks the first end and goes on down the slots: the next
    // element under the point finishes the pick, made or refused, and the
    // scan ends there, so no element further down starts a new one.
    void onePressOverOverlappingElements()
    {
        QFETCH(QStringList, stack);
        QFETCH(QString, arch);
        QFETCH(QString, selected);

        const QPoint at(500, 740);
        for (const QString &name : stack)
            f.drag(centreOf(*byName(name)), at);
        f.rightClick(at.x(), at.y());

        QCOMPARE(Form1->ArchPending, 0);
        QCOMPARE(f.usedArches(), arch.isEmpty() ? 0 : 1);
        if (!arch.isEmpty()) {
            const Arch &a = f.level().ArchSlots[0];
            QCOMPARE(a.First, byName(arch.section('>', 0, 0)));
            QCOMPARE(a.Second, byName(arch.section('>', 1, 1)));
        }
        QCOMPARE(Form1->SelectedSlot->Element.get(), byName(selected));
        QVERIFY(f.canvasShowsModel()); // nothing left red
    }

    void firstEndIsPaintedRed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("outline"); // a pixel of the outline, from the element's X, Y
        QTest::newRow("object, top edge") << "o1" << QPoint(60, 0);
        QTest::newRow("process, top edge") << "p1" << QPoint(75, 0);
        QTest::newRow("split, right side") << "split" << QPoint(50, 40);
    }

    // Just picked, the first end is selected: outline and corner squares red.
    void firstEndIsPaintedRed()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, outline);

        pickFirst(name);
        QCOMPARE(Form1->ArchPending, 1);
        const body &e = *byName(name);
        const QImage canvas = f.snapshot();
        QCOMPARE(canvas.pixel(e.X + outline.x(), e.Y + outline.y()), platform::clRed);
        // The left side of the top-left square and the right side of the bottom-right one.
        QCOMPARE(canvas.pixel(e.X - Spacing, e.Y), platform::clRed);
        QCOMPARE(canvas.pixel(e.X + e.Length + Spacing, e.Y + e.Width), platform::clRed);
    }

    void switchAwayFromItsMarksIsNoFirstEnd()
    {
        f.rightClick(m_split->X + 3, m_split->Y + 3);
        QCOMPARE(Form1->ArchPending, 0);
        QCOMPARE(m_split->Selected, 1);
        // With a first end picked, any point of a switch is a second end.
        pickFirst("o1");
        f.rightClick(m_split->X + 3, m_split->Y + 3);
        QCOMPARE(f.usedArches(), 1);
    }

    void pressOnEmptyCanvasKeepsThePick()
    {
        pickFirst("o1");
        f.rightClick(900, 900);
        QCOMPARE(Form1->ArchPending, 1);
        pickSecond("p1");
        QCOMPARE(f.usedArches(), 1);
    }

    void uncheckingSetArchesDropsThePick()
    {
        pickFirst("o1");
        const QImage red = f.snapshot();
        f.setArchMode(false);
        QCOMPARE(Form1->ArchPending, 0);
        QVERIFY(Form1->canvas().image() == red); // red until the next repaint

        pickSecond("p1");
        QCOMPARE(f.menus.size(), 1);
        QCOMPARE(f.menus[0].menu, QStringLiteral("PopupProcess"));

        f.setArchMode(true);
        pickSecond("p1"); // now a first end
        QCOMPARE(Form1->ArchPending, 1);
        QCOMPARE(f.usedArches(), 0);
    }

    void goingUpEndsThePick()
    {
        f.setArchMode(false);
        f.menuChoices = {"Decompose"};
        f.rightClick(centreOf(*m_p1).x(), centreOf(*m_p1).y());
        Form1->Button2->click();
        f.setArchMode(true);
        f.rightClick(260, 140); // the object of the child level
        QCOMPARE(Form1->ArchPending, 1);

        Form1->Button3->click();
        QCOMPARE(Form1->ArchPending, 0);
        pickSecond("p2");
        QCOMPARE(f.usedArches(), 0);
        QCOMPARE(Form1->ArchPending, 1); // p2 is a new first end
        QVERIFY(!f.canvasShowsModel());
    }

    void creatingAnElementKeepsThePick_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("New Process") << "Button1";
        QTest::newRow("New Object") << "Button2";
        QTest::newRow("New Switch") << "Button8";
    }

    void creatingAnElementKeepsThePick()
    {
        QFETCH(QString, button);
        pickFirst("o1");
        Form1->findChild<QPushButton *>(button)->click();
        if (button == QLatin1String("Button8"))
            Form7->Button1->click();
        QCOMPARE(f.level().ElementSlots[6].Used, 1);
        QCOMPARE(Form1->ArchPending, 1);
        QVERIFY(f.canvasShowsModel()); // the first end in its own colours again

        pickSecond("p1");
        QCOMPARE(f.usedArches(), 1);
        QCOMPARE(f.level().ArchSlots[0].First, m_o1);
        QCOMPARE(f.level().ArchSlots[0].Second, m_p1);
    }

    // The Delete key acts on the element the press picked: the first end.
    void deletingTheFirstEndDropsThePick()
    {
        pickFirst("o1");
        Form1->DeleteKey->trigger();
        QCOMPARE(f.level().ElementSlots[0].Used, 0);
        QCOMPARE(Form1->ArchPending, 0);

        pickSecond("p1"); // now a first end
        QCOMPARE(f.usedArches(), 0);
        QCOMPARE(Form1->ArchPending, 1);
        QCOMPARE(Form1->ArchFirst, m_p1);
    }

    void upperLevelAtTheRootKeepsThePick()
    {
        pickFirst("o1");
        Form1->Button3->click(); // the root stays shown
        QCOMPARE(Form1->ArchPending, 1);
        QVERIFY(f.canvasShowsModel()); // repainted in its own colours
        pickSecond("p1");
        QCOMPARE(f.usedArches(), 1);
        QCOMPARE(f.level().ArchSlots[0].First, m_o1);
    }

    void fullArchSlotsEndThePickAndSaySo()
    {
        for (Arch &a : f.level().ArchSlots) {
            a.First = m_o1;
            a.Second = m_p1;
            a.Used = 1;
        }
        Form1->DrawLevel(Normal);
        pickFirst("o2");
        pickSecond("p2");

        QCOMPARE(Form1->ArchPending, 0);
        QCOMPARE(f.messages.size(), 1);
        for (const Arch &a : f.level().ArchSlots)
            QVERIFY(a.First == m_o1 && a.Second == m_p1);
        QVERIFY(f.canvasShowsModel());
    }

private:
    body *byName(const QString &name) const
    {
        const QHash<QString, body *> names{{"o1", m_o1}, {"o2", m_o2}, {"p1", m_p1},
                                           {"p2", m_p2}, {"split", m_split}, {"join", m_join}};
        return names.value(name);
    }

    // Inside the zone of output mark k, laid out over |SwitchNum| positions.
    static QPoint outputMark(const body &s, int k)
    {
        const int n = qAbs(s.SwitchNum);
        return {s.X + s.Length / 2 + Spacing, s.Y + s.Width / 2 + Spacing * (4 * k + 2 - 2 * n)};
    }

    void pickFirst(const QString &name)
    {
        const body &e = *byName(name);
        const QPoint at = e.Kind == Switch ? outputMark(e, 0) : centreOf(e);
        f.rightClick(at.x(), at.y());
    }

    void pickSecond(const QString &name)
    {
        const body &e = *byName(name);
        f.rightClick(e.X + 3, e.Y + e.Width - 3);
    }

    EditFixture f;
    body *m_o1, *m_o2, *m_p1, *m_p2, *m_split, *m_join;
};

QTEST_MAIN(TestArches)
#include "tst_arches.moc"
