/*
 * Runs small lambdas through runHandler and watches what comes out: the error box text, whether
 * later handlers still run, and how often an after-handler hook fires. The box is replaced through
 * seams(), which is shared by the whole program, so it is reset after every test.
 */
#include "core/error.h"
#include "widgets/handler.h"
#include "widgets/seams.h"

#include <QtTest>

#include <stdexcept>

using namespace platform;

class TestHandler : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each data row as well. The errorBox lambda refers to the row's local list and
    // must not outlive it.
    void cleanup() { resetSeams(); }

    // An error without a text still says that the command was not done:
    // an empty box tells the user nothing.
    void errorsAreShownAndTheProgramGoesOn_data()
    {
        // Picks what is thrown: 0 a platform Error, 1 a std::out_of_range, 2 an int, which carries
        // no text at all.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("thrown");
        QTest::addColumn<QString>("shown");
        const QString table = QStringLiteral("Table 'Objects' does not exist");
        QTest::newRow("platform error") << 0 << table << table;
        QTest::newRow("standard exception") << 1 << "list index out of bounds" << "list index out of bounds";
        QTest::newRow("no message") << 2 << QString() << UnexplainedFailure();
        QTest::newRow("platform error without text") << 0 << QString() << UnexplainedFailure();
        QTest::newRow("standard exception of blanks") << 1 << " \n" << UnexplainedFailure();
    }

    void errorsAreShownAndTheProgramGoesOn()
    {
        QFETCH(int, kind);
        QFETCH(QString, thrown);
        QFETCH(QString, shown);
        // Were this text empty, the rows that expect it would accept an empty box.
        QVERIFY(!UnexplainedFailure().isEmpty());
        QStringList boxes;
        seams().errorBox = [&](const QString &text) { boxes << text; };
        bool after = false;
        runHandler([&] {
            if (kind == 0)
                throw Error(thrown);
            if (kind == 1)
                throw std::out_of_range(thrown.toStdString());
            throw 42;
            after = true;
        });
        QCOMPARE(boxes, QStringList{shown});
        QVERIFY(!after);
        runHandler([&] { after = true; });
        QVERIFY(after);
        QCOMPARE(boxes.size(), 1);
    }

    void hooksRunOnceAfterTheOutermostHandler()
    {
        int runs = 0;
        const int id = addAfterHandlerHook([&] { ++runs; });
        runHandler([&] {
            runHandler([] {}); // a menu command inside the press that opened it
            // Inside the lambda a failed check leaves only the lambda; the test is still marked as
            // failed.
            QCOMPARE(runs, 0);
        });
        QCOMPARE(runs, 1);
        seams().errorBox = [](const QString &) {};
        // The hook must also run when the handler ends in an error, which brings the count to 2.
        runHandler([] { throw Error(QStringLiteral("x")); });
        QCOMPARE(runs, 2);
        // The hook refers to the local counter, so it has to be removed before this function
        // returns.
        removeAfterHandlerHook(id);
        runHandler([] {});
        QCOMPARE(runs, 2);
    }
};

QTEST_MAIN(TestHandler)
#include "tst_handler.moc"
