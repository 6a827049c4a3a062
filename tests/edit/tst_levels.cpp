/*
 * Goes down into child levels and back up, checking the caption, the current level, the selection
 * and the canvas after the moves. Button1 and Button2 place elements at fixed spots, where (175,
 * 140) hits a process, and a menu choice then opens its child level; Button3 returns to the
 * parent. The levels form a tree owned from RootLevel, with CurrentLevel pointing at the one
 * shown, so the tests compare pointers to prove that a level was revisited and not rebuilt.
 */
#include "../common/showntitle.h"
#include "editfixture.h"

#include "app/forms.h"

#include <QPushButton>
#include <QtTest>

// "Декомпозировать" and "Upper Level".
class TestLevels : public QObject
{
    Q_OBJECT
private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // The number in the caption is built from the path of processes: process 3 of the root gives
    // А3, and the first process inside it gives А3.1.
    void captionsFollowTheLevelTwoDownAndBackUp()
    {
        // Three processes land on the same spot, so the right click below hits all of them and
        // uses up one choice per menu: two blank ones, then the real one.
        for (int i = 0; i < 3; ++i)
            Form1->Button1->click();
        f.menuChoices = {"", "", "Decompose"}; // process 3, the last of three on each other
        f.rightClick(175, 140);
        // Kept to prove later that going up returns to this very level.
        list *level3 = Form1->CurrentLevel;
        QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А3*")); // modified
        QCOMPARE(level3->Parent, Form1->RootLevel.get());
        QCOMPARE(level3->LevelID, QStringLiteral("3"));
        QVERIFY(f.canvasShowsModel()); // an empty level: nothing of the root is left

        Form1->Button1->click();
        f.menuChoices = {"Decompose"};
        f.rightClick(175, 140);
        QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А3.1*")); // modified
        QCOMPARE(Form1->CurrentLevel->Parent, level3);

        Form1->Button3->click();
        QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А3*")); // modified
        QCOMPARE(Form1->CurrentLevel, level3);
        QVERIFY(f.canvasShowsModel());

        Form1->Button3->click();
        QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А0*")); // modified
        QCOMPARE(Form1->CurrentLevel, Form1->RootLevel.get());
        QVERIFY(f.canvasShowsModel());

        // The root has no parent: one more press must leave level and caption as they are.
        Form1->Button3->click();
        QCOMPARE(ShownTitle(Form1), QStringLiteral("Диаграмма А0*")); // modified
        QCOMPARE(Form1->CurrentLevel, Form1->RootLevel.get());
        QVERIFY(f.canvasShowsModel());
    }

    // Decompose creates a child level the first time and must show that same one the next time,
    // with the elements put into it.
    void decomposingAgainShowsTheLevelMadeFirst()
    {
        Form1->Button1->click();
        f.menuChoices = {"Decompose"};
        f.rightClick(175, 140);
        list *child = Form1->CurrentLevel;
        Form1->Button2->click();
        // The false argument shows up as the minus sign: three alternatives are stored as -3 in
        // SwitchNum.
        f.newSwitch(false, 3);
        Form1->Button3->click();

        f.menuChoices = {"Decompose"};
        f.rightClick(175, 140);
        QCOMPARE(Form1->CurrentLevel, child);
        QCOMPARE(child->ElementSlots[0].Element->Kind, Object);
        QCOMPARE(child->ElementSlots[1].Element->SwitchNum, -3);
        QVERIFY(f.canvasShowsModel());
    }

    // Selects in the root, then in the child, and checks after the return that neither choice has
    // disturbed the other.
    void eachLevelKeepsItsSelection()
    {
        Form1->Button1->click();
        Form1->Button2->click();
        f.menuChoices = {"Decompose"};
        f.rightClick(175, 140); // selects the process, then goes down
        ElementSlot *processSlot = &Form1->RootLevel->ElementSlots[0];
        // Going down does not move the selection: the form still points at the process's slot in
        // the root although the child is shown.
        QCOMPARE(Form1->SelectedSlot, processSlot);

        Form1->Button1->click();
        Form1->Button2->click();
        // A middle press selects without opening a menu, so no choice has to be prepared.
        f.press(platform::MouseButton::Middle, 175, 140);
        list *child = Form1->CurrentLevel;
        Form1->Button3->click();

        QCOMPARE(processSlot->Element->Selected, 1);
        QCOMPARE(Form1->RootLevel->ElementSlots[1].Element->Selected, 0);
        QCOMPARE(child->ElementSlots[0].Element->Selected, 1);
        QCOMPARE(child->ElementSlots[1].Element->Selected, 0);
        QVERIFY(f.canvasShowsModel());
    }

    // "Удалить" on a process that owns a level would orphan that level: it
    // is refused, and the user is told why rather than left with a dead item.
    void deletingADecomposedProcessIsRefusedAloud_data()
    {
        QTest::addColumn<bool>("decomposed");
        QTest::newRow("decomposed") << true;
        QTest::newRow("plain") << false;
    }

    // Both rows make the same choice in the menu; what differs is whether the process has been
    // given a child level first.
    void deletingADecomposedProcessIsRefusedAloud()
    {
        QFETCH(bool, decomposed);
        Form1->Button1->click();
        // Copied while the element is there, since the plain row deletes it.
        const QString id = f.element(0).ID;
        if (decomposed) {
            f.menuChoices = {"Decompose"};
            f.rightClick(175, 140);
            // Back to the root, where the process itself can be clicked again.
            Form1->Button3->click();
        }

        f.menuChoices = {"DeleteProcess"};
        f.rightClick(175, 140);
        // Used is an int, hence the 1 or 0 instead of a bool.
        QCOMPARE(f.level().ElementSlots[0].Used, decomposed ? 1 : 0);
        if (!decomposed) {
            QVERIFY(f.messages.isEmpty());
            return;
        }
        QCOMPARE(f.messages.size(), 1);
        // Looks for the process's ID and the stem of the Russian word for "child", so the message
        // may be reworded around them.
        QVERIFY2(
            f.messages[0].contains(id) && f.messages[0].contains(QStringLiteral("дочерн")), qPrintable(f.messages[0]));
        QVERIFY(f.canvasShowsModel());
    }

private:
    EditFixture f;
};

QTEST_MAIN(TestLevels)
#include "tst_levels.moc"
