/*
 * Checks how a level hands out its slots and arches, how elements are set up, deselected and
 * numbered, and how an element's table design reads before it is written. The helpers place and
 * remove fill and free slots as the tests need them, and they rely on FirstFreeSlot themselves, so
 * the lowest free slot is where the next element goes. Each test builds its own levels and shares
 * nothing with the others.
 */
#include "model/model.h"

#include <QtTest>

#include <algorithm>

namespace {

// Returns null when the level is full. The slot owns the element, so the pointer is good only
// until remove frees that slot.
body *place(list &level, ElementKind kind)
{
    const auto i = FirstFreeSlot(level);
    if (!i)
        return nullptr;
    ElementSlot &slot = level.ElementSlots[*i];
    slot.Element = std::make_unique<body>();
    slot.Used = 1;
    SetupElement(*slot.Element, 10, 20, 30, 40, kind);
    // SetupElement clears the selection, so this must follow it. Elements start selected to give
    // DeselectAll something to clear.
    slot.Element->Selected = 1;
    return slot.Element.get();
}

// Used and Element change together: code that finds Used set may follow the pointer, and a free
// slot holds none.
void remove(list &level, int i)
{
    level.ElementSlots[i].Used = 0;
    level.ElementSlots[i].Element.reset();
}

} // namespace

class TestModel : public QObject
{
    Q_OBJECT
private slots:
    void newLevelIsEmpty()
    {
        // The child keeps a plain pointer to its parent, so root is declared first and outlives
        // it.
        list root;
        auto child = NewLevel(&root, QStringLiteral("3.2"));
        QCOMPARE(child->Parent, &root);
        QCOMPARE(child->LevelID, QStringLiteral("3.2"));
        for (const ElementSlot &s : child->ElementSlots)
            QCOMPARE(s.Used, 0);
        for (const Arch &a : child->ArchSlots)
            QCOMPARE(a.Used, 0);
        QCOMPARE(FirstFreeSlot(*child), std::optional<int>(0));
        QCOMPARE(FirstFreeArch(*child), std::optional<int>(0));
    }

    void lowestFreeSlotIsReused()
    {
        auto level = NewLevel(nullptr, QString());
        for (int i = 0; i < 5; ++i)
            QVERIFY(place(*level, Process));
        ElementSlot *const slot3 = &level->ElementSlots[3];
        remove(*level, 3);
        QCOMPARE(FirstFreeSlot(*level), std::optional<int>(3));
        QVERIFY(place(*level, Object));
        // The slot record itself is the same one: references to it stay valid.
        QCOMPARE(&level->ElementSlots[3], slot3);
        QCOMPARE(slot3->Element->Kind, Object);
        // Slot 3 is filled again and 4 was never freed, so the next free one is 5.
        QCOMPARE(FirstFreeSlot(*level), std::optional<int>(5));
    }

    void fullLevelAnswersNone()
    {
        auto level = NewLevel(nullptr, QString());
        for (int i = 0; i < MaxElements; ++i)
            QVERIFY(place(*level, Object));
        QVERIFY(!FirstFreeSlot(*level).has_value());
        QVERIFY(!place(*level, Object));

        for (Arch &a : level->ArchSlots)
            a.Used = 1;
        QVERIFY(!FirstFreeArch(*level).has_value());
        // Freed in falling order, so the answer 17 shows that the lowest index wins, not the one
        // freed first.
        level->ArchSlots[200].Used = 0;
        level->ArchSlots[17].Used = 0;
        QCOMPARE(FirstFreeArch(*level), std::optional<int>(17));
    }

    void deselectAllTouchesOnlyItsLevel()
    {
        auto root = NewLevel(nullptr, QString());
        auto child = NewLevel(root.get(), QStringLiteral("1"));
        QVERIFY(place(*root, Process));
        body *b = place(*root, Object);
        body *c = place(*child, Switch);
        // Slot 0 now holds a null Element, which DeselectAll would crash on if it did not look at
        // Used.
        remove(*root, 0); // a free slot is passed over
        DeselectAll(*root);
        QCOMPARE(b->Selected, 0);
        QCOMPARE(c->Selected, 1);
        for (const ElementSlot &s : root->ElementSlots)
            if (s.Used)
                QCOMPARE(s.Element->Selected, 0);
    }

