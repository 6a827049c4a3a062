/*
 * Checks, row by row, how text and database paths are rewritten before a message shows them.
 * QtTest runs each "_data" slot before the slot it is named for, then calls that slot once per
 * row, so the column names and types there must match the QFETCH lines. Rows share no state.
 */
#include "core/shownpath.h"
#include "core/showntext.h"

#include <QTest>

// Texts from outside as a message shows them: nothing in them hides,
// reorders or stretches the message, and no password shows.
class TestShownText : public QObject
{
    Q_OBJECT
private slots:
    void shownText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("anna@desk") << QStringLiteral("anna@desk");
        QTest::newRow("Cyrillic stays") << QStringLiteral("Анна") << QStringLiteral("Анна");
        QTest::newRow("right-to-left override") << QStringLiteral("anna\u202Ecod.exe")
                                                << QStringLiteral("annaU+202Ecod.exe");
        QTest::newRow("isolates and marks") << QStringLiteral("\u2066a\u200F\u061C") << QStringLiteral("U+2066aU+200FU+061C");
        QTest::newRow("control characters") << QStringLiteral("a\nb\tc\u007F\u0085")
                                            << QStringLiteral("aU+000AbU+0009cU+007FU+0085");
        // 200 characters come out as 81: the first 80 and an ellipsis.
        QTest::newRow("long") << QString(200, QLatin1Char('x')) << QString(80, QLatin1Char('x')) + QChar(0x2026);
        // The limit is inclusive: at 80 characters nothing is cut and no ellipsis is added.
        QTest::newRow("exactly the most") << QString(80, QLatin1Char('x')) << QString(80, QLatin1Char('x'));
    }
    void shownText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(platform::ShownText(text), shown);
    }

    void shownPathHidesPasswords_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a file") << QStringLiteral("/home/anna/models/orders.db")
                                << QStringLiteral("/home/anna/models/orders.db");
        QTest::newRow("a connection string") << QStringLiteral("host=db password=hunter2 dbname=sales")
                                             << QStringLiteral("host=db password=(password) dbname=sales");
        // The text holds \' inside the quotes; a match ending at that quote would leave 2' on
        // show.
        QTest::newRow("quoted, with a space") << QStringLiteral("password = 'hun ter\\'2' dbname=sales")
                                              << QStringLiteral("password = (password) dbname=sales");
        QTest::newRow("a URL") << QStringLiteral("postgresql://anna:hunter2@db/sales")
                               << QStringLiteral("postgresql://anna:(password)@db/sales");
        // With no colon after the user name there is nothing to mask, so "anna" stays.
        QTest::newRow("a URL without one") << QStringLiteral("postgresql://anna@db/sales")
                                           << QStringLiteral("postgresql://anna@db/sales");
    }
    void shownPathHidesPasswords()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QCOMPARE(platform::ShownPath(path), shown);
    }
};

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestShownText)
#include "tst_showntext.moc"
