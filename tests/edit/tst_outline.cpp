#include "undofixture.h"

#include "../common/shownmainwindow.h"

#include "app/forms.h"
#include "app/outlinewindow.h"
#include "model/levelcaption.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The tree as the window shows it: one line a row, indented by depth.
QStringList shownTree()
{
    QStringList lines;
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
        lines << QString(depth * 2, u' ') + item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < Form1->Outline->Tree->topLevelItemCount(); ++i)
        walk(Form1->Outline->Tree->topLevelItem(i), 0);
    return lines;
}

QTreeWidgetItem *itemNamed(const QString &text)
{
    const QList<QTreeWidgetItem *> found = Form1->Outline->Tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.size() == 1 ? found[0] : nullptr;
}

// A process with a child holding an object and a decomposed process, whose
// child holds an object and a switch; an object with a table; a switch.
const QString Model = QStringLiteral("P(O P(O S2)) O[Staff:ID:Dept] S-3");

// In slot order, as a load places them: switches, objects, processes.
const QStringList ModelTree{
    QStringLiteral("Диаграмма А0"),
    QStringLiteral("  Отождествление 3"),
    QStringLiteral("  1  Имя 0-1 [Staff]"),
    QStringLiteral("  1п  Имя 0-0 / action 0"),
    QStringLiteral("    Диаграмма А1"),
    QStringLiteral("      1.1  Имя 1-0"),
    QStringLiteral("      1.1п  Имя 1-1 / action 1"),
    QStringLiteral("        Диаграмма А1.1"),
    QStringLiteral("          Растождествление 2"),
    QStringLiteral("          1.1.1  Имя 2-0"),
};

} // namespace

