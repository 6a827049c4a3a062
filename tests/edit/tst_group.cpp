/*
 * Drives the main form with mouse events, key actions and menu choices, then checks that the
 * model, the canvas, the picks and the undo history agree. The tests start from the same four
 * elements in slots 0 to 3, two arches and p2 picked, so expected positions and picks can be
 * worked out from those numbers. Helpers at the end create arches, pick groups and read the level
 * back in slot order. Picking must leave the history alone, while a group move or delete becomes
 * one step that undo and redo replay as a whole.
 */
#include "editfixture.h"

#include "app/forms.h"
#include "model/geometry.h"

#include <QAction>
#include <QPushButton>
#include <QRubberBand>
#include <QtTest>

// Several elements picked at once through real mouse events and keys, moved
// and deleted together, and arches removed through their own menu.
class TestGroup : public QObject
{
    Q_OBJECT
private slots:
    // The order of the make calls fixes the slots: o1 in 0, p1 in 1, o2 in 2 and p2 in 3. Tests
    // below depend on it when they compare lists or address elements by index. The plain press
    // comes last so that the starting pick does not hang on the right clicks made by link.
    void init()
    {
        f.setUp();
        m_o1 = &f.make(Object, 50, 300);
        m_p1 = &f.make(Process, 250, 300);
        m_o2 = &f.make(Object, 450, 300);
        m_p2 = &f.make(Process, 650, 300);
        // o1 → p1 → o2
        link(*m_o1, *m_p1);
        link(*m_p1, *m_o2);
        // p2 alone picked, as after a plain press on it.
        f.mousePress(Qt::LeftButton, centreOf(*m_p2));
        f.mouseRelease(Qt::LeftButton, centreOf(*m_p2));
    }
    void cleanup() { f.tearDown(); }

    // With p2 picked from init, Ctrl presses on o1 and o2 extend the pick to three, and a Ctrl
    // press on p2, already picked, takes it out again.
    void ctrlPressAddsAndTakesOut()
    {
        // Taken before the first press, so that a step recorded by a pick would show as a
        // difference later.
        const int steps = Form1->history().stack().count();
        f.mousePress(Qt::LeftButton, centreOf(*m_o1), Qt::ControlModifier);
        f.mouseRelease(Qt::LeftButton, centreOf(*m_o1), Qt::ControlModifier);
        f.mousePress(Qt::LeftButton, centreOf(*m_o2), Qt::ControlModifier);
        f.mouseRelease(Qt::LeftButton, centreOf(*m_o2), Qt::ControlModifier);
        // picked reports slot order, not the order of picking: p2 was picked first and still comes
        // last.
        QCOMPARE(picked(), (QList<body *>{m_o1, m_o2, m_p2}));
        f.mousePress(Qt::LeftButton, centreOf(*m_p2), Qt::ControlModifier);
        f.mouseRelease(Qt::LeftButton, centreOf(*m_p2), Qt::ControlModifier);
        QCOMPARE(picked(), (QList<body *>{m_o1, m_o2}));
        QVERIFY(f.canvasShowsModel());
        // Nothing moved, and no step was recorded for a pick.
        QCOMPARE(m_o1->X, 50);
        QCOMPARE(Form1->history().stack().count(), steps);

        // A plain press on an empty spot ends it: the last one added stays.
        f.mousePress(Qt::LeftButton, QPoint(900, 900));
        f.mouseRelease(Qt::LeftButton, QPoint(900, 900));
        // o2 was added after o1, so it is the one that remains out of the two.
        QCOMPARE(picked(), (QList<body *>{m_o2}));
        QVERIFY(f.canvasShowsModel());
    }

    void rubberBandPicksWhatLiesWhollyInside_data()
    {
        QTest::addColumn<QRect>("band");
        QTest::addColumn<QStringList>("wanted");
        // QRect's right edge is x + width - 1, here 40 + 420 - 1 = 459. o2 starts at 450, so the
        // band touches it without holding it whole.
        QTest::newRow("two wholly inside") << QRect(40, 290, 420, 100) << QStringList{"o1", "p1"};
        // The corners are given in reverse on purpose of direction: the press is at (470, 390) and
        // the release at (40, 290), which gives a rectangle of negative size until it is
        // normalized.
        QTest::newRow("drawn up and left") << QRect(QPoint(470, 390), QPoint(40, 290)) << QStringList{"o1", "p1"};
        // The band ends at x = 339 and p1 starts at 250, so p1 is cut and must be left out.
        QTest::newRow("one cut by the band") << QRect(40, 290, 300, 100) << QStringList{"o1"};
        QTest::newRow("all four") << QRect(1, 1, 998, 998) << QStringList{"o1", "p1", "o2", "p2"};
        QTest::newRow("nothing inside") << QRect(1, 1, 30, 30) << QStringList{};
    }

