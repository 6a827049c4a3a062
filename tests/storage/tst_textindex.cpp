/*
 * Fills a TextIndex and a QHash with the same texts and requires the same answers from both.
 * Insert and find take a callback that turns a number back into its text from the test's vector,
 * so a text's number is its position there. The rows use texts that share or lack trailing digits,
 * and small reserves that the index must outgrow.
 */
#include "storage/textindex.h"

#include <QStringList>
#include <QtTest>

// The index must answer exactly as a map of the texts would, also for texts
// that its placement by trailing number puts on the same or nearby slots.
class TestTextIndex : public QObject
{
    Q_OBJECT
private slots:
    void findsWhatAMapFinds_data()
    {
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<int>("reserved");

        QStringList level;
        for (int n = 1; n <= 256; ++n)
            level << QStringLiteral("3.7.%1").arg(n) << QStringLiteral("3.7.%1п").arg(n)
                  << QStringLiteral("3.7.%1s").arg(n);
        QTest::newRow("a level's IDs") << level << QStringList{"3.7.257", "3.7.0", "3.7", "3.7.1x", "3.7.1пп"} << 0;
        // "01" and "1" come twice: when repeated they must give 1 and 0, their first numbers, not
        // 8, the next free one.
        QTest::newRow("same number, other texts")
            << QStringList{"1", "01", "001", "a1", "1a", "1.1", "11", "", "01", "1"}
            << QStringList{"0001", "b1", "1b", " 1"}
            << 8;
        // 12345678901 overflows 32 bits and the twenty nines overflow 64, yet texts differing in
        // one digit must stay apart.
        QTest::newRow("more digits than a number holds")
            << QStringList{"12345678901", "22345678901", "12345678901s", "99999999999999999999"}
            << QStringList{"02345678901", "1234567890", "123456789012"} << 2;
        QStringList many;
        // 7919 shares no factor with 100000, so the 5000 x-texts all differ: 10000 texts go into
        // room reserved for 1.
        for (int n = 0; n < 5000; ++n)
            many << QStringLiteral("x%1").arg(n * 7919 % 100000) << QStringLiteral("%1.y").arg(n);
        QTest::newRow("grown far past its room") << many << QStringList{"x1", "5000.y", "y"} << 1;
    }

    void findsWhatAMapFinds()
    {
        QFETCH(QStringList, kept);
        QFETCH(QStringList, absent);
        QFETCH(int, reserved);
        TextIndex index;
        index.reserve(reserved);
        std::vector<QString> texts;
        const auto textOf = [&](int i) { return QStringView(texts[size_t(i)]); };
        QHash<QString, int> expected;
        for (const QString &text : kept) {
            const int next = int(texts.size());
            // The text is stored only after insert returns, so during the call textOf must not be
            // asked for next.
            const int got = index.insert(text, next, textOf);
            if (expected.contains(text)) {
                QCOMPARE(got, expected.value(text)); // the first number stays
            } else {
                QCOMPARE(got, next);
                texts.push_back(text);
                expected.insert(text, next);
            }
        }
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(index.find(it.key(), textOf), it.value());
        for (const QString &text : absent)
            if (!expected.contains(text))
                QCOMPARE(index.find(text, textOf), -1);
        QCOMPARE(TextIndex().find(u"1", textOf), -1);
    }
};

QTEST_APPLESS_MAIN(TestTextIndex)
#include "tst_textindex.moc"
