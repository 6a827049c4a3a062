/*
 * Compares two routes into and out of an SQLite file: the engine route, by streamed rows and
 * TableInsert, and the ordinary one, by Qt's driver and a Query statement. The read test puts one
 * SQL literal in a table and hands the select to CompareStreamedWithQt. The write test stores the
 * same pair of values in twin tables, one by each route, and compares what the engine reports of
 * them. The last test compares how the two routes refuse an overlong text. The tests share one
 * temporary directory, where each data row gets its own file, named by its tag.
 */
#include "storagefixture.h"

#include "../common/streamedrows.h"

#include "core/error.h"
#include "database/database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// A save binds its rows straight to the engine and a load reads them
// straight from it: both must store and give exactly what Qt's driver
// stores and gives, or a file would change under the same model.
class TestEngineRows : public QObject
{
    Q_OBJECT
private slots:
    void readsWhatQtsDriverReads_data()
    {
        // The value is SQL text, spliced into the insert as it stands, so a text brings its own
        // quotes: 'O''Neil' stores O'Neil. The malformed texts are given as blobs and cast, which
        // keeps their bytes unchecked.
        QTest::addColumn<QString>("value");
        QTest::newRow("integer") << "42";
        QTest::newRow("smallest integer") << "-9223372036854775808";
        QTest::newRow("real") << "2.5";
        QTest::newRow("huge real") << "1e308";
        QTest::newRow("text") << "'O''Neil'";
        QTest::newRow("Cyrillic") << "'Приём заказа'";
        QTest::newRow("empty text") << "''";
        QTest::newRow("NULL") << "NULL";
        QTest::newRow("blob") << "x'00ff41'";
        QTest::newRow("empty blob") << "x''";
        QTest::newRow("text of broken UTF-8") << "cast(x'41c328ff' as text)";
        QTest::newRow("text of an encoded surrogate") << "cast(x'41eda080' as text)";
        QTest::newRow("text of an overlong form") << "cast(x'c0af' as text)";
        QTest::newRow("text with a byte order mark") << "cast(x'efbbbf41' as text)";
        QTest::newRow("text beyond the first plane") << "cast(x'f09f9883' as text)";
        QTest::newRow("text holding a zero") << "cast(x'410042' as text)";
    }
    void readsWhatQtsDriverReads()
    {
        QFETCH(QString, value);
        const QString path = m_dir.filePath(QStringLiteral("read-%1.db").arg(QTest::currentDataTag()));
        NewModelFile(path);
        // The varchar type gives V text affinity, so the literal 42 is stored as text, while W has
        // no type and keeps 7 an integer.
        ExecOn(path, {QStringLiteral("create table T(V varchar(50), W)"),
                         QStringLiteral("insert into T values (%1, 7)").arg(value)});
        platform::Connection c;
        c.setConnectionString(platform::Connection::connectionStringFor(path));
        c.Open();
        CompareStreamedWithQt(c, QStringLiteral("select V, W from T"), 2);
    }