    void setupElementSetsPlaceKindAndClearsSelection()
    {
        body e;
        e.Selected = 1;
        e.ID = QStringLiteral("7");
        SetupElement(e, 1, 2, 3, 4, Switch);
        QCOMPARE(e.X, 1);
        QCOMPARE(e.Y, 2);
        QCOMPARE(e.Length, 3); // horizontal extent
        QCOMPARE(e.Width, 4);  // vertical extent
        QCOMPARE(e.Kind, Switch);
        QCOMPARE(e.Selected, 0);
        QCOMPARE(e.ID, QStringLiteral("7")); // the caller's business
    }

    // A new element's design reads as empty everywhere; a write keeps the
    // rest empty.
    void ordinalsCountEachKindInSlotOrder_data()
    {
        QTest::addColumn<QString>("layout"); // P process, O object, S switch, _ free
        QTest::addColumn<QList<int>>("ordinals");
        QTest::newRow("one kind") << "PPP" << QList<int>({1, 2, 3});
        QTest::newRow("kinds apart") << "POSPOS" << QList<int>({1, 1, 1, 2, 2, 2});
        // Free slots answer 0 and do not count: the P in slots 1, 5 and 7 get 1, 2 and 3, and the
        // O in slot 4 starts its own count at 1.
        QTest::newRow("free slots skipped") << "_P__OP_P" << QList<int>({0, 1, 0, 0, 1, 2, 0, 3});
        QTest::newRow("empty") << "" << QList<int>();
    }

    void ordinalsCountEachKindInSlotOrder()
    {
        QFETCH(QString, layout);
        QFETCH(QList<int>, ordinals);

        auto level = NewLevel(nullptr, QString());
        // A free place gets a Process for now, so that each character lands in the slot of its
        // index.
        for (QChar c : layout)
            place(*level, c == u'O' ? Object : c == u'S' ? Switch : Process);
        // Removing waits until the whole layout is placed; a gap made earlier would be filled by
        // the next element.
        for (int i = 0; i < layout.size(); ++i)
            if (layout[i] == u'_')
                remove(*level, i);

        const std::array<int, MaxElements> all = KindOrdinals(*level);
        QCOMPARE(QList<int>(all.begin(), all.begin() + layout.size()), ordinals);
        // Slots beyond the layout must read 0 as well.
        QVERIFY(std::all_of(all.begin() + layout.size(), all.end(), [](int n) { return n == 0; }));
        for (int i = 0; i < layout.size(); ++i)
            if (level->ElementSlots[i].Used)
                QCOMPARE(Ordinal(*level, i), ordinals[i]);
    }

    void tableDesignIsEmptyUntilWritten()
    {
        body e;
        // Reads through a const reference use the const access, so they cannot write to the design
        // by themselves.
        const body &read = e;
        for (const QString &name : read.FieldNames)
            QVERIFY(name.isEmpty());
        QVERIFY(read.ForeignKeys[31][3].isEmpty());
        e.ForeignKeys[2][1] = QStringLiteral("Depts.ID");
        e.FieldNames[0] = QStringLiteral("Dept");
        QCOMPARE(read.ForeignKeys[2][1], QStringLiteral("Depts.ID"));
        QVERIFY(read.ForeignKeys[2][0].isEmpty());
        QVERIFY(read.FieldNames[1].isEmpty());
        QVERIFY(read.FieldTypes[0].isEmpty());
        // One written name does not shorten the range: iteration still covers all MaxFields
        // entries.
        QCOMPARE(std::distance(read.FieldNames.begin(), read.FieldNames.end()), qptrdiff(MaxFields));
    }
};

QTEST_APPLESS_MAIN(TestModel)
#include "tst_model.moc"
