/*
 * Opens the naming dialogs from element menus, types into them and checks the names stored, the
 * text shown next time and the canvas; further tests delete elements and check what goes with
 * them. Form3 names a process with two texts, Form4 an object with one, and Form7 is opened by
 * Button8 and creates an element. A dialog stays tied to the element whose menu opened it,
 * whatever is picked, deleted or loaded in the meantime. New elements take the first free slot, so
 * the order of creation gives the indexes used in the checks.
 */
#include "editfixture.h"

#include "app/forms.h"
#include "edit/Unit3.h"
#include "edit/Unit4.h"
#include "edit/Unit7.h"
#include "widgets/seams.h"
#include "../storage/storagefixture.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QtTest>

// Naming elements through their dialogs, and deleting them.
class TestNaming : public QObject
{
    Q_OBJECT
private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // Checks the texts before any dialog has been opened or typed into, so it relies on setUp
    // giving fresh forms.
    void dialogsStartWithTheirTexts()
    {
        QCOMPARE(Form3->Edit1->text(), QStringLiteral("Person"));
        QCOMPARE(Form3->Edit2->text(), QStringLiteral("Action"));
        QCOMPARE(Form4->Edit1->text(), QStringLiteral("Object"));
        QCOMPARE(Form3->Button1->text(), QStringLiteral("Сохранить"));
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Задать"));
    }

    // Names the process twice, long texts first and short ones second, because leftovers can only
    // show around a text that has shrunk.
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