    // Shift with the left button starts the band. The expected names replace the pick: p2, picked
    // in init, is missing from the rows whose band does not hold it.
    void rubberBandPicksWhatLiesWhollyInside()
    {
        QFETCH(QRect, band);
        QFETCH(QStringList, wanted);
        // The corners are used as they stand, not normalized, so that the reversed row really
        // drags up and to the left.
        const QPoint from = band.topLeft(), to = band.bottomRight();
        f.mousePress(Qt::LeftButton, from, Qt::ShiftModifier);
        f.mouseMove(to);
        // Looked up while the button is still down. The same pointer is read after the release, so
        // the band has to be hidden then, not destroyed.
        auto *shown = Form1->MainImage->findChild<QRubberBand *>();
        QVERIFY(shown && !shown->isHidden());
        f.mouseRelease(Qt::LeftButton, to, Qt::ShiftModifier);
        QVERIFY(shown->isHidden());
        QCOMPARE(names(picked()), wanted);
        // The band moves nothing: the level was not shifted.
        QCOMPARE(m_o1->X, 50);
        QVERIFY(f.canvasShowsModel());
    }

    // Without Shift the same gesture moves the whole level: the drag of (10, 20) takes o1 from
    // (50, 300) to (60, 320) and p2 from (650, 300) to (660, 320).
    void plainDragOnAnEmptySpotStillShiftsTheLevel()
    {
        f.mouseDrag(QPoint(900, 900), QPoint(910, 920));
        QCOMPARE(QPoint(m_o1->X, m_o1->Y), QPoint(60, 320));
        QCOMPARE(QPoint(m_p2->X, m_p2->Y), QPoint(660, 320));
    }

    // Escape does not clear the pick altogether; it falls back to the single element picked before
    // Ctrl+A, which is p2 from init.
    void ctrlAPicksEveryElementAndEscapeEndsIt()
    {
        Form1->SelectAllKey->trigger();
        QCOMPARE(picked().size(), 4);
        QVERIFY(f.canvasShowsModel());
        Form1->EscapeKey->trigger();
        QCOMPARE(picked(), (QList<body *>{m_p2})); // the menus' pick
        QVERIFY(f.canvasShowsModel());
    }

    // The drag starts on p1, a member of the group, with no modifier. Such a press must keep the
    // group, or p1 would move alone. The offset (30, -40) takes o1 from (50, 300) to (80, 260).
    void groupDragMovesThemAllAsOneStep()
    {
        pickByCtrl({m_o1, m_p1});
        const int steps = Form1->history().stack().count();
        f.mouseDrag(centreOf(*m_p1), centreOf(*m_p1) + QPoint(30, -40));
        QCOMPARE(QPoint(m_o1->X, m_o1->Y), QPoint(80, 260));
        QCOMPARE(QPoint(m_p1->X, m_p1->Y), QPoint(280, 260));
        QCOMPARE(QPoint(m_o2->X, m_o2->Y), QPoint(450, 300)); // not picked
        QCOMPARE(picked(), (QList<body *>{m_o1, m_p1}));
        QVERIFY(f.canvasShowsModel()); // the arches followed their ends
        // One step for the whole group, so a single undo below brings both elements back.
        QCOMPARE(Form1->history().stack().count(), steps + 1);
        QCOMPARE(Form1->history().stack().undoText(), QStringLiteral("перемещение 2 элементов"));

        Form1->UndoChange->trigger();
        QCOMPARE(QPoint(m_o1->X, m_o1->Y), QPoint(50, 300));
        QCOMPARE(QPoint(m_p1->X, m_p1->Y), QPoint(250, 300));
        QVERIFY(f.canvasShowsModel());
        Form1->RedoChange->trigger();
        // Read through the slots: 0 is o1 and 1 is p1.
        QCOMPARE(QPoint(f.element(0).X, f.element(0).Y), QPoint(80, 260));
        QCOMPARE(QPoint(f.element(1).X, f.element(1).Y), QPoint(280, 260));
        QVERIFY(f.canvasShowsModel());
    }

