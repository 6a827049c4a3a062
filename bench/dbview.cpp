#include "app/Unit1.h"
#include "app/forms.h"
#include "canvas/canvas.h"
#include "dbdesign/Unit6.h"
#include "dbdesign/conceptuallayout.h"
#include "dbdesign/outline.h"

#include "timing.h"
#include "windowapp.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Names of 10 to 20 characters, different for every table and field.
QString tableName(int t)
{
    static const char *const stems[]
        = {"Customer", "Warehouse", "Shipment", "Invoice", "Supplier", "Department", "Employee", "Contract"};
    return QStringLiteral("%1Record%2").arg(QLatin1String(stems[t % 8])).arg(t, 3, 10, QLatin1Char('0'));
}

QString fieldName(int f)
{
    static const char *const stems[]
        = {"Identifier", "Description", "CreatedOn", "ModifiedBy", "Quantity", "UnitPrice", "PostalCode", "Reference"};
    return QStringLiteral("%1_%2").arg(QLatin1String(stems[f % 8])).arg(f, 2, 10, QLatin1Char('0'));
}

// Every object of the root level carries a table of MaxFields fields, each
// field with MaxForeignKeys keys into fields of other tables.
void designAll(TForm1 &window)
{
    list &root = *window.RootLevel;
    for (int t = 0; t < MaxTableSlots; ++t) {
        body &e = PlaceElement(root, t, 10 + 70 * (t % 12), 10 + 50 * (t / 12), 60, 40, Object);
        e.TableMade = 1;
        e.TableName = tableName(t);
        e.FieldCount = MaxFields;
        for (int f = 0; f < MaxFields; ++f) {
            e.FieldNames[f] = fieldName(f);
            e.FieldTypes[f] = QStringLiteral("INTEGER");
            for (int k = 0; k < MaxForeignKeys; ++k) {
                const int other = (t + 1 + 37 * k + 11 * f) % MaxTableSlots;
                e.ForeignKeys[f][k] = tableName(other) + QLatin1Char('.') + fieldName((f + 7 * k + 1) % MaxFields);
            }
            e.ForeignKeyCounts[f] = MaxForeignKeys;
        }
        window.TableSlots[window.TableCount++] = &root.ElementSlots[t];
    }
}

} // namespace

// "Show DB Model" on a model of 256 designed tables of 32 fields with four
// keys each: the outline appended to the memo and the whole drawing.
int main(int argc, char **argv)
{
    WindowApp app(argc, argv);
    CreateForms();
    designAll(*Form1);
    std::printf("model: %d tables, %d fields each, %d keys per field\n", MaxTableSlots, MaxFields, MaxForeignKeys);

    // The command first, on a fresh heap; the memo keeps every outline.
    const int runs = 5;
    std::vector<double> commandMs;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        Form1->Button10Click();
        commandMs.push_back(msSince(start));
        start = Clock::now();
        QApplication::processEvents();
        std::printf("run %d: command %.2f ms, then the window's events %.2f ms (memo: %d lines)\n", i + 1,
            commandMs.back(), msSince(start), int(Form1->Memo1->Lines().size()));
    }

    // Then its parts on their own, on the same model.
    std::vector<double> outlineMs, layoutMs, clearMs, drawMs;
    qsizetype outlineLines = 0;
    ConceptualPicture picture;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        outlineLines = DesignOutline(*Form1).size();
        outlineMs.push_back(msSince(start));

        ConceptualState state;
        PseudoRandom random(1);
        start = Clock::now();
        picture = LayOutTables(state, DesignedTables(*Form1), std::ref(random));
        layoutMs.push_back(msSince(start));

        platform::Canvas surface(2000, 2000);
        start = Clock::now();
        surface.setBrushColor(platform::clWhite);
        surface.FloodFill(1, 1, platform::clRed);
        clearMs.push_back(msSince(start));

        start = Clock::now();
        Form6->FormCreate();
        drawMs.push_back(msSince(start));
    }
    std::printf("outline: %lld lines, median %.2f ms\n", static_cast<long long>(outlineLines), median(outlineMs));
    std::printf("layout: %lld boxes, %lld key lines, median %.2f ms\n", static_cast<long long>(picture.Boxes.size()),
        static_cast<long long>(picture.KeyLines.size()), median(layoutMs));
    std::printf("clearing the 2000 x 2000 surface: median %.2f ms\n", median(clearMs));
    std::printf("drawing (clear, layout, paint): median %.2f ms\n", median(drawMs));

    DestroyForms();
    std::printf("conceptual view: %.2f ms\n", median(commandMs));
    return 0;
}
