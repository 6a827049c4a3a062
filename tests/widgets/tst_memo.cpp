#include "widgets/memo.h"

#include <QtTest>

// The memo keeps its lines in a list while hidden; whoever shows it must
// see the same text.
class TestMemo : public QObject
{
    Q_OBJECT
private slots:
    void linesReachTheDocumentWhenShown()
    {
        platform::Memo memo(QStringLiteral("Memo1"));
        memo.appendLines({QStringLiteral("Staff ..all"), QStringLiteral("  ID ..all")});
        memo.appendLines({});
        memo.appendLines({QStringLiteral("    Depts.ID ..all")});
        const QStringList expected{"Memo1", "Staff ..all", "  ID ..all", "    Depts.ID ..all"};
        QCOMPARE(memo.Lines(), expected);

        memo.show();
        QCOMPARE(memo.toPlainText().split(QLatin1Char('\n')), expected);
        // Shown, an append goes straight through, and a second show adds nothing.
        memo.appendLines({QStringLiteral("Next ..all")});
        memo.hide();
        memo.show();
        QCOMPARE(memo.toPlainText().split(QLatin1Char('\n')), expected + QStringList{"Next ..all"});
        QCOMPARE(memo.Lines(), expected + QStringList{"Next ..all"});
    }
};

QTEST_MAIN(TestMemo)
#include "tst_memo.moc"
