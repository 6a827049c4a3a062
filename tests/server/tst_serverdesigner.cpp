#include "servereditor.h"

#include "../edit/editfixture.h"
#include "../storage/storagefixture.h"

#include "app/forms.h"
#include "database/database.h"
#include "dbdesign/Unit5.h"
#include "storage/modelfile.h"
#include "storage/schema.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// The table designer on a model database of a PostgreSQL server, through
// the real windows.
class TestServerDesigner : public QObject, protected ServerEditorSuite
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.failure().isEmpty(), qPrintable(m_server.failure()));
        qputenv("PGPASSWORD", PrivateServer::password().toUtf8());
    }

    void init()
    {
        f.setUp();
        const QString name = QStringLiteral("designed%1").arg(++m_count);
        QCOMPARE(m_server.createDatabase(name), QString());
        m_url = m_server.url(name);
        CreateModelDatabase(m_url);
        bool ok = false;
        m_server.psql(name, QStringLiteral("create table \"Depts\"(\"ID\" int, \"Name\" varchar(40))"), &ok);
        QVERIFY(ok);
        platform::seams().openFile = [this](QWidget *, const QString &) { return m_url; };
    }

    void cleanup() { f.tearDown(); }

    // Names keep their letters, a varchar its size; the list is the
    // database's own tables.
    void createTableOnTheServer()
    {
        openOnNewObject();
        QCOMPARE(entries(Form5->ListBox1), QStringList{"Depts"});
        addField(QStringLiteral("Возраст"), "int", "4");
        addField(QStringLiteral("Name"), "varchar", "40");
        addField(QStringLiteral("Code"), "char", "1");
        Form5->Edit2->setText(QStringLiteral("Staff"));
        Form5->Button2->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(columnsOf(QStringLiteral("Staff")),
                 (QStringList{"ID integer", "Возраст integer", "Name character varying(40)", "Code character(1)"}));
        QCOMPARE(Form1->TableCount, 1);

        // Saved and loaded again, the design's fields come from the server.
        Form1->Button9->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        const OpenedModel opened = OpenModel(m_url);
        QCOMPARE(opened.model.TableCount, 1);
        QCOMPARE(opened.model.TableSlots[0]->Element->FieldNames[1], QStringLiteral("Возраст"));
    }

    // Inside double quotes a name holds any character the rule lets
    // through, a double quote included, and nothing ends it early.
    void namesThatTryToBreakOut_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::newRow("table") << "a\"; drop table objects; --" << "Age";
        QTest::newRow("field") << "Staff" << "x\" int); drop table objects; --";
        QTest::newRow("quotes only") << "\"\"" << "\"";
        QTest::newRow("dollar quoting") << "$$a$$" << "$1";
        QTest::newRow("a varchar of its own") << "Odd" << "varchar(0)";
        QTest::newRow("a colon") << "t:X" << "x:y";
    }
    void namesThatTryToBreakOut()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        openOnNewObject();
        addField(field, "int", "4");
        Form5->Edit2->setText(table);
        Form5->Button2->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(columnsOf(table), (QStringList{"ID integer", field + " integer"}));
        QCOMPARE(columnsOf(QStringLiteral("objects")).size(), 9);
    }

    // The server would cut a longer name short; it is refused instead.
    void aNameOverSixtyThreeBytesIsRefused_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("refused"); // empty: made
        const QString ok = QStringLiteral("Staff");
        QTest::newRow("63 bytes") << QString(63, QLatin1Char('t')) << "Age" << "";
        QTest::newRow("64 bytes") << QString(64, QLatin1Char('t')) << "Age" << "table name";
        QTest::newRow("32 Cyrillic letters") << ok << QString(32, QChar(0x0416)) << "field 2";
        QTest::newRow("31 Cyrillic letters") << ok << QString(31, QChar(0x0416)) << "";
    }
    void aNameOverSixtyThreeBytesIsRefused()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, refused);
        openOnNewObject();
        addField(field, "int", "4");
        Form5->Edit2->setText(table);
        Form5->Button2->click();
        if (refused.isEmpty()) {
            QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
            QCOMPARE(columnsOf(table), (QStringList{"ID integer", field + " integer"}));
            return;
        }
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().contains(refused) && f.messages.first().contains(QLatin1String("at most 63 bytes")),
                 qPrintable(f.messages.first()));
        QVERIFY(Form5->isVisible());
        QCOMPARE(Form1->TableCount, 0);
        QCOMPARE(tableCount(), 4); // the three model tables and Depts
    }

private:
    void openOnNewObject()
    {
        Form1->LoadButton->click();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        const body &e = f.make(Object, 200, 300);
        f.menuChoices = {QStringLiteral("CreateTable")};
        f.rightClick(centreOf(e).x(), centreOf(e).y());
        QVERIFY(Form5->isVisible());
        f.messages.clear();
    }

    void addField(const QString &name, const QString &type, const QString &length)
    {
        Form5->Edit1->setText(name);
        Form5->ComboBox1->setCurrentText(type);
        Form5->Edit3->setText(length);
        Form5->Button1->click();
    }

    static QStringList entries(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    // The columns the server keeps for a table, as "name type".
    QStringList columnsOf(const QString &table)
    {
        platform::Connection c;
        c.setConnectionString(platform::Connection::connectionStringFor(m_url));
        c.Open();
        QSqlQuery q(QSqlDatabase::database(c.sqlName()));
        q.prepare(QStringLiteral("select column_name, format_type(atttypid, atttypmod) from information_schema.columns "
                                 "join pg_attribute on attrelid = (quote_ident(table_name))::regclass "
                                 "and attname = column_name where table_schema = current_schema() and table_name = ? "
                                 "order by ordinal_position"));
        q.addBindValue(table);
        if (!q.exec())
            qWarning() << q.lastError().text();
        QStringList columns;
        while (q.next())
            columns << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        return columns;
    }

    int tableCount()
    {
        platform::Connection c;
        c.setConnectionString(platform::Connection::connectionStringFor(m_url));
        c.Open();
        return int(c.GetTableNames().size());
    }
};

QTEST_MAIN(TestServerDesigner)
#include "tst_serverdesigner.moc"
