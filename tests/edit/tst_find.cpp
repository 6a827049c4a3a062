#include "undofixture.h"

#include "../common/shownmainwindow.h"

#include "app/findwindow.h"
#include "app/forms.h"
#include "edit/modelsearch.h"
#include "model/levelcaption.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Three levels; on the root, a process and an object far enough right and
// down for the view to put them in its middle at 200 %.
const QString Model = QStringLiteral("P(O P(O[Depts:ID] S2)) O[Staff:ID:Dept] _ _ _ _ _ _ _ _ _ _ P _ O");

// The list as the window shows it: caption, ID and names of each match.
QStringList shownList()
{
    QStringList rows;
    for (int i = 0; i < Form1->Finder->Results->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = Form1->Finder->Results->topLevelItem(i);
        rows << item->text(0) + QLatin1Char('|') + item->text(1) + QLatin1Char('|') + item->text(2);
    }
    return rows;
}

} // namespace

// Find: a text searched through the whole model, the matches listed, and
// the main window taken to each.
class TestFind : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        SetUpModelShown(f, Model);
    }
    void cleanup() { f.tearDown(); }

    void queries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("ID") << QStringLiteral("1.1п")
                            << QStringList{QStringLiteral("Диаграмма А1|1.1п|Имя 1-1 / action 1")};
        // A level's matches in slot order (a load puts objects before
        // processes), each level before those below it.
        QTest::newRow("ID prefix") << QStringLiteral("1.1")
                                   << QStringList{QStringLiteral("Диаграмма А1|1.1|Имя 1-0"),
                                          QStringLiteral("Диаграмма А1|1.1п|Имя 1-1 / action 1"),
                                          QStringLiteral("Диаграмма А1.1|1.1.1|Имя 2-0 [Depts]")};
        QTest::newRow("upper name") << QStringLiteral("Имя 0-")
                                    << QStringList{QStringLiteral("Диаграмма А0|1|Имя 0-1 [Staff]"),
                                           QStringLiteral("Диаграмма А0|2|Имя 0-14"),
                                           QStringLiteral("Диаграмма А0|1п|Имя 0-0 / action 0"),
                                           QStringLiteral("Диаграмма А0|2п|Имя 0-12 / action 12")};
        QTest::newRow("Cyrillic, other case") << QStringLiteral("иМЯ 2")
                                              << QStringList{QStringLiteral("Диаграмма А1.1|1.1.1|Имя 2-0 [Depts]")};
        QTest::newRow("lower name, other case") << QStringLiteral("ACTION 12")
                                                << QStringList{QStringLiteral("Диаграмма А0|2п|Имя 0-12 / action 12")};
        QTest::newRow("table name") << QStringLiteral("depts")
                                    << QStringList{QStringLiteral("Диаграмма А1.1|1.1.1|Имя 2-0 [Depts]")};
        QTest::newRow("switch kind is no name") << QStringLiteral("Растождествление") << QStringList{};
        QTest::newRow("no match") << QStringLiteral("Иванов") << QStringList{};
    }
    void queries()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QTest::keyClick(Form1, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(Form1->Finder->isVisible());
        QCOMPARE(Form1->Finder->focusWidget(), Form1->Finder->Text);
        Form1->Finder->Text->setText(text);
        QTest::keyClick(Form1->Finder->Text, Qt::Key_Return);
        QCOMPARE(shownList(), found);
        QCOMPARE(Form1->Finder->Count->text(),
            found.isEmpty() ? QStringLiteral("Ничего не найдено") : QStringLiteral("Найдено: %1").arg(found.size()));
        // Listing goes nowhere.
        QCOMPARE(Form1->CurrentLevel, Form1->RootLevel.get());
    }

    void choosingAMatchShowsItInTheMiddle()
    {
        Form1->MainImage->setZoom(200);
        Form1->FindElements->trigger();
        Form1->Finder->Text->setText(QStringLiteral("имя 0-12"));
        QTest::keyClick(Form1->Finder->Text, Qt::Key_Return);
        QCOMPARE(shownList().size(), 1);
        // A second Enter goes to it.
        QCOMPARE(Form1->Finder->focusWidget(), Form1->Finder->Results);
        QTest::keyClick(Form1->Finder->Results, Qt::Key_Return);
        QVERIFY(Form1->SelectedSlot);
        const body &e = *Form1->SelectedSlot->Element;
        QCOMPARE(e.UpperName, QStringLiteral("Имя 0-12"));
        QVERIFY(e.Selected);
        QVERIFY(f.canvasShowsModel());
        const QPoint middle = QRect(QPoint(0, 0), Form1->MainImage->shownSize()).center();
        const QPoint at = Form1->MainImage->viewPoint(QPoint(e.X + e.Length / 2, e.Y + e.Width / 2));
        QVERIFY2((at - middle).manhattanLength() <= 2,
            qPrintable(QStringLiteral("%1,%2 for %3,%4").arg(at.x()).arg(at.y()).arg(middle.x()).arg(middle.y())));
    }

    // F3 and Shift+F3 step through the matches, from the main window too,
    // and wrap round at either end.
    void f3WrapsAround()
    {
        Form1->FindElements->trigger();
        Form1->Finder->Text->setText(QStringLiteral("1.1"));
        QTest::keyClick(Form1->Finder->Text, Qt::Key_Return);
        const QStringList ids{"1.1", "1.1п", "1.1.1", "1.1"};
        for (const QString &id : ids) {
            Form1->FindNextKey->trigger();
            QVERIFY(Form1->SelectedSlot);
            QCOMPARE(ShownID(*Form1->SelectedSlot->Element), id);
            QCOMPARE(LevelCaption(*Form1->CurrentLevel),
                id == QLatin1String("1.1.1") ? QStringLiteral("Диаграмма А1.1") : QStringLiteral("Диаграмма А1"));
        }
        Form1->FindPreviousKey->trigger();
        QCOMPARE(ShownID(*Form1->SelectedSlot->Element), QStringLiteral("1.1.1"));
        // The keys of the main window are the keys: F3 at the main window.
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QTest::keyClick(Form1, Qt::Key_F3);
        QCOMPARE(ShownID(*Form1->SelectedSlot->Element), QStringLiteral("1.1"));
        QTest::keyClick(Form1, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(ShownID(*Form1->SelectedSlot->Element), QStringLiteral("1.1.1"));
    }

    // The list follows the model: a deleted match goes from it, and F3 does
    // not lead to it.
    void theListFollowsTheModel()
    {
        Form1->FindElements->trigger();
        Form1->Finder->Text->setText(QStringLiteral("Имя 0-"));
        QTest::keyClick(Form1->Finder->Text, Qt::Key_Return);
        QCOMPARE(shownList().size(), 4);
        int object = -1;
        for (int i = 0; i < MaxElements; ++i)
            if (f.level().ElementSlots[i].Used && f.element(i).UpperName == QStringLiteral("Имя 0-14"))
                object = i;
        f.chooseFor(object, QStringLiteral("DeleteObject"));
        QTRY_COMPARE(shownList().size(), 3);
        Form1->Finder->hide();
        Form1->UndoChange->trigger();
        for (int i = 0; i < 4; ++i)
            Form1->FindNextKey->trigger();
        QCOMPARE(Form1->SelectedSlot->Element->UpperName, QStringLiteral("Имя 0-12"));
    }

private:
    UndoFixture f;
};

QTEST_MAIN(TestFind)
#include "tst_find.moc"
