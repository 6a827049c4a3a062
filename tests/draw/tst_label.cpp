/*
 * Feeds DrawLabel a box and a text and checks where the characters land on a recording surface.
 * The rows describe a greedy layout: a line breaks at the last blank within a window of cpl
 * characters, and the lines are centred both ways. A label that cannot be laid out completely is
 * not drawn at all, which an empty list of runs stands for.
 */
#include "draw/draw.h"
#include "recordingsurface.h"

#include <QTest>

// Label layout: where each character of a label lands, or that nothing is
// drawn at all.
class TestLabel : public QObject
{
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
};

void TestLabel::layout_data()
{
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("runs");

    // The rows agree with cpl = (L - 10) / 8 cut to a whole number: 110 / 8 gives 13.
    const QRect box120(0, 0, 120, 80); // cpl = 13
    QTest::newRow("empty") << box120 << QString() << QStringList();
    QTest::newRow("one character") << box120 << "a" << QStringList();
    QTest::newRow("two characters") << box120 << "1 " << QStringList{"52,34:1 "};
    QTest::newRow("14 letters: window reaches n - 1")
        << box120 << "abcdefghijklmn" << QStringList{"4,34:abcdefghijklmn"};
    QTest::newRow("15 letters") << box120 << "abcdefghijklmno" << QStringList();
    // The blank has index 13, while the window covers indexes 0 to 12.
    QTest::newRow("13 letters, blank, letter: blank outside the window")
        << box120 << "abcdefghijklm n" << QStringList();
    QTest::newRow("object label") << box120 << "1 abcdef" << QStringList{"28,34:1 abcdef"};
    // "ab" could stand on a line, but the 17 letters after it cannot, so even "ab" is not drawn.
    QTest::newRow("short word, then a word longer than the window")
        << box120 << "ab abcdefghijklmnopq" << QStringList();
    QTest::newRow("two blanks at a break: the second starts the next line")
        << box120 << "abcdefghijkl  mn" << QStringList{"12,28:abcdefghijkl", "48,40: mn"};
    // The last blank in the window has index 11, which leaves 11 characters: x = 60 - 44 = 16.
    QTest::newRow("rightmost blank of the window breaks")
        << box120 << "ab cd ef gh ij kl" << QStringList{"16,28:ab cd ef gh", "40,40:ij kl"};
    QTest::newRow("trailing blanks stay on the last line")
        << box120 << "ab  " << QStringList{"44,34:ab  "};

    const QRect box150(100, 100, 150, 40); // cpl = 17
    QTest::newRow("two lines") << box150 << "aaaa bbbb cccc dddd eeee ffff"
                               << QStringList{"119,108:aaaa bbbb cccc", "119,120:dddd eeee ffff"};
    // Three lines would need 3 * 12 + 10 = 46.
    QTest::newRow("three lines do not fit 40 high")
        << box150 << "aaaa bbbb cccc dddd eeee ffff gggg hhhh" << QStringList();

    QTest::newRow("height 2S + 12 holds one line") << QRect(0, 0, 120, 22) << "abc" << QStringList{"48,5:abc"};
    QTest::newRow("height 2S + 11 holds none") << QRect(0, 0, 120, 21) << "abc" << QStringList();
    QTest::newRow("width 26: cpl 2") << QRect(0, 0, 26, 80) << "ab" << QStringList{"5,34:ab"};
    QTest::newRow("width 25: cpl 1, never drawn") << QRect(0, 0, 25, 80) << "ab" << QStringList();
    QTest::newRow("negative width") << QRect(0, 0, -40, 80) << "ab" << QStringList();
    QTest::newRow("odd box halves truncate") << QRect(-3, -3, 121, 81) << "ab" << QStringList{"49,31:ab"};
}

void TestLabel::layout()
{
    QFETCH(QRect, box);
    QFETCH(QString, text);
    QFETCH(QStringList, runs);

    RecordingSurface surface;
    DrawLabel(surface, box.x(), box.y(), box.width(), box.height(), text);
    // textRuns() joins neighbouring characters, so the runs alone would not reveal a call that
    // drew several at once.
    QVERIFY(surface.allTextsSingleCharacters());
    QCOMPARE(surface.textRuns(), runs);
}

QTEST_GUILESS_MAIN(TestLabel)
#include "tst_label.moc"