    // Four elements are picked, but one of them owns a child level. The delete must skip that one,
    // say so, and still remove the other three as one step.
    void groupDeleteKeepsADecomposedProcess()
    {
        // p2 gets a child level, then every element is picked.
        f.menuChoices = {QStringLiteral("Decompose")};
        f.rightClick(centreOf(*m_p2).x(), centreOf(*m_p2).y());
        // Decompose shows the child level, so the test has to go back up before it can pick the
        // root's elements.
        Form1->Button3->click();
        Form1->SelectAllKey->trigger();
        // Drops whatever was reported so far, so that the comparison below sees the delete's
        // message alone.
        f.messages.clear();

        Form1->DeleteKey->trigger();
        QCOMPARE(f.messages, QStringList{QStringLiteral("Процесс %1 не удаляется: у него есть дочерняя диаграмма.")
                                             .arg(m_p2->ID)});
        // Slot 3 is p2. Both arches join deleted elements, so none is left.
        QCOMPARE(usedSlots(), QList<int>{3});
        QCOMPARE(f.usedArches(), 0);
        QVERIFY(f.canvasShowsModel());
        QCOMPARE(Form1->history().stack().undoText(), QStringLiteral("удаление 3 элементов"));

        Form1->UndoChange->trigger();
        QCOMPARE(usedSlots(), (QList<int>{0, 1, 2, 3}));
        QCOMPARE(f.usedArches(), 2);
        QVERIFY(f.canvasShowsModel());
        Form1->RedoChange->trigger();
        QCOMPARE(usedSlots(), QList<int>{3});
        // Redo repeats the delete with the same exception, and p2 still has its child level.
        QVERIFY(f.element(3).Decomposed);
    }

    // An empty menu name means that no menu may open at all. The offsets put the reach of an arch
    // somewhere from 3 px to less than 5 px beside its line.
    void archMenuDeletesTheArchUnderThePointer_data()
    {
        QTest::addColumn<int>("offset"); // from the line, across it
        QTest::addColumn<bool>("archMode");
        QTest::addColumn<QString>("menu");
        QTest::newRow("on the line") << 0 << false << "PopupArch";
        QTest::newRow("3 px beside") << 3 << false << "PopupArch";
        QTest::newRow("5 px beside") << 5 << false << "PopupCanvas";
        QTest::newRow("Set Arches checked") << 0 << true << "";
    }

    void archMenuDeletesTheArchUnderThePointer()
    {
        QFETCH(int, offset);
        QFETCH(bool, archMode);
        QFETCH(QString, menu);
        // The arch o1 → p1 runs level from p1's left edge to o1's right one.
        const Arch &a = f.level().ArchSlots[0];
        // Because the line is level, adding to y moves the point straight away from it, and the
        // middle keeps the point clear of both elements.
        const QPoint middle = (ArchStart(a) + ArchEnd(a)) / 2 + QPoint(0, offset);
        f.setArchMode(archMode);
        // The canvas menu gets an empty choice, so it opens and nothing is picked from it.
        f.menuChoices = {menu == QLatin1String("PopupArch") ? QStringLiteral("DeleteArch") : QString()};
        f.rightClick(middle.x(), middle.y());
        // Switched off before the checks, since a failing QCOMPARE or QVERIFY returns from the
        // test at once.
        f.setArchMode(false);
        if (menu.isEmpty()) {
            QVERIFY(f.menus.isEmpty());
            return;
        }
        QCOMPARE(f.menus.size(), 1);
        QCOMPARE(f.menus.front().menu, menu);
        if (menu != QLatin1String("PopupArch"))
            return;
        QCOMPARE(f.usedArches(), 1);
        QVERIFY(!f.level().ArchSlots[0].Used);
        QVERIFY(f.canvasShowsModel());
        // The label names both ends: the object's ID stands bare, the process's ID carries one
        // more character.
        QCOMPARE(Form1->history().stack().undoText(),
                 QStringLiteral("удаление дуги %1 — %2").arg(m_o1->ID, m_p1->ID + QChar(0x043F)));

        Form1->UndoChange->trigger();
        QCOMPARE(f.usedArches(), 2);
        // Undo puts the arch back into its old slot with the same two elements as ends, in the
        // same direction.
        QVERIFY(f.level().ArchSlots[0].First == m_o1 && f.level().ArchSlots[0].Second == m_p1);
        QVERIFY(f.canvasShowsModel());
        Form1->RedoChange->trigger();
        QCOMPARE(f.usedArches(), 1);
        QVERIFY(f.canvasShowsModel());
    }

