#include "undofixture.h"

#include "app/forms.h"
#include "model/geometry.h"

#include <QAction>
#include <QPushButton>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <map>
#include <optional>

using platform::MouseButton;

// A long seeded walk through the real handlers, every kind of change on
// several levels with undos and redos among them: each state the history
// returns to is the state it recorded, and undoing everything gives back
// the rows the file was loaded from.
class TestUndoWalk : public QObject
{
    Q_OBJECT
private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void everyStepBackIsTheStateItLeft_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("actions");
        for (const quint32 seed : {1u, 2u, 3u})
            QTest::addRow("seed %u", seed) << seed << 400;
    }

    void everyStepBackIsTheStateItLeft()
    {
        QFETCH(quint32, seed);
        QFETCH(int, actions);
        m_random.seed(seed);
        f.loadModel(QStringLiteral("P(O P(O S2 | 0>1) O | 0>1 2>1) O[Staff:ID:Dept>Depts.ID] S3 P(P O | 1>0) O "
                                   "| 1>0 1>2 4>3 4>0"));
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        const QStringList rowsAtStart = f.savedRows();
        m_states = {{0, f.model()}};
        std::map<int, int> done; // how often each action ran
        int recorded = 0;        // actions that recorded a step

        for (int i = 0; i < actions; ++i) {
            const int before = index();
            const int action = act();
            ++done[action];
            f.messages.clear(); // refusals (a full level, a join of two objects) are part of the walk
            if (action == Undo || action == Redo) {
                QCOMPARE(f.model(), m_states.at(index()));
                QVERIFY2(f.canvasShowsModel(), qPrintable(QStringLiteral("action %1").arg(i)));
            } else if (index() == before) {
                QCOMPARE(f.model(), m_states.at(index())); // nothing recorded, nothing changed
            } else {
                QCOMPARE(index(), before + 1);
                ++recorded;
                m_states.erase(m_states.lower_bound(index()), m_states.end());
                m_states[index()] = f.model();
            }
        }
        for (int kind = 0; kind < ActionCount; ++kind)
            QVERIFY2(done[kind] > 0, qPrintable(QStringLiteral("action %1 never ran").arg(kind)));
        QVERIFY2(recorded > actions / 4, qPrintable(QStringLiteral("%1 steps recorded").arg(recorded)));

        // The walk may end with steps still to redo: the end is the last one.
        stepAll(Form1->RedoChange);
        QCOMPARE(index(), f.steps());
        const QStringList rowsAtEnd = f.savedRows();
        stepAll(Form1->UndoChange);
        QCOMPARE(index(), 0);
        QCOMPARE(f.savedRows(), rowsAtStart);
        QVERIFY(!Form1->isWindowModified());
        stepAll(Form1->RedoChange);
        QCOMPARE(index(), f.steps());
        QCOMPARE(f.savedRows(), rowsAtEnd);
    }

