/*
 * Runs copy, cut and paste through the main form's actions, canvas menu and shortcut keys, and
 * checks the slots, IDs, arches, undo steps and messages they leave. Models come from a short
 * text, but a load puts switches first, then objects, then processes, so the slot numbers used
 * here often differ from positions in that text. A typical test picks slots, copies, reads the
 * state to compare with, and pastes. The refusal tests put hand-written JSON or plain text on the
 * clipboard, or fill the model to a limit, and expect one message and an unchanged model.
 */
#include "undofixture.h"

#include "app/forms.h"
#include "../storage/modeltext.h"
#include "edit/clip.h"
#include "history/modelhistory.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>

// Copy, cut and paste of picked elements through the system clipboard.
class TestClipboard : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        f.setUp();
        // The clipboard lives outside the fixture and outlasts a test, so without this a clip left
        // by one test could be pasted by the next.
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() { f.tearDown(); }

    void pasteBringsNamesSizesAndTheArchesBetween()
    {
        // Loaded as: 0 switch, 1 and 2 objects, 3 process; arches 1>3 3>2 0>2.
        f.loadModel(QStringLiteral("O P O S3 | 0>1 1>2 3>2"));
        // Slot 1 is the first object and slot 3 the process. Of the three arches only 1>3 has both
        // its ends among them, which is why one arch is expected to follow.
        pick({1, 3});
        Form1->CopyItems->trigger();
        // Read after the copy, so that the one step counted further down belongs to the paste
        // alone.
        const int steps = f.steps();
        pasteFromMenuAt(QPoint(700, 650));

        // The loaded elements fill slots 0 to 3, so the pasted ones take 4 and 5 in the order of
        // their originals: 1 goes to 4 and 3 goes to 5.
        QCOMPARE(used(), (QList<int>{0, 1, 2, 3, 4, 5}));
        for (auto [i, j] : {std::pair(1, 4), std::pair(3, 5)}) {
            const body &from = f.element(i), &to = f.element(j);
            QCOMPARE(to.Kind, from.Kind);
            QCOMPARE(to.UpperName, from.UpperName);
            QCOMPARE(to.LowerName, from.LowerName);
            QCOMPARE(QSize(to.Length, to.Width), QSize(from.Length, from.Width));
            // A paste numbers its elements anew, and the selection passes from the originals to
            // the copies.
            QVERIFY(to.ID != from.ID);
            QVERIFY(to.Selected);
            QVERIFY(!from.Selected);
        }
        QCOMPARE(f.element(4).ID, QStringLiteral("3")); // the third object
        QCOMPARE(f.element(5).ID, QStringLiteral("2")); // the second process
        // The pasted ones keep their places to each other, the box's corner at the point.
        const QRect box = QRect(f.element(4).X, f.element(4).Y, 1, 1) | QRect(f.element(5).X, f.element(5).Y, 1, 1);
        // The box unites two 1 by 1 rectangles, so its corner is the smaller X and the smaller Y
        // of the pair, which need not come from the same element.
        QCOMPARE(box.topLeft(), QPoint(700, 650));
        QCOMPARE(f.element(5).X - f.element(4).X, f.element(3).X - f.element(1).X);
        // Only the arch between two copied elements came along.
        QCOMPARE(f.usedArches(), 4);
        // Three arches were loaded into slots 0 to 2, so the copied one is in slot 3.
        const Arch &a = f.level().ArchSlots[3];
        // An arch holds pointers to its two elements. The copy has to point at the pasted pair;
        // had it kept the pointers of the original, it would join slots 1 and 3 a second time.
        QVERIFY(a.First == &f.element(4) && a.Second == &f.element(5));
        QCOMPARE(a.FirstShiftY, f.level().ArchSlots[0].FirstShiftY);
        QVERIFY(f.canvasShowsModel());

        QCOMPARE(f.steps(), steps + 1);
        QCOMPARE(f.undoText(), QStringLiteral("Отменить: вставка 2 элементов"));
        // Taken before the undo, as the text that the redo has to restore exactly.
        const QString pasted = f.model();
        Form1->UndoChange->trigger();
        QCOMPARE(used(), (QList<int>{0, 1, 2, 3}));
        QCOMPARE(f.usedArches(), 3);
        QVERIFY(f.canvasShowsModel());
        Form1->RedoChange->trigger();
        QCOMPARE(f.model(), pasted);
    }

    void pasteWithoutThePointerLandsTwentyPixelsOn()
    {
        f.loadModel(QStringLiteral("O P"));
        pick({1});
        Form1->CopyItems->trigger();
        Form1->PasteKey->trigger(); // the window is hidden: no pointer over it
        // The picked process is in slot 1 of two, so its copy lands in slot 2. The shift is
        // counted from the original's own place, on both axes.
        QCOMPARE(QPoint(f.element(2).X, f.element(2).Y), QPoint(f.element(1).X + 20, f.element(1).Y + 20));
    }

    void cutTakesThemAwayAsOneStep()
    {
        // Loaded as: two objects, then the process.
        f.loadModel(QStringLiteral("O P(O) O | 0>1 2>1"));
        // Slots 0 and 1 hold the two objects and slot 2 the process with a child level. The cut is
        // asked for all three but removes only the objects.
        Form1->SelectAllKey->trigger();
        f.messages.clear();
        Form1->CutItems->trigger();
        // The decomposed process stays, and says so.
        QCOMPARE(used(), QList<int>{2});
        QCOMPARE(f.messages.size(), 1);
        // The step counts the elements really removed, 2, not the 3 that were picked.
        QCOMPARE(f.undoText(), QStringLiteral("Отменить: вырезание 2 элементов"));
        const std::optional<Clip> clip = clipboardClip();
        QVERIFY(clip);
        // The clip still holds all three elements, with both arches that ended at the process,
        // although the process itself stays on the level.
        QCOMPARE(clip->elements.size(), size_t(3));
        QCOMPARE(clip->arches.size(), size_t(2));
    }

    void pasteOntoAChildLevelFollowsItsNumbering()
    {
        f.loadModel(QStringLiteral("O P(O) P"));
        // Slot 0 is the object and slot 2 the plain process. Slot 1, the decomposed process with
        // ID 1, is left out because its child is the level pasted onto.
        pick({0, 2});
        Form1->CopyItems->trigger();
        f.chooseFor(1, QStringLiteral("Decompose"));
        // Choosing "Decompose" has moved the main window to the child of process 1, so the paste
        // goes there and not onto the level copied from.
        Form1->PasteKey->trigger();
        // Slot 0 holds the object the child already had, 1.1. The pasted object is therefore 1.2,
        // while the pasted process starts its own count at 1.1.
        QCOMPARE(used(), (QList<int>{0, 1, 2}));
        QCOMPARE(f.element(1).ID, QStringLiteral("1.2")); // the child's second object
        QCOMPARE(f.element(2).ID, QStringLiteral("1.1")); // its first process
    }

    void decomposedProcessBringsItsWholeTree()
    {
        // Loaded as: the object, then the process; its grandchild level as
        // the switch, then the object.
        f.loadModel(QStringLiteral("P(O P(O S2 | 0>1) | 0>1) O | 1>0"));
        // Only the process is picked, so the root's arch from the object has one end outside the
        // clip. The arches inside the process's tree have both ends within it.
        pick({1});
        Form1->CopyItems->trigger();
        pasteFromMenuAt(QPoint(600, 600));

        const body &copy = f.element(2);
        QCOMPARE(copy.ID, QStringLiteral("2"));
        QVERIFY(copy.Decomposed && copy.Child);
        QCOMPARE(copy.Child->LevelID, QStringLiteral("2"));
        // Parent links must lead into the tree pasted into: the copied child to the level shown,
        // and the grandchild to the copied child, not to the levels copied from.
        QCOMPARE(copy.Child->Parent, &f.level());
        const list &child = *copy.Child;
        // Both IDs are 2.1 because objects and processes are counted apart; the prefix is the new
        // number of the pasted process, 2, instead of 1.
        QCOMPARE(child.ElementSlots[0].Element->ID, QStringLiteral("2.1"));
        QCOMPARE(child.ElementSlots[1].Element->ID, QStringLiteral("2.1"));
        const list &grandchild = *child.ElementSlots[1].Element->Child;
        QCOMPARE(grandchild.Parent, &child);
        QCOMPARE(grandchild.ElementSlots[1].Element->ID, QStringLiteral("2.1.1"));
        QVERIFY(grandchild.ElementSlots[0].Element->ID.isEmpty()); // a pasted switch, as a new one
        // The end of the copied arch is compared by address, since an equal ID would not show
        // whether it points into the original child.
        QVERIFY(child.ArchSlots[0].Used && child.ArchSlots[0].Second == child.ElementSlots[1].Element.get());
        QVERIFY(grandchild.ArchSlots[0].Used);

        // The tree goes with an undo and comes back with a redo, and a save
        // and a load give the same rows.
        const QString pasted = f.model();
        Form1->UndoChange->trigger();
        QCOMPARE(used(), (QList<int>{0, 1}));
        Form1->RedoChange->trigger();
        QCOMPARE(f.model(), pasted);
        // The rows are taken before the save, so that the second reading can be compared with them
        // after the model has been read back from storage.
        const QStringList rows = f.savedRows();
        Form1->Button9->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        Form1->LoadButton->click();
        QCOMPARE(f.savedRows(), rows);
        QVERIFY(f.element(2).Decomposed);
    }

    void pasteThatWouldOverflowIsRefused_data()
    {
        QTest::addColumn<QString>("model");
        // One process and MaxElements - 1 objects fill the level exactly, which is why the loop
        // starts at 1. A single element more would have no slot.
        QString elements = QStringLiteral("P");
        for (int i = 1; i < MaxElements; ++i)
            elements += QStringLiteral(" O");
        // The MaxArches arches all join the same two elements, so a copy of both brings every arch
        // with it. The paste then finds no arch slot free, though it needs only two element slots.
        QString arches = QStringLiteral("O P |");
        for (int i = 0; i < MaxArches; ++i)
            arches += QStringLiteral(" 0>1");
        QTest::newRow("no element slot free") << elements;
        QTest::newRow("too few arch slots") << arches;
    }

    void pasteThatWouldOverflowIsRefused()
    {
        QFETCH(QString, model);
        f.loadModel(model);
        Form1->SelectAllKey->trigger();
        Form1->CopyItems->trigger();
        const QString before = f.model();
        const int steps = f.steps();
        f.messages.clear();
        Form1->PasteKey->trigger();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.front().contains(QStringLiteral("не помещается")), qPrintable(f.messages.front()));
        // A refusal is whole: neither the elements that would have fitted nor an empty undo step
        // may be left behind.
        QCOMPARE(f.model(), before);
        QCOMPARE(f.steps(), steps);
    }

    void tableDesignStaysWithItsObject()
    {
        f.loadModel(QStringLiteral("O[Staff:ID:Dept>Depts.ID] P"));
        QCOMPARE(Form1->TableCount, 1);
        pick({0});
        Form1->CopyItems->trigger();
        // The object is slot 0 and the process slot 1, so the copy is in slot 2. It takes the
        // names but none of the table's fields, and the form's count of tables stays at 1.
        Form1->PasteKey->trigger();
        const body &copy = f.element(2);
        QCOMPARE(copy.UpperName, f.element(0).UpperName);
        QCOMPARE(copy.TableMade, 0);
        QVERIFY(copy.TableName.isEmpty());
        QCOMPARE(copy.FieldCount, 0);
        QCOMPARE(Form1->TableCount, 1);
    }

    void clipboardCarriesOurFormatAndPlainText()
    {
        // Loaded as: the switch, the object, the process.
        f.loadModel(QStringLiteral("O P S2 | 0>1"));
        f.name(1, QStringLiteral("Счёт"));
        f.name(2, QStringLiteral("Бухгалтер"), QStringLiteral("Выставляет счёт"));
        pick({0, 1, 2});
        Form1->CopyItems->trigger();
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat(ClipMimeType()));
        // One line for each element in slot order: the number, then the names parted by tabs. A
        // switch has its number of alternatives and a letter, and an empty lower name leaves no
        // tab at the end of the line.
        QCOMPARE(data->text(), QStringLiteral("1s\n1\tСчёт\n1\tБухгалтер\tВыставляет счёт\n"));
    }

    void foreignBytesUnderOurFormatAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The two samples are well formed, so each row below breaks one thing and a refusal can be
        // put down to that.
        const QByteArray object = R"({"slot":0,"kind":0,"id":"1","upper":"","lower":"","x":1,"y":1,"width":9,"length":9,"switch":0})";
        const QByteArray process = R"({"slot":1,"kind":1,"id":"1","upper":"","lower":"","x":1,"y":1,"width":9,"length":9,"switch":0})";
        auto clip = [](const QByteArray &elements, const QByteArray &arches) {
            return R"({"format":1,"elements":[)" + elements + R"(],"arches":[)" + arches + "]}";
        };
        // The explicit length of 10 keeps the leading zero byte. Built from the literal alone, the
        // array would end before its first character.
        QTest::newRow("not JSON") << QByteArray("\x00\xff garbage", 10);
        QTest::newRow("another format") << QByteArray(R"({"format":2,"elements":[)" + object + "],\"arches\":[]}");
        QTest::newRow("no elements") << clip("", "");
        // The first two numbers of an arch are the positions of its ends in the elements array.
        // With two elements only 0 and 1 exist, so 7 leads nowhere.
        QTest::newRow("arch end out of range") << clip(object + "," + process, "[0,7,0,0,0,0]");
        QTest::newRow("arch joining two objects") << clip(object + "," + object, "[0,1,0,0,0,0]");
        QTest::newRow("arch joining two processes") << clip(process + "," + process, "[0,1,0,0,0,0]");
        // QByteArray::replace changes the array it is called on, so each variant starts from a
        // fresh copy and the sample stays as it was for the rows that follow.
        const QByteArray switch2 = QByteArray(object).replace("\"kind\":0", "\"kind\":2").replace("\"switch\":0", "\"switch\":2");
        QTest::newRow("a switch joined to itself") << clip(switch2, "[0,0,0,0,0,0]");
        QTest::newRow("arch of five numbers") << clip(object + "," + process, "[0,1,0,0,0]");
        // 1e12 is a proper JSON number but lies far above the largest int, 2147483647, so a reader
        // has to check the range before it converts.
        QTest::newRow("place beyond int") << clip(QByteArray(object).replace("\"x\":1", "\"x\":1e12"), "");
        QTest::newRow("fraction") << clip(QByteArray(object).replace("\"x\":1", "\"x\":1.5"), "");
        QTest::newRow("unknown kind") << clip(QByteArray(object).replace("\"kind\":0", "\"kind\":7"), "");
        QTest::newRow("an object with a child")
            << clip(QByteArray(object).replace("}", R"(,"child":{"elements":[],"arches":[]}})"), "");
        // A process 300 levels deep, each the only element of its parent's child.
        QByteArray deep = process;
        // The sample has a single closing brace, so the replacement happens once and puts the text
        // built so far inside a new outer process. The inserted text is not searched again.
        for (int i = 0; i < 300; ++i)
            deep = QByteArray(process).replace("}", R"(,"child":{"elements":[)" + deep + R"(],"arches":[]}})");
        QTest::newRow("tree 300 levels deep") << clip(deep, "");
    }

    void foreignBytesUnderOurFormatAreRefused()
    {
        QFETCH(QByteArray, bytes);
        f.loadModel(QStringLiteral("O P | 0>1"));
        // The clipboard takes ownership of the object in setMimeData, so the test must not delete
        // it.
        auto *data = new QMimeData;
        data->setData(ClipMimeType(), bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        const QString before = f.model();
        f.messages.clear();
        Form1->PasteKey->trigger();
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.model(), before);
    }

    // A clip this program could have written, but whose model a load would
    // refuse, is refused before anything changes; at the limit it is pasted
    // and comes back from a save and a load as pasted.
    void pasteWithinTheLimitsOfTheLoad_data()
    {
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<QString>("message"); // empty: pasted
        const QByteArray object = R"({"slot":0,"kind":0,"id":"1","upper":"","lower":"","x":1,"y":1,"width":9,"length":9,"switch":0})";
        // Makes a switch out of the object by changing its kind and its number of alternatives.
        // The number is passed as text, so that a row can go to the ends of int.
        const auto switchOf = [&](const char *n) {
            return QByteArray(object).replace("\"kind\":0", "\"kind\":2").replace("\"switch\":0", QByteArray("\"switch\":") + n);
        };
        QTest::newRow("100 alternatives") << switchOf("100") << "";
        QTest::newRow("-100 alternatives") << switchOf("-100") << "";
        QTest::newRow("101 alternatives") << switchOf("101") << "101 альтернатив";
        QTest::newRow("5000 alternatives") << switchOf("5000") << "5000 альтернатив";
        // The message gives the count without its sign, and 2147483648 does not fit int. The
        // number has to be widened before it is negated.
        QTest::newRow("-2^31 alternatives") << switchOf("-2147483648") << "2147483648 альтернатив";
        QTest::newRow("2^31-1 alternatives") << switchOf("2147483647") << "2147483647 альтернатив";
        QTest::newRow("a name of 255") << QByteArray(object).replace("\"upper\":\"\"", "\"upper\":\"" + QByteArray(255, 'x') + "\"") << "";
        QTest::newRow("a name of 256") << QByteArray(object).replace("\"upper\":\"\"", "\"upper\":\"" + QByteArray(256, 'x') + "\"")
                                       << "имя из 256 символов";
        // Pasted onto the root: the object n levels down is stored as
        // "1" and ".1" for each level below, the processes with a letter more.
        const auto tree = [&](int levels) {
            // Builds from the inside out: the object is innermost, and each turn wraps the result
            // in a process whose child holds it alone.
            QByteArray deep = object;
            for (int i = 0; i < levels; ++i)
                deep = QByteArray(object).replace("\"kind\":0", "\"kind\":1")
                           .replace("}", R"(,"child":{"elements":[)" + deep + R"(],"arches":[]}})");
            return deep;
        };
        // With one digit at the root and two characters for each level below, the object's ID has
        // 1 + 2 * 24 = 49 characters and fits 50. At 25 levels it has 51.
        QTest::newRow("a tree whose IDs fill the column") << tree(24) << "";
        QTest::newRow("a tree one level deeper") << tree(25) << "номер длиннее 50 символов";
    }

    void pasteWithinTheLimitsOfTheLoad()
    {
        QFETCH(QByteArray, elements);
        QFETCH(QString, message);
        f.loadModel(QStringLiteral("O P | 0>1"));
        auto *data = new QMimeData;
        data->setData(ClipMimeType(), R"({"format":1,"elements":[)" + elements + R"(],"arches":[]})");
        QGuiApplication::clipboard()->setMimeData(data);
        const QString before = f.model();
        const int steps = f.steps();
        f.messages.clear();
        Form1->PasteKey->trigger();
        // An empty message marks a row that must be pasted. It is checked through a save and a
        // load, and the refusal checks below are skipped.
        if (message.isEmpty()) {
            QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
            QCOMPARE(f.steps(), steps + 1);
            // A load puts each level's switches first, then its objects.
            const auto rowsSaved = [&] {
                // Sorted because the load may give the elements other slots than the paste did, so
                // only the set of rows can be compared, not their order.
                QStringList rows = f.savedRows();
                rows.sort();
                return rows;
            };
            const QStringList rows = rowsSaved();
            Form1->Button9->click();
            Form1->LoadButton->click();
            QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
            QCOMPARE(rowsSaved(), rows);
            return;
        }
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.front().startsWith(QStringLiteral("Вставка отклонена: "))
                && f.messages.front().contains(message),
            qPrintable(f.messages.front()));
        // The limits have to be checked before anything is inserted, so that a refusal leaves no
        // trace in the model or the history.
        QCOMPARE(f.model(), before);
        QCOMPARE(f.steps(), steps);
    }

    // The elements of the whole model count: a paste that would take it past
    // what a load reads is refused, however few it brings.
    void pasteBeyondTheElementsOfAModelIsRefused()
    {
        f.loadModel(QStringLiteral("O P"));
        pick({0, 1});
        // The clip is taken from the small model first and outlasts the exchange of the tree in
        // the next line.
        Form1->CopyItems->trigger();
        Form1->RootLevel = ModelOfSize(MaxStoredRows - 1);
        // The last level filled has room: the paste's two would be the
        // 1,000,000th and the 1,000,001st.
        const std::function<list *(list &)> withRoom = [&](list &level) -> list * {
            if (FirstFreeSlot(level))
                return &level;
            // Reached only when the level has no free slot, so each slot holds an element and
            // Element can be followed without a check. The search goes down the first branch with
            // room.
            for (ElementSlot &slot : level.ElementSlots)
                if (slot.Element->Child)
                    if (list *found = withRoom(*slot.Element->Child))
                        return found;
            return nullptr;
        };
        // The assignment to RootLevel replaced the tree that CurrentLevel pointed into, so it must
        // be set to a level of the new tree before a command uses it.
        Form1->CurrentLevel = withRoom(*Form1->RootLevel);
        QVERIFY(Form1->CurrentLevel);
        // The history still described the small model, so it starts afresh from the new tree
        // before the steps are counted.
        Form1->history().reset();
        const int steps = f.steps();
        f.messages.clear();
        Form1->PasteKey->trigger();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.front().contains(QStringLiteral("было бы 1000001 элементов")), qPrintable(f.messages.front()));
        TreeCount count;
        // The tree is counted again instead of comparing its text: it must still have 999,999
        // elements.
        count.add(*Form1->RootLevel);
        QCOMPARE(count.elements, MaxStoredRows - 1);
        QCOMPARE(f.steps(), steps);
    }

    void textFromAnotherProgramIsNotPasted()
    {
        f.loadModel(QStringLiteral("O P"));
        // The text looks like a line that a copy writes, but the clipboard lacks the program's own
        // format, and a paste goes by that.
        QGuiApplication::clipboard()->setText(QStringLiteral("1\tСчёт"));
        const QString before = f.model();
        Form1->PasteKey->trigger();
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.model(), before);
    }

    void keysReachTheCommands()
    {
        f.loadModel(QStringLiteral("O P | 0>1"));
        Form1->show();
        // Shortcuts are delivered to the active window, so the keys are sent only once the form
        // has become active.
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QTest::keySequence(Form1, QKeySequence::SelectAll);
        QCOMPARE(picked(), (QList<int>{0, 1}));
        QTest::keySequence(Form1, QKeySequence::Copy);
        QVERIFY(clipboardClip());
        QTest::keySequence(Form1, QKeySequence::Paste);
        QCOMPARE(used(), (QList<int>{0, 1, 2, 3}));
        QCOMPARE(picked(), (QList<int>{2, 3}));
        QTest::keySequence(Form1, QKeySequence(Qt::Key_Escape));
        // Escape leaves one element picked, not none. The single undo after it takes the paste
        // back, so Escape has added no step of its own.
        QCOMPARE(picked().size(), 1);
        QTest::keySequence(Form1, QKeySequence::Undo);
        QCOMPARE(used(), (QList<int>{0, 1}));
    }