    void storesWhatAStatementStores_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        // A null and an empty QString both count as empty in Qt, so each has its own row to show
        // that both routes treat them alike.
        QTest::newRow("null text") << QString() << 0;
        QTest::newRow("empty text") << QString(QLatin1String("")) << -1;
        QTest::newRow("apostrophe") << QStringLiteral("O'Neil") << 2147483647;
        // The literal 2147483648 does not fit an int, so the smallest int is spelled as a
        // subtraction.
        QTest::newRow("Cyrillic") << QStringLiteral("Менеджер по продажам") << -2147483647 - 1;
        QTest::newRow("lone surrogate") << QString(QChar(0xd800)) << 5;
        QTest::newRow("control characters") << QStringLiteral("a\tb\nc\r\\") << 6;
        // Fifty letters fill varchar(50) exactly but take 100 bytes in UTF-8, so a limit counted
        // in bytes would refuse them.
        QTest::newRow("a whole column") << QString(50, QChar(u'я')) << 7;
    }
    void storesWhatAStatementStores()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        const QString path = m_dir.filePath(QStringLiteral("store-%1.db").arg(QTest::currentDataTag()));
        NewModelFile(path);
        ExecOn(path, {QStringLiteral("create table A(T varchar(50), N integer)"),
                         QStringLiteral("create table B(T varchar(50), N integer)")});
        {
            // The block ends the insert, the query and their connection before stored() opens the
            // file again.
            platform::Connection c;
            c.setConnectionString(platform::Connection::connectionStringFor(path));
            c.Open();
            // The setters name a column by its place in this list, counted from 0: T is 0 and N is
            // 1.
            platform::TableInsert insert(c, QStringLiteral("A"), {QStringLiteral("T"), QStringLiteral("N")});
            insert.setText(0, text);
            insert.setInteger(1, number);
            insert.exec();

            platform::Query q(c);
            q.SQL = QStringList{QStringLiteral("Insert into B (T, N) values (:T, :N)")};
            q.setParameter(QStringLiteral("T"), text);
            q.setParameter(QStringLiteral("N"), number);
            q.ExecSQL();
        }
        // Gives one line per row, with the storage class and the bytes of the text. The hex of
        // NULL and of an empty text are both empty, so without typeof the two would look alike.
        const auto stored = [&](const char *table) {
            QStringList rows;
            platform::Connection c;
            c.setConnectionString(platform::Connection::connectionStringFor(path));
            c.Open();
            // The false tells Qt not to open the connection itself, as c.Open() has been called
            // already.
            QSqlQuery q(QSqlDatabase::database(c.sqlName(), false));
            // QVERIFY leaves by a plain return, which a lambda returning a QStringList cannot
            // hold, hence the inner one.
            [&] { QVERIFY(q.exec(QStringLiteral("select typeof(T), hex(T), typeof(N), N from %1").arg(QLatin1String(table)))); }();
            while (q.next())
                rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString()}
                            .join(QLatin1Char('|'));
            return rows;
        };
        QCOMPARE(stored("A"), stored("B"));
        // Two empty lists would compare equal as well, so the row must be shown to exist.
        QCOMPARE(stored("A").size(), 1);
    }

    // A text longer than its column is refused before the row is written,
    // in the words a statement is refused with.
    void refusesALongTextAsAStatementDoes()
    {
        const QString path = m_dir.filePath(QStringLiteral("long.db"));
        NewModelFile(path);
        ExecOn(path, {QStringLiteral("create table A(T varchar(5), N integer)")});
        platform::Connection c;
        c.setConnectionString(platform::Connection::connectionStringFor(path));
        c.Open();
        // Six characters for a varchar(5), one too many.
        const QString tooLong = QStringLiteral("abcdef");

        QString statementRefusal;
        try {
            platform::Query q(c);
            q.SQL = QStringList{QStringLiteral("Insert into A (T, N) values (:T, :N)")};
            q.setParameter(QStringLiteral("T"), tooLong);
            q.setParameter(QStringLiteral("N"), 1);
            q.ExecSQL();
        } catch (const platform::Error &e) {
            statementRefusal = e.message();
        }
        QString insertRefusal;
        try {
            platform::TableInsert insert(c, QStringLiteral("A"), {QStringLiteral("T"), QStringLiteral("N")});
            insert.setText(0, tooLong);
            insert.setInteger(1, 1);
            insert.exec();
        } catch (const platform::Error &e) {
            insertRefusal = e.message();
        }
        // Both strings stay empty when nothing is thrown and would then compare equal.
        QVERIFY(!statementRefusal.isEmpty());
        QCOMPARE(insertRefusal, statementRefusal);
        QCOMPARE(RowsOf(path, QStringLiteral("A")), QStringList());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestEngineRows)
#include "tst_enginerows.moc"