private:
    enum Action {
        Create, Drag, Resize, Shift, MakeArch, Name, Delete, Decompose, Up, Undo, Redo,
        // on several elements at once, and on arches
        GroupDrag, GroupDelete, CopyOrCut, Paste, DeleteArch, ActionCount
    };

    int index() const { return Form1->history().stack().index(); }

    // Undoes or redoes while there is a step, each one the state recorded.
    void stepAll(QAction *command)
    {
        while (command->isEnabled()) {
            command->trigger();
            QCOMPARE(f.model(), m_states.at(index()));
            QVERIFY(f.canvasShowsModel());
        }
    }
    int pick(int n) { return int(m_random.bounded(n)); }

    // Used slots of the level shown whose centre no other element covers,
    // so that a press there reaches that element alone.
    QList<int> alone(std::initializer_list<ElementKind> kinds) const
    {
        QList<int> found;
        const list &level = f.level();
        for (int i = 0; i < MaxElements; ++i) {
            if (!level.ElementSlots[i].Used || std::find(kinds.begin(), kinds.end(), f.element(i).Kind) == kinds.end())
                continue;
            const QPoint c = centreOf(f.element(i));
            int covering = 0;
            for (int j = 0; j < MaxElements; ++j)
                covering += level.ElementSlots[j].Used && ContainsPoint(f.element(j), c.x(), c.y());
            if (covering == 1)
                found << i;
        }
        return found;
    }

    QList<int> any() const { return alone({Object, Process, Switch}); }

    // Picks every element of the level, or two to three found alone with
    // Ctrl held; answers the picked ones reached alone, the first pressed first.
    QList<int> pickSome()
    {
        QList<int> candidates = any();
        if (candidates.isEmpty() || pick(6) == 0) {
            Form1->SelectAllKey->trigger();
            return candidates;
        }
        std::shuffle(candidates.begin(), candidates.end(), m_random);
        candidates = candidates.mid(0, 2 + pick(2));
        for (int i = 0; i < candidates.size(); ++i) {
            const QPoint c = centreOf(f.element(candidates[i]));
            const Qt::KeyboardModifiers with = i == 0 ? Qt::NoModifier : Qt::ControlModifier;
            f.mousePress(Qt::LeftButton, c, with);
            f.mouseRelease(Qt::LeftButton, c, with);
        }
        return candidates;
    }

    // A point of the canvas no element covers, found among a few tries.
    std::optional<QPoint> emptySpot()
    {
        for (int t = 0; t < 20; ++t) {
            const QPoint p(pick(1000), pick(1000));
            bool empty = true;
            for (const ElementSlot &s : f.level().ElementSlots)
                empty = empty && !(s.Used && ContainsPoint(*s.Element, p.x(), p.y()));
            if (empty)
                return p;
        }
        return std::nullopt;
    }

    // One random action; answers which.
    int act()
    {
        const int action = pick(ActionCount);
        const QPoint step(pick(121) - 60, pick(121) - 60);
        switch (action) {
        case Create: {
            const int kind = pick(3);
            if (kind == 0)
                Form1->Button1->click();
            else if (kind == 1)
                Form1->Button2->click();
            else
                f.newSwitch(pick(2) == 0, 2 + pick(3));
            break;
        }
        case Drag:
        case Resize: {
            const QList<int> candidates = any();
            if (candidates.isEmpty())
                break;
            const body &e = f.element(candidates[pick(int(candidates.size()))]);
            const QPoint c = centreOf(e);
            if (action == Drag) {
                f.drag(c, c + step);
                break;
            }
            f.drag(c, c); // picks it
            const QPoint corner(e.X + e.Length, e.Y + e.Width);
            f.drag(corner, corner + step);
            break;
        }
        case Shift:
            if (const auto spot = emptySpot())
                f.drag(*spot, *spot + step);
            break;
        case MakeArch: {
            const QList<int> objects = alone({Object});
            const QList<int> others = alone({Process, Switch});
            if (objects.isEmpty() || others.isEmpty())
                break;
            const QPoint from = centreOf(f.element(objects[pick(int(objects.size()))]));
            const QPoint to = centreOf(f.element(others[pick(int(others.size()))]));
            f.setArchMode(true);
            f.rightClick(from.x(), from.y());
            f.rightClick(to.x(), to.y());
            f.setArchMode(false);
            break;
        }
        case Name: {
            const QList<int> candidates = alone({Object, Process});
            if (!candidates.isEmpty())
                f.name(candidates[pick(int(candidates.size()))], QStringLiteral("имя %1").arg(pick(5)),
                       QStringLiteral("действие %1").arg(pick(5)));
            break;
        }
        case Delete: {
            const QList<int> candidates = any();
            if (candidates.isEmpty())
                break;
            const int slot = candidates[pick(int(candidates.size()))];
            const ElementKind kind = f.element(slot).Kind;
            f.chooseFor(slot, QLatin1String(kind == Process  ? "DeleteProcess"
                                            : kind == Object ? "DeleteObject"
                                                             : "DeleteSwitch"));
            break;
        }
        case Decompose: {
            const QList<int> candidates = alone({Process});
            if (!candidates.isEmpty())
                f.chooseFor(candidates[pick(int(candidates.size()))], QStringLiteral("Decompose"));
            break;
        }
        case Up:
            Form1->Button3->click();
            break;
        case GroupDrag: {
            const QList<int> candidates = pickSome();
            if (!candidates.isEmpty()) {
                const QPoint c = centreOf(f.element(candidates.front()));
                f.mouseDrag(c, c + step);
            }
            break;
        }
        case GroupDelete:
            pickSome();
            Form1->DeleteKey->trigger();
            break;
        case CopyOrCut:
            pickSome();
            (pick(2) == 0 ? Form1->CopyItems : Form1->CutItems)->trigger();
            break;
        case Paste: {
            const auto spot = emptySpot();
            if (spot && pick(2) == 0) {
                f.menuChoices = {QStringLiteral("PasteItems")};
                f.rightClick(spot->x(), spot->y());
            } else {
                Form1->PasteKey->trigger();
            }
            break;
        }
        case DeleteArch: {
            QList<QPoint> middles;
            for (const Arch &a : f.level().ArchSlots) {
                if (!a.Used)
                    continue;
                const QPoint m = (ArchStart(a) + ArchEnd(a)) / 2;
                bool free = true;
                for (const ElementSlot &s : f.level().ElementSlots)
                    free = free && !(s.Used && ContainsPoint(*s.Element, m.x(), m.y()));
                if (free)
                    middles << m;
            }
            if (middles.isEmpty())
                break;
            const QPoint m = middles[pick(int(middles.size()))];
            f.menuChoices = {QStringLiteral("DeleteArch")};
            f.rightClick(m.x(), m.y());
            f.menuChoices.clear();
            break;
        }
        case Undo:
        case Redo: {
            // From the menu of an empty spot, too: the press that opened it
            // must not touch a level the step takes away.
            const auto spot = emptySpot();
            if (spot && pick(2) == 0) {
                f.menuChoices = {QLatin1String(action == Undo ? "UndoChange" : "RedoChange")};
                f.rightClick(spot->x(), spot->y());
            } else {
                (action == Undo ? Form1->UndoChange : Form1->RedoChange)->trigger();
            }
            break;
        }
        }
        return action;
    }

    UndoFixture f;
    QRandomGenerator m_random;
    // The model at each index of the history, as it was recorded.
    std::map<int, QString> m_states;
};

QTEST_MAIN(TestUndoWalk)
#include "tst_undowalk.moc"
