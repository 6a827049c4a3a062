/*
 * Right-clicks elements and checks which pop-up menus open, where, in what order and with which
 * items enabled. The fixture records each menu in f.menus and answers it from f.menuChoices, so no
 * real menu has to be operated; one test puts its own function into the popupMenu seam to look at
 * the canvas at the moment of opening. A press can open several menus when elements overlap, and a
 * choice that changes the level must stop that run.
 */
#include "editfixture.h"

#include "app/forms.h"
#include "widgets/seams.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

// The pop-up menu a right press opens on an element.
class TestMenus : public QObject
{
    Q_OBJECT
private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void opensTheMenuOfTheKindBesideThePointer_data()
    {
        QTest::addColumn<ElementKind>("kind");
        QTest::addColumn<QString>("menu");
        QTest::newRow("process") << Process << "PopupProcess";
        QTest::newRow("object") << Object << "PopupObject";
        QTest::newRow("switch") << Switch << "PopupSwitch";
    }

    // The element's corner is at (400, 300) and the press at (410, 310), well inside whatever the
    // kind.
    void opensTheMenuOfTheKindBesideThePointer()
    {
        QFETCH(ElementKind, kind);
        QFETCH(QString, menu);

        // Moves the window off the screen's corner, so that a position given in window coordinates
        // instead of screen ones would not match.
        Form1->move(40, 30);
        f.make(kind, 400, 300);
        f.rightClick(410, 310);

        QCOMPARE(f.menus.size(), 1);
        QCOMPARE(f.menus[0].menu, menu);
        // From the client area's corner: the frame's may lie a border away.
        const QPoint expected(Form1->geometry().x() + Form1->MainImage->x() + 410 + 5,
                              Form1->geometry().y() + Form1->MainImage->y() + 310 + 23);
        // The menu opens 5 px right of the pointer and 23 px below it: (415, 333) on the canvas,
        // plus the canvas's place in the form and the form's on the screen.
        QCOMPARE(f.menus[0].at, expected);
        QCOMPARE(Form1->SelectedSlot, &f.level().ElementSlots[0]);
        // The right press must leave no drag, pan or resize under way.
        QCOMPARE(Form1->Dragging + Form1->Panning + Form1->ResizeCorner, 0);
    }

    // The press has moved the selection; the menu must not open over a
    // canvas that still shows the old one.
    void theMenuOpensOverTheSelectionShown()
    {
        f.make(Process, 100, 100);
        f.make(Object, 400, 300);
        // Starts non-empty on purpose: if the menu never opens, the check below fails instead of
        // passing by default.
        QRect pending(0, 0, 1, 1);
        // Takes the canvas's unpainted part at the moment the menu would open. An empty rectangle
        // means the view already has the new selection.
        platform::seams().popupMenu = [&](QMenu *, const QPoint &) { pending = Form1->canvas().takeDirty(); };
        f.rightClick(110, 110);
        QCOMPARE(Form1->SelectedSlot, &f.level().ElementSlots[0]);
        QVERIFY2(pending.isEmpty(), "the changed part was not handed to the view before the menu opened");
        QVERIFY(f.canvasShowsModel());
    }

    // The object with a table is clicked first, so menus[0] belongs to it and menus[1] to the one
    // without.
    void createTableOnlyWhileTheObjectHasNoTable()
    {
        f.make(Object, 100, 300);
        body &withTable = f.make(Object, 300, 300);
        withTable.TableMade = 1;

        f.rightClick(310, 310);
        f.rightClick(110, 310);
        QCOMPARE(f.menus.size(), 2);
        QVERIFY(!f.menus[0].createTableEnabled);
        QVERIFY(f.menus[1].createTableEnabled);
    }

    // One press walks through the slots, and each element under the point is selected and gets its
    // menu in turn. The selection therefore ends on the last, slot 2.
    void overlappingElementsEachGetTheirMenuInSlotOrder()
    {
        Form1->Button1->click();
        Form1->Button1->click();
        Form1->Button2->click();
        f.rightClick(220, 140); // inside all three

        QStringList opened;
        for (const MenuCall &m : f.menus)
            opened << m.menu;
        QCOMPARE(opened, QStringList({"PopupProcess", "PopupProcess", "PopupObject"}));
        QCOMPARE(Form1->SelectedSlot, &f.level().ElementSlots[2]);
        QCOMPARE(QList<int>({f.element(0).Selected, f.element(1).Selected, f.element(2).Selected}),
                 QList<int>({0, 0, 1}));
    }

    // The child level also gets two processes at the clicked point. A press that went on after
    // Decompose would open menus for them, or for the root's second process.
    void goingDownFromAMenuEndsThePress()
    {
        Form1->Button1->click();
        Form1->Button1->click();
        f.menuChoices = {"Decompose"};
        f.rightClick(175, 140);
        Form1->Button1->click();
        Form1->Button1->click();
        Form1->Button3->click();

        f.menuChoices = {"Decompose"};
        // The first right click has left its own record, which would spoil the count.
        f.menus.clear();
        f.rightClick(175, 140);
        // Neither the other process above nor those below under the same point get a menu.
        QCOMPARE(f.menus.size(), 1);
        // The first process in slot order took the choice, and the level shown is the child it
        // already owned.
        QCOMPARE(Form1->CurrentLevel, Form1->RootLevel->ElementSlots[0].Element->Child.get());
        QCOMPARE(Form1->SelectedSlot, &Form1->RootLevel->ElementSlots[0]);
    }

    // Choosing the blank item must change neither the model nor a single pixel, and report
    // nothing.
    void blankSwitchItemDoesNothing()
    {
        f.newSwitch(true, 2);
        const QImage before = f.snapshot();
        f.menuChoices = {"SwitchBlankItem"};
        f.rightClick(310, 110);
        QCOMPARE(f.level().ElementSlots[0].Used, 1);
        QVERIFY(Form1->canvas().image() == before);
        QVERIFY(f.messages.isEmpty());
    }

    void realRightClickOpensTheMenu()
    {
        Form1->Button2->click();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        // Goes through Qt's own event delivery to the canvas widget, which is why the window has
        // to be shown and exposed first.
        QTest::mouseClick(Form1->MainImage, Qt::RightButton, {}, QPoint(250, 150));
        QCOMPARE(f.menus.size(), 1);
        QCOMPARE(f.menus[0].menu, QStringLiteral("PopupObject"));
    }

private:
    EditFixture f;
};

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