    void newElementIsScrolledIntoView_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("scrolled to the bottom right") << 100 << QPoint(5000, 5000) << true;
        QTest::newRow("zoomed in, scrolled away") << 200 << QPoint(1200, 1400) << true;
        QTest::newRow("already in view") << 100 << QPoint(0, 0) << false;
    }

    // Creates an element while the view is scrolled elsewhere, and checks that the view comes to
    // the element rather than the element to the view: its model position stays (100, 100).
    void newElementIsScrolledIntoView()
    {
        QFETCH(int, zoom);
        QFETCH(QPoint, offset);
        QFETCH(bool, scrolls);
        Form1->resize(600, 500);
        Form1->show();
        // The size of the visible part is read below, so the window has to be laid out and exposed
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        Form1->MainImage->setZoom(zoom);
        Form1->MainImage->setOffset(offset);
        // Read back instead of reusing the requested offset, so the later comparison starts from
        // the value the canvas reports.
        const QPoint before = Form1->MainImage->offset();
        Form1->Button1->click();
        // Slots 0 to 3 are taken by init, so the new element is in slot 4.
        const body &made = f.element(4);
        QCOMPARE(QPoint(made.X, made.Y), QPoint(100, 100)); // its described place
        const QRect shown(QPoint(0, 0), Form1->MainImage->shownSize());
        // Both corners go through viewPoint, which brings zoom and scrolling into the rectangle.
        // Length runs along x and Width along y.
        const QRect where(Form1->MainImage->viewPoint(QPoint(made.X, made.Y)),
                          Form1->MainImage->viewPoint(QPoint(made.X + made.Length, made.Y + made.Width)));
        QVERIFY2(shown.contains(where), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(where.x()).arg(where.y())
                                                        .arg(where.width()).arg(where.height())));
        QCOMPARE(Form1->MainImage->offset() != before, scrolls); // nothing moves when it is shown
    }

private:
    // In arch mode the first right click gives the arch its First end and the second its Second
    // end, so the order of the arguments is the arch's direction. The mode is switched off again
    // so that later right clicks open menus.
    void link(body &from, body &to)
    {
        f.setArchMode(true);
        f.rightClick(centreOf(from).x(), centreOf(from).y());
        f.rightClick(centreOf(to).x(), centreOf(to).y());
        f.setArchMode(false);
    }

    // Needs at least one element, because the first is dereferenced unchecked. Each should appear
    // once: a Ctrl press on a picked element takes it out again.
    void pickByCtrl(std::initializer_list<body *> elements)
    {
        // A plain press first, so that only these are picked.
        f.mousePress(Qt::LeftButton, centreOf(**elements.begin()));
        f.mouseRelease(Qt::LeftButton, centreOf(**elements.begin()));
        for (auto it = elements.begin() + 1; it != elements.end(); ++it) {
            f.mousePress(Qt::LeftButton, centreOf(**it), Qt::ControlModifier);
            f.mouseRelease(Qt::LeftButton, centreOf(**it), Qt::ControlModifier);
        }
    }

    // Collects in slot order, whatever the order of picking. Used is tested first, so the element
    // of a free slot is not touched. The pointers are borrowed from the slots.
    QList<body *> picked() const
    {
        QList<body *> found;
        for (ElementSlot &slot : f.level().ElementSlots)
            if (slot.Used && slot.Element->Selected)
                found << slot.Element.get();
        return found;
    }

    // Anything that is not o1, p1 or o2 is called "p2", so pass it just the four elements made in
    // init.
    QStringList names(const QList<body *> &elements) const
    {
        QStringList found;
        for (body *e : elements)
            found << (e == m_o1 ? "o1" : e == m_p1 ? "p1" : e == m_o2 ? "o2" : "p2");
        return found;
    }

    // Gives the indexes in ascending order, so a test can tell which elements survived and not
    // merely how many.
    QList<int> usedSlots() const
    {
        QList<int> used;
        for (int i = 0; i < MaxElements; ++i)
            if (f.level().ElementSlots[i].Used)
                used << i;
        return used;
    }

    EditFixture f;
    // Borrowed pointers, set anew by init before each test. The level's slots own the elements.
    body *m_o1 = nullptr;
    body *m_p1 = nullptr;
    body *m_o2 = nullptr;
    body *m_p2 = nullptr;
};

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestGroup)
#include "tst_group.moc"