// The outline of the model: its tree, how it follows the model and how it
// takes the main window to a level or an element.
class TestOutline : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        SetUpModelShown(f, Model);
    }
    void cleanup() { f.tearDown(); }

    void theKeyAndTheMenuOpenIt()
    {
        QVERIFY(!Form1->Outline->isVisible());
        QCOMPARE(Form1->ShowOutline->text(), QStringLiteral("Структура модели…"));
        QCOMPARE(Form1->ShowOutline->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
        QVERIFY(Form1->PopupCanvas->actions().contains(Form1->ShowOutline));
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QTest::keyClick(Form1, Qt::Key_T, Qt::ControlModifier);
        QVERIFY(Form1->Outline->isVisible());
        // Beside the main window, not over it.
        QVERIFY(Form1->Outline->x() > Form1->frameGeometry().right());
    }

    void theTreeOfAThreeLevelModel()
    {
        Form1->Outline->open();
        Form1->Outline->Tree->expandAll();
        QCOMPARE(shownTree(), ModelTree);
        // The level shown is marked, and only it.
        QVERIFY(itemNamed(QStringLiteral("Диаграмма А0"))->font(0).bold());
        QVERIFY(!itemNamed(QStringLiteral("Диаграмма А1"))->font(0).bold());
    }

    // After each change the tree shows the model as it is.
    void itFollowsTheModel_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("gone");
        QTest::addColumn<QString>("come");
        QTest::newRow("create") << 0 << QString() << QStringLiteral("  2п");
        QTest::newRow("name") << 1 << QStringLiteral("  1  Имя 0-1 [Staff]") << QStringLiteral("  1  Склад [Staff]");
        QTest::newRow("delete") << 2 << QStringLiteral("  Отождествление 3") << QString();
        QTest::newRow("undo") << 3 << QStringLiteral("  1  Склад [Staff]") << QStringLiteral("  1  Имя 0-1 [Staff]");
        QTest::newRow("load") << 4 << QStringLiteral("    Диаграмма А1") << QStringLiteral("  1  Имя 0-0");
        QTest::newRow("new") << 5 << QStringLiteral("  1п  Имя 0-0 / action 0") << QString();
    }
    void itFollowsTheModel()
    {
        QFETCH(int, change);
        QFETCH(QString, gone);
        QFETCH(QString, come);
        Form1->Outline->open();
        Form1->Outline->Tree->expandAll();
        QCOMPARE(shownTree(), ModelTree);
        const int object = slotOf(Object);
        switch (change) {
        case 0:
            Form1->Button1->click();
            break;
        case 1:
            f.name(object, QStringLiteral("Склад"));
            break;
        case 2:
            f.chooseFor(slotOf(Switch), QStringLiteral("DeleteSwitch"));
            break;
        case 3:
            f.name(object, QStringLiteral("Склад"));
            QTRY_VERIFY(shownTree().contains(QStringLiteral("  1  Склад [Staff]")));
            Form1->UndoChange->trigger();
            break;
        case 4:
            f.loadModel(QStringLiteral("O"));
            break;
        case 5:
            Form1->NewModel->trigger();
            break;
        }
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        if (!come.isEmpty())
            QTRY_VERIFY2(shownTree().contains(come), qPrintable(shownTree().join('\n')));
        if (!gone.isEmpty())
            QTRY_VERIFY2(!shownTree().contains(gone), qPrintable(shownTree().join('\n')));
        // Rows that stayed keep their place in the tree.
        QCOMPARE(shownTree().first(), QStringLiteral("Диаграмма А0"));
    }

    void goingToALevelThroughIt()
    {
        Form1->Outline->open();
        Form1->Outline->Tree->expandAll();
        QTreeWidgetItem *deep = itemNamed(QStringLiteral("Диаграмма А1.1"));
        QVERIFY(deep);
        Form1->Outline->Tree->setCurrentItem(deep);
        emit Form1->Outline->Tree->itemActivated(deep, 0);
        QCOMPARE(LevelCaption(*Form1->CurrentLevel), QStringLiteral("Диаграмма А1.1"));
        QVERIFY(Form1->windowTitle().startsWith(QStringLiteral("Диаграмма А1.1")));
        QVERIFY(f.canvasShowsModel());
        QTRY_VERIFY(itemNamed(QStringLiteral("Диаграмма А1.1"))->font(0).bold());
        QVERIFY(!itemNamed(QStringLiteral("Диаграмма А0"))->font(0).bold());
        // "Upper Level" from there goes where it always went.
        Form1->Button3->click();
        QVERIFY(Form1->windowTitle().startsWith(QStringLiteral("Диаграмма А1 — ")));
        QTRY_VERIFY(itemNamed(QStringLiteral("Диаграмма А1"))->font(0).bold());
    }

    void goingToAnElementPicksItAndScrollsItIntoView()
    {
        Form1->Outline->open();
        Form1->Outline->Tree->expandAll();
        // Scrolled far from the element.
        Form1->MainImage->setZoom(200);
        Form1->MainImage->setOffset(QPoint(100000, 100000));
        QTreeWidgetItem *item = itemNamed(QStringLiteral("1.1.1  Имя 2-0"));
        QVERIFY(item);
        emit Form1->Outline->Tree->itemActivated(item, 0);
        QCOMPARE(LevelCaption(*Form1->CurrentLevel), QStringLiteral("Диаграмма А1.1"));
        QVERIFY(Form1->SelectedSlot);
        const body &e = *Form1->SelectedSlot->Element;
        QCOMPARE(e.ID, QStringLiteral("1.1.1"));
        QVERIFY(e.Selected);
        QCOMPARE(&Form1->CurrentLevel->ElementSlots[int(Form1->SelectedSlot - Form1->CurrentLevel->ElementSlots.data())],
            Form1->SelectedSlot);
        const QRect shown(QPoint(0, 0), Form1->MainImage->shownSize());
        const QRect box(Form1->MainImage->viewPoint(QPoint(e.X, e.Y)),
            Form1->MainImage->viewPoint(QPoint(e.X + e.Length, e.Y + e.Width)) - QPoint(1, 1));
        QVERIFY2(shown.contains(box), qPrintable(QStringLiteral("%1,%2").arg(box.x()).arg(box.y())));
        QVERIFY(f.canvasShowsModel());
        // A press there takes what is painted there: the element.
        const QPoint centre = centreOf(e);
        f.drag(centre, centre + QPoint(10, 0));
        QCOMPARE(e.X + e.Length / 2, centre.x() + 10);
    }

private:
    // The first element of a kind on the level shown.
    int slotOf(ElementKind kind)
    {
        for (int i = 0; i < MaxElements; ++i)
            if (f.level().ElementSlots[i].Used && f.element(i).Kind == kind)
                return i;
        return -1;
    }

    UndoFixture f;
};

QTEST_MAIN(TestOutline)
#include "tst_outline.moc"
