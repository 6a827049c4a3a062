#include "platform/error.h"
#include "platform/handler.h"
#include "platform/seams.h"

#include <QtTest>

#include <stdexcept>

using namespace platform;

class TestHandler : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { resetSeams(); }

    void errorsAreShownAndTheProgramGoesOn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("platform error") << 0 << QStringLiteral("Table 'Objects' does not exist");
        QTest::newRow("standard exception") << 1 << QStringLiteral("list index out of bounds");
        QTest::newRow("no message") << 2 << QString();
    }

    void errorsAreShownAndTheProgramGoesOn()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        QStringList boxes;
        seams().errorBox = [&](const QString &text) { boxes << text; };
        bool after = false;
        runHandler([&] {
            if (kind == 0)
                throw Error(shown);
            if (kind == 1)
                throw std::out_of_range(shown.toStdString());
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
            QCOMPARE(runs, 0);
        });
        QCOMPARE(runs, 1);
        seams().errorBox = [](const QString &) {};
        runHandler([] { throw Error(QStringLiteral("x")); });
        QCOMPARE(runs, 2);
        removeAfterHandlerHook(id);
        runHandler([] {});
        QCOMPARE(runs, 2);
    }
};

QTEST_MAIN(TestHandler)
#include "tst_handler.moc"