private:
    // A plain press on the first, Ctrl+presses on the rest.
    void pick(const QList<int> &slots_)
    {
        // The slots must be given in ascending order, because picked() lists them so and is
        // compared with the list as given. A failed comparison returns from this helper only, and
        // the calling test goes on.
        for (int i = 0; i < slots_.size(); ++i) {
            const QPoint at = centreOf(f.element(slots_[i]));
            const Qt::KeyboardModifiers with = i == 0 ? Qt::NoModifier : Qt::ControlModifier;
            f.mousePress(Qt::LeftButton, at, with);
            f.mouseRelease(Qt::LeftButton, at, with);
        }
        QCOMPARE(picked(), slots_);
    }

    void pasteFromMenuAt(QPoint at)
    {
        // The choice is set before the click, since the menu is answered while the click is
        // handled. The point must lie on bare canvas, or another menu than PopupCanvas would open.
        f.menuChoices = {QStringLiteral("PasteItems")};
        f.rightClick(at.x(), at.y());
        QCOMPARE(f.menus.back().menu, QStringLiteral("PopupCanvas"));
    }

    QList<int> used() const
    {
        QList<int> found;
        // Goes through the slots in ascending order, so gaps left by deleted elements show up as
        // missing numbers in the result.
        for (int i = 0; i < MaxElements; ++i)
            if (f.level().ElementSlots[i].Used)
                found << i;
        return found;
    }

    QList<int> picked() const
    {
        QList<int> found;
        for (int i : used())
            if (f.element(i).Selected)
                found << i;
        return found;
    }

    static std::optional<Clip> clipboardClip()
    {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        // Without mime data the result is empty. If the data lacks the program's format, data()
        // gives an empty array and DecodeClip decides.
        return data ? DecodeClip(data->data(ClipMimeType())) : std::nullopt;
    }

    UndoFixture f;
};

// The class with Q_OBJECT is declared in a source file, so its generated meta-object code has to
// be included after it.
QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
