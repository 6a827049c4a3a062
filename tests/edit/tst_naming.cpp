#include "editfixture.h"

#include "app/forms.h"
#include "edit/Unit3.h"
#include "edit/Unit4.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Naming elements through their dialogs, and deleting them.
class TestNaming : public QObject
{
    Q_OBJECT
private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void dialogsStartWithTheirTexts()
    {
        QCOMPARE(Form3->Edit1->text(), QStringLiteral("Person"));
        QCOMPARE(Form3->Edit2->text(), QStringLiteral("Action"));
        QCOMPARE(Form4->Edit1->text(), QStringLiteral("Object"));
        QCOMPARE(Form3->Button1->text(), QStringLiteral("Сохранить"));
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Задать"));
    }

    void renamingAProcessLeavesNoTraceOfTheOldTexts()
    {
        Form1->Button1->click();
        f.menuChoices = {"N1"};
        f.rightClick(175, 140);
        QVERIFY(Form3->isVisible());
        Form3->Edit1->setText(QStringLiteral("Manager"));
        Form3->Edit2->setText(QStringLiteral("Check order"));
        Form3->Button1->click();
        QVERIFY(!Form3->isVisible());
        QCOMPARE(f.element(0).UpperName, QStringLiteral("Manager"));
        QCOMPARE(f.element(0).LowerName, QStringLiteral("Check order"));
        QVERIFY(f.canvasShowsModel());
        const QImage named = f.snapshot();

        // Shorter texts: the longer ones must not show around them.
        f.menuChoices = {"N1"};
        f.rightClick(175, 140);
        Form3->Edit1->setText(QStringLiteral("Ann"));
        Form3->Edit2->setText(QStringLiteral("Pay"));
        Form3->Button1->click();

        QVERIFY(Form1->canvas().image() != named);
        QVERIFY(f.canvasShowsModel());
    }

    void namingAnObjectKeepsTheTypedTextForNextTime()
    {
        Form1->Button2->click();
        f.menuChoices = {"N2"};
        f.rightClick(260, 140);
        QVERIFY(Form4->isVisible());
        Form4->Edit1->setText(QStringLiteral("Client"));
        Form4->Button1->click();

        QCOMPARE(f.element(0).UpperName, QStringLiteral("Client"));
        QVERIFY(f.canvasShowsModel());
        f.menuChoices = {"N2"};
        f.rightClick(260, 140);
        QCOMPARE(Form4->Edit1->text(), QStringLiteral("Client"));
    }

    void dialogActsOnTheElementPickedWhenItsButtonIsPressed()
    {
        f.make(Object, 100, 300);
        f.make(Object, 400, 300);
        f.menuChoices = {"N2"};
        f.rightClick(160, 340);
        f.press(platform::MouseButton::Middle, 460, 340); // picks the other one
        Form4->Edit1->setText(QStringLiteral("Stock"));
        Form4->Button1->click();
        QVERIFY(f.element(0).UpperName.isEmpty());
        QCOMPARE(f.element(1).UpperName, QStringLiteral("Stock"));
    }

    void namingADeletedElementOnlyHidesTheDialog()
    {
        Form1->Button2->click();
        f.menuChoices = {"N2"};
        f.rightClick(260, 140);
        f.menuChoices = {"DeleteObject"};
        f.rightClick(260, 140);
        QVERIFY(Form4->isVisible());

        Form4->Button1->click();
        QVERIFY(!Form4->isVisible());
        QCOMPARE(f.level().ElementSlots[0].Used, 0);
        QVERIFY(f.canvasShowsModel());
    }

    void namingBeforeAnyPickOnlyHidesTheDialog()
    {
        Form1->Button1->click();
        Form3->show();
        Form3->Button1->click();
        QVERIFY(!Form3->isVisible());
        QVERIFY(f.element(0).UpperName.isEmpty());
    }

    void decomposedProcessIsNotDeleted()
    {
        Form1->Button1->click();
        f.menuChoices = {"Decompose"};
        f.rightClick(175, 140);
        Form1->Button3->click();
        const QImage before = f.snapshot();

        f.menuChoices = {"DeleteProcess"};
        f.rightClick(175, 140);
        QCOMPARE(f.level().ElementSlots[0].Used, 1);
        QVERIFY(Form1->canvas().image() == before);
    }

    void deletingAnElementEndsEveryArchAtIt()
    {
        f.make(Object, 350, 300);
        body &p1 = f.make(Process, 100, 150);
        f.make(Process, 600, 150);
        body &s = f.make(Switch, 150, 450, 2);
        body &other = f.make(Object, 350, 600);
        f.setArchMode(true);
        const QList<QPoint> ends{
            {120, 190}, {360, 340},            // p1 -> object
            {s.X + 30, s.Y + 40}, {360, 340},  // switch alternative 0 -> object
            {360, 340}, {620, 190},            // object -> p2
            {360, 640}, {120, 190},            // other object -> p1
        };
        for (const QPoint &at : ends)
            f.rightClick(at.x(), at.y());
        f.setArchMode(false);
        QCOMPARE(f.usedArches(), 4);

        f.menuChoices = {"DeleteObject"};
        f.rightClick(360, 340);

        QCOMPARE(f.level().ElementSlots[0].Used, 0);
        QCOMPARE(f.usedArches(), 1);
        const Arch &kept = f.level().ArchSlots[3];
        QVERIFY(kept.Used && kept.First == &other && kept.Second == &p1);
        QVERIFY(f.canvasShowsModel());
    }

    void deletedSlotIsTakenAgain_data()
    {
        QTest::addColumn<ElementKind>("kind");
        QTest::addColumn<QString>("item");
        QTest::newRow("process") << Process << "DeleteProcess";
        QTest::newRow("object") << Object << "DeleteObject";
        QTest::newRow("switch") << Switch << "DeleteSwitch";
    }

    void deletedSlotIsTakenAgain()
    {
        QFETCH(ElementKind, kind);
        QFETCH(QString, item);

        f.make(kind, 100, 300);
        f.make(Object, 400, 300);
        f.menuChoices = {item};
        f.rightClick(110, 310);
        QCOMPARE(f.level().ElementSlots[0].Used, 0);
        QVERIFY(f.canvasShowsModel());

        Form1->Button2->click();
        QCOMPARE(f.level().ElementSlots[0].Used, 1);
        QCOMPARE(f.element(0).Kind, Object);
        // First among the objects in slot order, as a save numbers it; "1" is
        // shown already only when the object left is the first one made.
        QCOMPARE(f.element(0).ID, QStringLiteral("%1").arg(kind == Object ? 1 : 2));
        QVERIFY(f.canvasShowsModel());
    }

    void deletingAnObjectDropsItsTableEntry()
    {
        f.make(Object, 100, 300);
        f.make(Object, 300, 300);
        f.make(Object, 500, 300);
        list &level = f.level();
        for (int i = 0; i < 3; ++i) {
            level.ElementSlots[i].Element->TableMade = 1;
            Form1->TableSlots[i] = &level.ElementSlots[i];
        }
        Form1->TableCount = 3;

        f.menuChoices = {"DeleteObject"};
        f.rightClick(310, 310);

        QCOMPARE(Form1->TableCount, 2);
        QCOMPARE(Form1->TableSlots[0], &level.ElementSlots[0]);
        QCOMPARE(Form1->TableSlots[1], &level.ElementSlots[2]);
        QCOMPARE(Form1->TableSlots[2], nullptr);
    }

private:
    EditFixture f;
};

QTEST_MAIN(TestNaming)
#include "tst_naming.moc"