        // The two checks work together: the picture has changed since the long names, and it
        // matches what the model now holds.
        QVERIFY(Form1->canvas().image() != named);
        QVERIFY(f.canvasShowsModel());
    }

    // An object has just the one text, stored in UpperName.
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

    // Opened for an element that has names, a dialog shows them, so that
    // changing one field keeps the other; an unnamed element gets the texts
    // typed last.
    void dialogShowsTheElementsOwnNames_data()
    {
        QTest::addColumn<bool>("process");
        QTest::addColumn<bool>("named");
        QTest::addColumn<QString>("shownUpper");
        QTest::addColumn<QString>("shownLower");
        QTest::newRow("named process") << true << true << "Бухгалтер" << "Выставляет счёт";
        QTest::newRow("unnamed process after another was named") << true << false << "Прочее" << "Другое";
        QTest::newRow("named object") << false << true << "Счёт" << "";
        QTest::newRow("unnamed object after another was named") << false << false << "Прочее" << "";
    }

    // Names one element, in the unnamed rows makes a second, then leaves other texts in the closed
    // dialog and reopens it. A named element must bring back its own texts; an unnamed one shows
    // the leftovers.
    void dialogShowsTheElementsOwnNames()
    {
        QFETCH(bool, process);
        QFETCH(bool, named);
        QFETCH(QString, shownUpper);
        QFETCH(QString, shownLower);
        QPushButton *create = process ? Form1->Button1 : Form1->Button2;
        const char *item = process ? "N1" : "N2";
        // Elements from Button1 and Button2 overlap in part; these points hit the wanted kind
        // where both are present.
        const QPoint at = process ? QPoint(175, 140) : QPoint(260, 140);
        QLineEdit *upper = process ? Form3->Edit1 : Form4->Edit1;

        create->click();
        f.menuChoices = {item};
        f.rightClick(at.x(), at.y());
        upper->setText(process ? QStringLiteral("Бухгалтер") : QStringLiteral("Счёт"));
        if (process)
            Form3->Edit2->setText(QStringLiteral("Выставляет счёт"));
        // Return in the field works like the button: it stores the names and closes the dialog.
        QTest::keyClick(upper, Qt::Key_Return);
        if (!named) {
            // The named one moves aside; an unnamed one takes its place.
            f.drag(at, at + QPoint(300, 200));
            create->click();
        }
        // Typed since, and never stored.
        upper->setText(QStringLiteral("Прочее"));
        if (process)
            Form3->Edit2->setText(QStringLiteral("Другое"));

        f.menuChoices = {item};
        f.rightClick(at.x(), at.y());
        QCOMPARE(upper->text(), shownUpper);
        if (process)
            QCOMPARE(Form3->Edit2->text(), shownLower);
        // The whole text is selected on opening, which is why the typed word below replaces it
        // instead of being added to it.
        QCOMPARE(upper->selectedText(), shownUpper);
        QTest::keyClicks(upper, QStringLiteral("Cashier"));
        QTest::keyClick(upper, Qt::Key_Return);
        // Slot 0 is the first element made, slot 1 the one created after the move.
        const int index = named ? 0 : 1;
        QCOMPARE(f.element(index).UpperName, QStringLiteral("Cashier"));
        // Only the upper field was typed over, so the lower text is stored just as it was shown:
        // "Другое" for the unnamed process, nothing for an object.
        QCOMPARE(f.element(index).LowerName, shownLower);
        if (!named)
            QCOMPARE(f.element(0).UpperName, process ? QStringLiteral("Бухгалтер") : QStringLiteral("Счёт"));
    }

    void emptyTextsAreStoredEmpty_data()
    {
        QTest::addColumn<ElementKind>("kind");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        QTest::newRow("process, both empty") << Process << "" << "";
        QTest::newRow("process, person empty") << Process << "" << "Pay";
        QTest::newRow("process, action empty") << Process << "Ann" << "";
        QTest::newRow("object, empty") << Object << "" << "";
    }

    // Over texts stored before: an empty field clears its text.
    void emptyTextsAreStoredEmpty()
    {
        QFETCH(ElementKind, kind);
        QFETCH(QString, upper);
        QFETCH(QString, lower);

        // A reference into the level, so the checks below see the names stored after it was taken.
        const body &e = f.make(kind, 100, 300);
        QLineEdit *edit1 = kind == Process ? Form3->Edit1 : Form4->Edit1;
        QPushButton *button = kind == Process ? Form3->Button1 : Form4->Button1;
        // One round of naming: open the dialog from the menu, fill it and press its button.
        // Form3's second field is filled for objects too, which must not reach an object's
        // LowerName.
        auto name = [&](const QString &first, const QString &second) {
            f.menuChoices = {kind == Process ? "N1" : "N2"};
            f.rightClick(centreOf(e).x(), centreOf(e).y());
            edit1->setText(first);
            Form3->Edit2->setText(second);
            button->click();
        };
        // Stores real texts first; otherwise an empty result could simply mean that nothing was
        // ever written.
        name(QStringLiteral("Manager"), QStringLiteral("Check order"));
        name(upper, lower);

        QCOMPARE(e.UpperName, upper);
        QCOMPARE(e.LowerName, kind == Process ? lower : QString());
        QVERIFY(f.canvasShowsModel());
    }

    // A naming dialog is modeless: between its opening and its button the
    // user may pick, delete, go down a level or load another model.
    void dialogNamesTheElementItWasOpenedFor_data()
    {
        QTest::addColumn<ElementKind>("kind");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("names"); // of the root level's first slots after the button; "-" free
        // Two kinds with five changes each make ten rows. The third name belongs to the parent
        // process, which is never named.
        for (const ElementKind kind : {Process, Object}) {
            const char *k = kind == Process ? "process" : "object";
            QTest::addRow("%s, another picked", k) << kind << "pick other" << QStringList{"Ann", "", ""};
            // The deleted element's slot stays free, hence "-", while the named one in slot 0
            // still gets its text.
            QTest::addRow("%s, another deleted", k) << kind << "delete other" << QStringList{"Ann", "-", ""};
            QTest::addRow("%s, child level shown", k) << kind << "decompose" << QStringList{"Ann", "", ""};
            // The freed slot 0 is taken again by a new element, so it reads "" and not "-". The
            // new element must not inherit the name meant for the old one.
            QTest::addRow("%s, itself deleted", k) << kind << "delete it" << QStringList{"", "", ""};
            // The file is saved before the naming, so the loaded elements are all unnamed and have
            // to stay so.
            QTest::addRow("%s, model loaded", k) << kind << "load" << QStringList{"", "", ""};
        }
    }

    // Opens the dialog for slot 0, types "Ann", makes the change the row names and only then
    // presses the button. While the element exists the name goes to it; once it is gone, the
    // dialog must have closed and the press must do nothing.
    void dialogNamesTheElementItWasOpenedFor()
    {
        QFETCH(ElementKind, kind);
        QFETCH(QString, change);
        QFETCH(QStringList, names);

        const body &named = f.make(kind, 100, 300);
        const body &other = f.make(kind, 400, 300);
        const body &parent = f.make(Process, 700, 300);
        // The directory is shared by all the rows, so the counter gives each its own file.
        const QString file = m_dir.filePath(QStringLiteral("model-%1.db").arg(++m_files));
        NewModelFile(file);
        // Saved in every row, though just the "load" rows read it, and before any name is typed.
        SaveModel(file, f.level());

        QWidget *dialog = kind == Process ? static_cast<QWidget *>(Form3) : Form4;
        QLineEdit *edit = kind == Process ? Form3->Edit1 : Form4->Edit1;
        QPushButton *button = kind == Process ? Form3->Button1 : Form4->Button1;
        const QString deleteItem = kind == Process ? "DeleteProcess" : "DeleteObject";
        f.menuChoices = {kind == Process ? "N1" : "N2"};
        f.rightClick(centreOf(named).x(), centreOf(named).y());
        QVERIFY(dialog->isVisible());
        edit->setText(QStringLiteral("Ann"));

        if (change == "pick other") {
            // Selects the other element without a menu, leaving the dialog open over a selection
            // that is no longer its own.
            f.press(platform::MouseButton::Middle, centreOf(other).x(), centreOf(other).y());
        } else if (change == "delete other") {
            f.menuChoices = {deleteItem};
            f.rightClick(centreOf(other).x(), centreOf(other).y());
        } else if (change == "decompose") {
            f.menuChoices = {"Decompose"};
            f.rightClick(centreOf(parent).x(), centreOf(parent).y());
            // Makes sure that the root is really out of sight, so the name has to reach an element
            // of a level not shown.
            QVERIFY(Form1->CurrentLevel != Form1->RootLevel.get());
        } else if (change == "delete it") {
            f.menuChoices = {deleteItem};
            f.rightClick(centreOf(named).x(), centreOf(named).y());
            // Same kind and same place, so confusing the new element with the deleted one would
            // show up as "Ann" in slot 0.
            f.make(kind, 100, 300); // takes the freed slot
        } else if (change == "load") {
            // Stands in for the file dialog and answers with the saved model's path.
            platform::seams().openFile = [file](QWidget *, const QString &) { return file; };
            Form1->LoadButton->click();
            QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
            f.press(platform::MouseButton::Middle, 160, 340); // the loaded element at the same place
            // A selection has to exist here, or the button would have nothing it could wrongly
            // name.
            QVERIFY(Form1->SelectedSlot);
        }
        // The expected names tell the two cases apart: "Ann" in slot 0 means that the element
        // survived and its dialog is still open.
        const bool stillOpen = names.first() == "Ann";
        QCOMPARE(dialog->isVisible(), stillOpen);

        // Pressed once more when closed, the button names nothing either.
        button->click();
        QVERIFY(!dialog->isVisible());
        QStringList shown;
        for (int i = 0; i < names.size(); ++i) {
            // Read from the root and not from the current level, because in the "decompose" rows
            // the child is the one shown.
            const ElementSlot &slot = Form1->RootLevel->ElementSlots[i];
            shown << (slot.Used ? slot.Element->UpperName : QStringLiteral("-"));
        }
        QCOMPARE(shown, names);
    }

    // Key and modifiers are stored as plain ints and turned back into Qt's types when the key is
    // sent. acts says whether the key confirms; Escape has to close without doing anything.
    void keysOfTheDialogs_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("acts");
        QTest::newRow("Form3, Return") << "Form3" << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("Form3, keypad Enter") << "Form3" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Form3, Escape") << "Form3" << int(Qt::Key_Escape) << 0 << false;
        QTest::newRow("Form4, Return") << "Form4" << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("Form4, Escape") << "Form4" << int(Qt::Key_Escape) << 0 << false;
        QTest::newRow("Form7, Return") << "Form7" << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("Form7, Escape") << "Form7" << int(Qt::Key_Escape) << 0 << false;
    }

    // Keys go to the control that has the focus, as the user's would.
    void keysOfTheDialogs()
    {
        QFETCH(QString, dialog);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, acts);

        QWidget *window = nullptr;
        QWidget *focused = nullptr;
        if (dialog == "Form7") {
            Form1->Button8->click();
            window = Form7;
            // The radio button has the focus here, so Return must confirm from it and not just
            // from a text field.
            focused = Form7->RadioButton1;
        } else {
            const bool process = dialog == "Form3";
            Form1->Button1->click();
            Form1->Button2->click();
            f.menuChoices = {process ? "N1" : "N2"};
            // The points hit one element alone: x = 175 the process in slot 0, x = 260 the object
            // in slot 1.
            f.rightClick(process ? 175 : 260, 140);
            window = process ? static_cast<QWidget *>(Form3) : Form4;
            focused = process ? Form3->Edit1 : Form4->Edit1;
            // focused is a plain QWidget pointer without setText, so the text is set by property
            // name.
            focused->setProperty("text", QStringLiteral("Ann"));
        }
        QVERIFY(window->isVisible());

        QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QVERIFY(!window->isVisible());
        int used = 0;
        QStringList names;
        for (const ElementSlot &slot : f.level().ElementSlots)
            if (slot.Used) {
                ++used;
                names << slot.Element->UpperName;
            }
        if (dialog == "Form7") {
            // The level starts empty, so the count shows directly whether Form7 has created its
            // element.
            QCOMPARE(used, acts ? 1 : 0);
        } else {
            QCOMPARE(used, 2);
            const int index = dialog == "Form3" ? 0 : 1;
            QCOMPARE(names[index], acts ? QStringLiteral("Ann") : QString());
            // The element whose dialog was not opened must stay unnamed in either case.
            QCOMPARE(names[1 - index], QString());
        }
        if (acts)
            QVERIFY(f.canvasShowsModel());
    }

    // The texts stay from one opening to the next, but selected, so that
    // what the user types replaces them.
    void typingReplacesTheText_data()
    {
        QTest::addColumn<bool>("process");
        QTest::newRow("Form3") << true;
        QTest::newRow("Form4") << false;
    }

    // Types through key events instead of setText, because only real typing shows whether the old
    // text was selected.
    void typingReplacesTheText()
    {
        QFETCH(bool, process);
        Form1->Button1->click();
        Form1->Button2->click();
        QWidget *window = process ? static_cast<QWidget *>(Form3) : Form4;
        QLineEdit *edit = process ? Form3->Edit1 : Form4->Edit1;
        const QString initial = edit->text();
        const QPoint at = process ? QPoint(175, 140) : QPoint(260, 140);

        f.menuChoices = {process ? "N1" : "N2"};
        f.rightClick(at.x(), at.y());
        // focusWidget tells which child would get the focus within this window, so the check does
        // not depend on the window being active.
        QCOMPARE(window->focusWidget(), edit);
        QCOMPARE(edit->selectedText(), initial);
        // The apostrophe and the space have to come through as typed.
        QTest::keyClicks(edit, QStringLiteral("Pat O'Neil"));
        QCOMPARE(edit->text(), QStringLiteral("Pat O'Neil"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(f.element(process ? 0 : 1).UpperName, QStringLiteral("Pat O'Neil"));

        // Reopened with the focus left in another field.
        if (process)
            Form3->Edit2->setFocus();
        f.menuChoices = {process ? "N1" : "N2"};
        f.rightClick(at.x(), at.y());
        QCOMPARE(edit->text(), QStringLiteral("Pat O'Neil"));
        QCOMPARE(window->focusWidget(), edit);
        QTest::keyClicks(edit, QStringLiteral("Ann"));
        QCOMPARE(edit->text(), QStringLiteral("Ann"));
    }

    // The dialog is shown directly and not from a menu, so it has no element to name. The process
    // in slot 0 exists and must not be taken instead.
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
        // Taken back on the root, so it shows the same level as the picture compared after the
        // refused delete.
        const QImage before = f.snapshot();

        f.menuChoices = {"DeleteProcess"};
        f.rightClick(175, 140);
        QCOMPARE(f.level().ElementSlots[0].Used, 1);
        QVERIFY(Form1->canvas().image() == before);
    }

    // The object in slot 0 is the end of two arches and the start of a third. All three must go
    // with it, while the arch between two other elements stays.
    void deletingAnElementEndsEveryArchAtIt()
    {
        f.make(Object, 350, 300);
        body &p1 = f.make(Process, 100, 150);
        f.make(Process, 600, 150);
        body &s = f.make(Switch, 150, 450, 2);
        body &other = f.make(Object, 350, 600);
        f.setArchMode(true);
        // Read in pairs: every two points are the start and end of one arch, so the arches fill
        // slots 0 to 3 in this order.
        const QList<QPoint> ends{
            {120, 190}, {360, 340},            // p1 -> object
            {s.X + 30, s.Y + 40}, {360, 340},  // switch alternative 0 -> object
            {360, 340}, {620, 190},            // object -> p2
            {360, 640}, {120, 190},            // other object -> p1
        };
        for (const QPoint &at : ends)
            f.rightClick(at.x(), at.y());
        f.setArchMode(false);
        // Proves that the clicks really made four arches before the delete is judged.
        QCOMPARE(f.usedArches(), 4);

        f.menuChoices = {"DeleteObject"};
        f.rightClick(360, 340);

        QCOMPARE(f.level().ElementSlots[0].Used, 0);
        QCOMPARE(f.usedArches(), 1);
        // The survivor keeps its old slot 3 and its ends; arches are not moved up to fill the gap.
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

    // Deletes the element in slot 0 with an object left in slot 1, then creates an object. It has
    // to land in slot 0 and not after the last one used.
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

    // Deletes the middle one of three objects with tables. The list of tables closes the gap, so
    // entry 2 moves to 1, the last place becomes null and the count drops to 2.
    void deletingAnObjectDropsItsTableEntry()
    {
        f.make(Object, 100, 300);
        f.make(Object, 300, 300);
        f.make(Object, 500, 300);
        list &level = f.level();
        for (int i = 0; i < 3; ++i) {
            level.ElementSlots[i].Element->TableMade = 1;
            // Filled by hand, since the test needs just the entries and not real tables. They
            // point at slots, not at elements.
            Form1->TableSlots[i] = &level.ElementSlots[i];
        }
        Form1->TableCount = 3;

        f.menuChoices = {"DeleteObject"};
        f.rightClick(310, 310);

        QCOMPARE(Form1->TableCount, 2);
        QCOMPARE(Form1->TableSlots[0], &level.ElementSlots[0]);
        // The entry has moved, yet it still points at level slot 2: the elements themselves stay
        // where they are.
        QCOMPARE(Form1->TableSlots[1], &level.ElementSlots[2]);
        QCOMPARE(Form1->TableSlots[2], nullptr);
    }

private:
    EditFixture f;
    // Created once for the whole run and removed with its files when the test object is destroyed.
    QTemporaryDir m_dir;
    // Counts up across the data rows, because a test object is not made anew for each of them.
    int m_files = 0;
};

QTEST_MAIN(TestNaming)
#include "tst_naming.moc"
