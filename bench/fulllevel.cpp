/*
 * Builds one level with every element and arch slot taken, the same on each call. The elements go
 * in first, because the arches hold plain pointers to bodies that the slots own.
 */
#include "fulllevel.h"

#include <QStringList>

std::unique_ptr<list> MakeFullLevel()
{
    static const QStringList persons{"Ivanov Petr Sergeevich, chief", "Smirnova Anna, head accountant",
                                     "Kuznetsov Oleg, storekeeper 2", "Popova Maria, sales manager"};
    static const QStringList actions{"Checks the incoming order form", "Books the payment in the ledger",
                                     "Ships the goods to the customer", "Signs the contract with a client"};
    auto level = NewLevel(nullptr, QString());
    for (int i = 0; i < MaxElements; ++i) {
        auto e = std::make_unique<body>();
        // A 16 x 16 grid of overlapping boxes that covers the canvas.
        SetupElement(*e, 10 + 50 * (i % 16), 10 + 55 * (i / 16), 200, 80, Process);
        e->ID = QString::number(i + 1);
        e->UpperName = persons[i % persons.size()];
        e->LowerName = actions[i % actions.size()];
        level->ElementSlots[i] = {std::move(e), 1};
    }
    level->ElementSlots[7].Element->Selected = 1;
    for (int i = 0; i < MaxArches; ++i) {
        body *from = level->ElementSlots[i].Element.get();
        // 37 and 256 share no factor, so every element is the second end of exactly one arch: slot
        // 0 leads to 11, slot 7 to 270 % 256 = 14. None leads to itself.
        body *to = level->ElementSlots[(i * 37 + 11) % MaxElements].Element.get();
        level->ArchSlots[i] = {from, to, 1, 0, 0, 0, 0};
    }
    return level;
}
