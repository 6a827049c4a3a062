/*
 * Checks how an element's kind, ordinal and level path become the ID text kept in the file, and
 * how that text is taken apart again. A stored ID is the path, a dot and the ordinal, followed by
 * п for a process, s for a switch and nothing for an object. One data table drives the encoders,
 * the decoders and the length count, so they cannot drift apart. The last test builds the tables
 * in a real database file and sends a process ID through an insert and a select.
 */
#include "database/database.h"
#include "model/model.h"
#include "storage/identifiers.h"
#include "storage/schema.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestIdentifiers : public QObject
{
    Q_OBJECT
private slots:
    void encodeAndDecode_data()
    {
        QTest::addColumn<ElementKind>("kind");
        QTest::addColumn<int>("ordinal");
        // The path is the ID of the process that holds the level, and is empty for the root.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("stored");
        // Loading drops the suffix of a process but keeps that of a switch: 1п becomes 1, while 1s
        // stays 1s. An object and a process can thus load with the same ID, so the kind must be
        // compared too.
        QTest::addColumn<QString>("loaded");
        QTest::newRow("1st process of the root") << Process << 1 << "" << "1п" << "1";
        QTest::newRow("2nd process of the root") << Process << 2 << "" << "2п" << "2";
        QTest::newRow("1st object of the root") << Object << 1 << "" << "1" << "1";
        QTest::newRow("1st switch of the root") << Switch << 1 << "" << "1s" << "1s";
        QTest::newRow("1st object inside 1") << Object << 1 << "1" << "1.1" << "1.1";
        QTest::newRow("2nd process inside 1") << Process << 2 << "1" << "1.2п" << "1.2";
        QTest::newRow("1st switch inside 1") << Switch << 1 << "1" << "1.1s" << "1.1s";
        QTest::newRow("3rd object inside 1.2") << Object << 3 << "1.2" << "1.2.3" << "1.2.3";
        QTest::newRow("1st process inside 1.2") << Process << 1 << "1.2" << "1.2.1п" << "1.2.1";
        QTest::newRow("256th object") << Object << 256 << "12.3" << "12.3.256" << "12.3.256";
        QTest::newRow("10th process inside 3") << Process << 10 << "3" << "3.10п" << "3.10";
        QTest::newRow("100th switch of the root") << Switch << 100 << "" << "100s" << "100s";
    }

    void encodeAndDecode()
    {
        QFETCH(ElementKind, kind);
        QFETCH(int, ordinal);
        QFETCH(QString, path);
        QFETCH(QString, stored);
        QFETCH(QString, loaded);
        QCOMPARE(StoredID(kind, ordinal, path), stored);
        const DecodedID d = DecodeStoredID(stored);
        QCOMPARE(d.Kind, kind);
        QCOMPARE(d.ID, loaded);
        // Written over a longer text, as a load reuses its key.
        QString reused = QStringLiteral("a text longer than any of these IDs");
        StoredIDInto(reused, kind, ordinal, path);
        QCOMPARE(reused, stored);
        // The view is compared while stored is still alive and unchanged.
        const DecodedIDView v = DecodeStoredIDView(stored);
        QCOMPARE(v.Kind, kind);
        QCOMPARE(v.ID.toString(), loaded);
        // The length a paste checks before anything is stored.
        QCOMPARE(StoredIDLength(kind, ElementID(path, ordinal)), stored.size());
    }

    void childPathIsTheProcessIdWithoutItsSuffix()
    {
        // An empty path adds no leading dot.
        QCOMPARE(ElementID(QString(), 2), QStringLiteral("2"));
        QCOMPARE(ElementID(QStringLiteral("2"), 1), QStringLiteral("2.1"));
        // From the inside out: 2, then 2.1 as the path of the next level, then the switch's
        // ordinal and suffix, 2.1.1s.
        QCOMPARE(StoredID(Switch, 1, ElementID(ElementID(QString(), 2), 1)), QStringLiteral("2.1.1s"));
        // The child level's path is what a load gives the process as its ID.
        QCOMPARE(DecodeStoredID(StoredID(Process, 1, QStringLiteral("2"))).ID, ElementID(QStringLiteral("2"), 1));
    }

    // The kind suffix must come back from the database as the same character.
    void suffixSurvivesTheDatabase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("model.db"));
        QFile(path).open(QIODevice::WriteOnly); // an empty file is an empty database
        platform::Connection c;
        c.setConnectionString(platform::Connection::connectionStringFor(path));
        c.Open();
        platform::Query q(c);
        for (const QString &statement : TableStatements()) {
            q.SQL = QStringList{statement};
            if (statement.startsWith(QLatin1String("Drop")))
                continue; // a fresh file has nothing to drop
            q.ExecSQL();
        }
        // The lists are compared in order, so a column that moves fails here as well as one
        // renamed.
        QCOMPARE(c.GetFieldNames(QStringLiteral("Objects")),
                 (QStringList{"ID", "UpperName", "LowerName", "TableName", "X", "Y", "Width", "Length", "SwitchNum"}));
        QCOMPARE(c.GetFieldNames(QStringLiteral("Arches")),
                 (QStringList{"FirstObj_ID", "SecondObj_ID", "FirstShiftX", "FirstShiftY", "SecondShiftX",
                              "SecondShiftY"}));
        QCOMPARE(c.GetFieldNames(QStringLiteral("Relations")), (QStringList{"FirstField", "SecondField"}));

        q.SQL = QStringList{QStringLiteral("insert into Objects(ID) values(:ID)")};
        q.setParameter(QStringLiteral("ID"), StoredID(Process, 2, QStringLiteral("1.2")));
        q.ExecSQL();
        // The ID parameter is not set again: the select uses the value given for the insert.
        q.SQL = QStringList{QStringLiteral("select * from Objects where ID = :ID")};
        q.Open();
        // The lookup itself tests the suffix, since a changed character would match no row.
        QCOMPARE(q.RecordCount(), 1);
        const DecodedID d = DecodeStoredID(q.FieldAsString(0));
        QCOMPARE(d.Kind, Process);
        // Stored as 1.2.2п, path 1.2 and ordinal 2, and decoded without the suffix.
        QCOMPARE(d.ID, QStringLiteral("1.2.2"));
    }
};

QTEST_MAIN(TestIdentifiers)
#include "tst_identifiers.moc"
