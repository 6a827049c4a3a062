/*
 * Runs DrawArch on a recording surface and compares the figures and colours it asks for with a
 * table, so no pixels are involved. Each row gives two boxes, four end shifts and a drawing mode,
 * from which the test builds two elements and the arch between them. The expected line starts at
 * the middle of the second box's left side and ends at the middle of the first box's right side,
 * each end moved by its own shifts.
 */
#include "draw/draw.h"
#include "model/geometry.h"
#include "recordingsurface.h"

#include "../common/boxedelement.h"

#include <QTest>

#include <climits>

// An arch's figures, drawn where the geometry puts its ends.
class TestArch : public QObject
{
    Q_OBJECT
private slots:
    void arch_data();
    void arch();
};

void TestArch::arch_data()
{
    QTest::addColumn<QRect>("first");
    QTest::addColumn<QRect>("second");
    QTest::addColumn<QList<int>>("shifts"); // FirstShiftX, FirstShiftY, SecondShiftX, SecondShiftY
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("figures");
    QTest::addColumn<QRgb>("colour");

    const QRect object(200, 100, 120, 80), process(400, 100, 150, 80), zwitch(300, 100, 50, 100);
    QTest::newRow("object to process") << object << process << QList<int>{0, 0, 0, 0} << int(Normal)
                                       << QStringList{"line 400,140 320,140", "rect 398,138 402,142"}
                                       << platform::clBlack;
    QTest::newRow("erased") << object << process << QList<int>{0, 0, 0, 0} << int(Erase)
                            << QStringList{"line 400,140 320,140", "rect 398,138 402,142"} << platform::clWhite;
    QTest::newRow("ends at a switch") << QRect(100, 130, 120, 40) << zwitch << QList<int>{0, 0, -10, 0} << int(Normal)
                                      << QStringList{"line 290,150 220,150", "rect 298,148 302,152"}
                                      << platform::clBlack;
    // The first end is at x = 300 + 50 + 10 = 360, y = 100 + 50 - 20 = 130. The second is at y =
    // 100 + 40 + 7 = 147, half of 81 being cut to 40, while the marker stays around y = 140.
    QTest::newRow("starts at a switch alternative; the marker ignores end shifts")
        << zwitch << QRect(500, 100, 120, 81) << QList<int>{10, -20, 0, 7} << int(Normal)
        << QStringList{"line 500,147 360,130", "rect 498,138 502,142"} << platform::clBlack;
    // Ends beyond the int range stop at its ends.
    QTest::newRow("shifts at the ends of the int range")
        << object << process << QList<int>{INT_MAX, INT_MAX, INT_MIN, INT_MIN} << int(Normal)
        << QStringList{"line -2147483248,-2147483508 2147483647,2147483647", "rect 398,138 402,142"}
        << platform::clBlack;
    // The unshifted second end is (INT_MAX - 1, INT_MIN + 1), so the marker's reach of 2 is cut at
    // the right and at the top only.
    QTest::newRow("marker at the corner of the int range")
        << object << QRect(INT_MAX - 1, INT_MIN, 1, 2) << QList<int>{0, 0, 0, 0} << int(Normal)
        << QStringList{"line 2147483646,-2147483647 320,140", "rect 2147483644,-2147483648 2147483647,-2147483645"}
        << platform::clBlack;
}

void TestArch::arch()
{
    QFETCH(QRect, first);
    QFETCH(QRect, second);
    QFETCH(QList<int>, shifts);
    QFETCH(int, mode);
    QFETCH(QStringList, figures);
    QFETCH(QRgb, colour);

    // The arch only points to its elements, so these holders must live until the drawing is done.
    auto from = BoxedElement(first), to = BoxedElement(second, Process);
    Arch arch{from.get(), to.get(), 1, shifts[0], shifts[1], shifts[2], shifts[3]};
    RecordingSurface surface;
    DrawArch(surface, arch, DrawMode(mode));
    QCOMPARE(surface.figures({"line", "rect"}), figures);
    for (const RecordingSurface::Call &call : surface.calls)
        QCOMPARE(call.colour, colour);
}

QTEST_GUILESS_MAIN(TestArch)
#include "tst_arch.moc"
