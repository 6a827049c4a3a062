#include "core/error.h"
#include "database/database.h"
#include "draw/labellayout.h"
#include "model/model.h"
#include "storage/modelfile.h"
#include "storage/reader.h"
#include "storage/writer.h"

#include <QFile>
#include <QRect>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <vector>

namespace {

constexpr int CanvasSize = 1000;

// A value as the engine holds it, so that a NULL, an empty text, a text
// "5" and the integer 5 all read differently.
QString shown(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(v.toLongLong());
    case QMetaType::QString:
        return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    default:
        return QLatin1String(v.typeName()) + QLatin1Char(':') + v.toString();
    }
}

// Reads a database file with Qt Sql itself, beside the code under test.
class RawFile
{
public:
    explicit RawFile(const QString &path) : m_name(QStringLiteral("raw-%1").arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        m_open = db.open();
    }
    ~RawFile() { QSqlDatabase::removeDatabase(m_name); }

    bool isOpen() const { return m_open; }

    // Every row of a table in rowid order, its columns joined by " | ".
    QStringList rows(const QString &table) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        QStringList rows;
        if (!q.exec(QStringLiteral("Select * from %1 order by rowid").arg(table)))
            return {QStringLiteral("<error: %1>").arg(q.lastError().text())};
        while (q.next()) {
            QStringList columns;
            for (int i = 0; i < q.record().count(); ++i)
                columns << shown(q.value(i));
            rows << columns.join(QStringLiteral(" | "));
        }
        return rows;
    }

    QString createStatement(const QString &table) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        q.prepare(QStringLiteral("Select sql from sqlite_master where type = 'table' and name = :name"));
        q.bindValue(QStringLiteral(":name"), table);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }

private:
    static inline int s_count = 0;
    QString m_name;
    bool m_open = false;
};

void collectLevels(list &level, std::vector<list *> &levels)
{
    levels.push_back(&level);
    for (ElementSlot &slot : level.ElementSlots)
        if (slot.Used && slot.Element->Decomposed == 1)
            collectLevels(*slot.Element->Child, levels);
}

// How a failure names an element: its kind and its loaded ID.
QString where(const body &e)
{
    static const char *const kinds[] = {"object ", "process ", "switch "};
    return QLatin1String(kinds[e.Kind]) + e.ID;
}

// Whether the label painter draws this text in this box at all.
bool labelFits(const QString &text, int width, int height)
{
    const qsizetype lines = LabelBreaker::lineCount(text, width);
    return lines > 0 && height - 2 * Spacing >= 12 * lines;
}

// The FirstShiftY values the arch step can give an arch that starts at
// this switch: one per output mark of a split, the middle for a join.
QList<int> outputShifts(const body &sw)
{
    if (sw.SwitchNum < 0)
        return {0};
    QList<int> shifts;
    for (int k = 0; k < sw.SwitchNum; ++k)
        shifts << (4 * k + 2 - 2 * sw.SwitchNum) * Spacing;
    return shifts;
}

} // namespace

class TestSample : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFile::exists(QStringLiteral(SAMPLE_DB)), SAMPLE_DB " was not built");
        // Loaded from a copy, so the built sample stays as the build made it;
        // the loaded model is then saved into a new file beside it.
        m_sample = m_dir.filePath(QStringLiteral("sample.db"));
        QVERIFY(QFile::copy(QStringLiteral(SAMPLE_DB), m_sample));
        try {
            m_opened = OpenModel(m_sample);
        } catch (const platform::Error &e) {
            QFAIL(qPrintable(QStringLiteral("the sample does not load: ") + e.message()));
        }
        collectLevels(*m_opened.model.RootLevel, m_levels);

        m_saved = m_dir.filePath(QStringLiteral("saved.db"));
        try {
            CreateModelDatabase(m_saved);
            platform::Connection connection;
            connection.setConnectionString(platform::Connection::connectionStringFor(m_saved));
            connection.Open();
            platform::Query query(connection);
            ModelWriter(connection, query).save(*m_opened.model.RootLevel, 0);
        } catch (const platform::Error &e) {
            QFAIL(qPrintable(QStringLiteral("the loaded sample does not save: ") + e.message()));
        }
    }

    void levels()
    {
        QStringList ids;
        for (const list *level : m_levels)
            ids << level->LevelID;
        QCOMPARE(ids, (QStringList{"", "1", "1.2", "2"}));
    }

    void elements_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("processes");
        QTest::addColumn<int>("objects");
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<int>("arches");
        QTest::newRow("root: from request to delivery") << "" << 4 << 4 << QList<int>{} << 8;
        QTest::newRow("1: a split and a join of two") << "1" << 2 << 6 << QList<int>{2, -2} << 10;
        QTest::newRow("1.2: a split of three") << "1.2" << 1 << 5 << QList<int>{3} << 6;
        QTest::newRow("2: a join of three") << "2" << 3 << 7 << QList<int>{-3} << 10;
    }

    void elements()
    {
        QFETCH(QString, level);
        QFETCH(int, processes);
        QFETCH(int, objects);
        QFETCH(QList<int>, switches);
        QFETCH(int, arches);
        const list *found = levelOf(level);
        QVERIFY2(found, qPrintable(QStringLiteral("no level ") + level));
        int counts[3] = {};
        QList<int> switchNums;
        for (const ElementSlot &slot : found->ElementSlots) {
            if (!slot.Used)
                continue;
            ++counts[slot.Element->Kind];
            if (slot.Element->Kind == Switch)
                switchNums << slot.Element->SwitchNum;
        }
        int archCount = 0;
        for (const Arch &a : found->ArchSlots)
            archCount += a.Used;
        QCOMPARE(counts[Process], processes);
        QCOMPARE(counts[Object], objects);
        QCOMPARE(switchNums, switches);
        QCOMPARE(archCount, arches);
    }

    // Every arch is one the editor could have drawn: it joins an object and
    // a non-object, starts at an output mark when it starts at a switch and
    // ends left of a switch it ends at.
    void archShifts()
    {
        int fromSplit = 0, fromJoin = 0, toSwitch = 0;
        for (const list *level : m_levels) {
            for (const Arch &a : level->ArchSlots) {
                if (!a.Used)
                    continue;
                const QString arch = where(*a.First) + QStringLiteral(" -> ") + where(*a.Second);
                QVERIFY2((a.First->Kind == Object) != (a.Second->Kind == Object), qPrintable(arch));
                if (a.First->Kind == Switch) {
                    QCOMPARE(a.FirstShiftX, 2 * Spacing);
                    QVERIFY2(outputShifts(*a.First).contains(a.FirstShiftY), qPrintable(arch));
                    ++(a.First->SwitchNum > 0 ? fromSplit : fromJoin);
                } else {
                    QCOMPARE(a.FirstShiftX, 0);
                    QCOMPARE(a.FirstShiftY, 0);
                }
                QCOMPARE(a.SecondShiftX, a.Second->Kind == Switch ? -2 * Spacing : 0);
                QCOMPARE(a.SecondShiftY, 0);
                toSwitch += a.Second->Kind == Switch;
            }
        }
        QVERIFY(fromSplit > 0);
        QVERIFY(fromJoin > 0);
        QVERIFY(toSwitch > 0);
    }

    void names_data()
    {
        QTest::addColumn<QString>("storedId");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        QTest::newRow("Cyrillic process") << "1п" << "Менеджер по продажам" << "Принимает заказ";
        QTest::newRow("apostrophes") << "3п" << "Pat O'Neil" << "Delivers the customer's order";
        QTest::newRow("English object") << "1" << "Customer" << "";
        QTest::newRow("Cyrillic object with ё") << "4" << "Счёт" << "";
        QTest::newRow("mixed in the grandchild") << "1.2.1п" << "Credit controller" << "Сверяет задолженность";
    }

    void names()
    {
        QFETCH(QString, storedId);
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        const body *e = element(storedId);
        QVERIFY2(e, qPrintable(storedId));
        QCOMPARE(e->UpperName, upper);
        QCOMPARE(e->LowerName, lower);
    }

    void designedTables_data()
    {
        QTest::addColumn<QString>("storedId");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("Customers: no keys") << "1" << "Customers" << QStringList{"ID", "Name", "City", "Phone"}
                                            << QStringList{};
        QTest::newRow("Orders: keys on two fields") << "2" << "Orders"
                                                    << QStringList{"ID", "Customer", "Good", "Quantity", "Note"}
                                                    << QStringList{"Customer>Customers.ID", "Good>Goods.ID"};
        QTest::newRow("Waybills: a field named by a keyword") << "3" << "Waybills"
                                                              << QStringList{"ID", "Order", "Address", "Courier"}
                                                              << QStringList{"Order>Orders.ID"};
        QTest::newRow("Invoices: keys to two tables") << "4" << "Invoices"
                                                      << QStringList{"ID", "Order", "Customer", "Amount"}
                                                      << QStringList{"Order>Orders.ID", "Customer>Customers.ID"};
        QTest::newRow("CreditLimits: in the grandchild") << "1.2.1" << "CreditLimits"
                                                         << QStringList{"ID", "Customer", "Amount"}
                                                         << QStringList{"Customer>Customers.ID"};
        QTest::newRow("Goods: in a child level") << "2.1" << "Goods" << QStringList{"ID", "Name", "Price", "InStock"}
                                                 << QStringList{};
    }

    void designedTables()
    {
        QFETCH(QString, storedId);
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, keys);
        const body *e = element(storedId);
        QVERIFY2(e, qPrintable(storedId));
        QCOMPARE(e->TableMade, 1);
        QCOMPARE(e->TableName, table);
        QCOMPARE(QStringList(e->FieldNames.begin(), e->FieldNames.begin() + e->FieldCount), fields);
        QStringList loadedKeys;
        for (int f = 0; f < e->FieldCount; ++f)
            for (int k = 0; k < e->ForeignKeyCounts[f]; ++k)
                loadedKeys << e->FieldNames[f] + QLatin1Char('>') + e->ForeignKeys[f][k];
        QCOMPARE(loadedKeys, keys);

        const LoadedModel &model = m_opened.model;
        const auto end = model.TableSlots.begin() + model.TableCount;
        QVERIFY(std::find_if(model.TableSlots.begin(), end, [e](const ElementSlot *slot) {
            return slot->Element.get() == e;
        }) != end);
    }

    // Every key names a field of a table that an object of the sample has.
    void keysNameDesignedFields()
    {
        const LoadedModel &model = m_opened.model;
        QCOMPARE(model.TableCount, 6);
        QSet<QString> designed;
        for (int t = 0; t < model.TableCount; ++t) {
            const body &e = *model.TableSlots[t]->Element;
            for (int f = 0; f < e.FieldCount; ++f)
                designed << e.TableName + QLatin1Char('.') + e.FieldNames[f];
        }
        for (int t = 0; t < model.TableCount; ++t) {
            const body &e = *model.TableSlots[t]->Element;
            for (int f = 0; f < e.FieldCount; ++f)
                for (int k = 0; k < e.ForeignKeyCounts[f]; ++k)
                    QVERIFY2(designed.contains(e.ForeignKeys[f][k]),
                        qPrintable(e.TableName + QLatin1Char('.') + e.FieldNames[f] + QStringLiteral(" -> ")
                            + e.ForeignKeys[f][k]));
        }
    }

    // The sample as the editor shows it: on the canvas, no element over
    // another, every label drawn, every arch running left to right.
    void layout()
    {
        const QRect canvas(0, 0, CanvasSize, CanvasSize);
        for (const list *level : m_levels) {
            std::vector<const body *> elements;
            for (const ElementSlot &slot : level->ElementSlots)
                if (slot.Used)
                    elements.push_back(slot.Element.get());
            for (size_t i = 0; i < elements.size(); ++i) {
                const body &e = *elements[i];
                const QRect box(e.X, e.Y, e.Length, e.Width);
                QVERIFY2(canvas.contains(box), qPrintable(where(e)));
                for (size_t j = i + 1; j < elements.size(); ++j) {
                    const body &o = *elements[j];
                    QVERIFY2(!box.intersects(QRect(o.X, o.Y, o.Length, o.Width)),
                        qPrintable(where(e) + QStringLiteral(" overlaps ") + where(o)));
                }
                if (e.Kind == Object)
                    QVERIFY2(labelFits(e.ID + QLatin1Char(' ') + e.UpperName, e.Length, e.Width), qPrintable(where(e)));
                if (e.Kind == Process) {
                    QVERIFY2(labelFits(e.ID + QChar(0x043F) + QLatin1Char(' ') + e.UpperName, e.Length, e.Width / 2),
                        qPrintable(where(e)));
                    QVERIFY2(labelFits(e.LowerName, e.Length, e.Width / 2), qPrintable(where(e)));
                }
            }
            for (const Arch &a : level->ArchSlots)
                if (a.Used)
                    QVERIFY2(a.First->X + a.First->Length + a.FirstShiftX < a.Second->X + a.SecondShiftX,
                        qPrintable(where(*a.First) + QStringLiteral(" -> ") + where(*a.Second)));
        }
    }

    // A save of the loaded sample writes the sample again: the script is
    // exactly what the editor writes, row for row.
    void saveWritesTheSample_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("Objects") << "Objects";
        QTest::newRow("Arches") << "Arches";
        QTest::newRow("Relations") << "Relations";
    }

    void saveWritesTheSample()
    {
        QFETCH(QString, table);
        const RawFile sample(m_sample);
        const RawFile saved(m_saved);
        QVERIFY(sample.isOpen());
        QVERIFY(saved.isOpen());
        QCOMPARE(sample.createStatement(table), saved.createStatement(table));
        const QStringList expected = sample.rows(table);
        const QStringList written = saved.rows(table);
        QVERIFY(!expected.isEmpty());
        const QString none = QStringLiteral("no row");
        for (qsizetype i = 0; i < std::max(expected.size(), written.size()); ++i) {
            const QString want = expected.value(i, none);
            const QString got = written.value(i, none);
            QVERIFY2(got == want,
                qUtf8Printable(
                    QStringLiteral("row %1: the sample has %2, the save wrote %3").arg(i + 1).arg(want, got)));
        }
    }

private:
    // The loaded element a stored ID names, on the level its path names.
    body *element(const QString &storedId) const
    {
        const qsizetype dot = storedId.lastIndexOf(QLatin1Char('.'));
        list *level = levelOf(dot < 0 ? QString() : storedId.left(dot));
        return level ? FindElement(*level, storedId) : nullptr;
    }

    list *levelOf(const QString &levelId) const
    {
        for (list *level : m_levels)
            if (level->LevelID == levelId)
                return level;
        return nullptr;
    }

    QTemporaryDir m_dir;
    QString m_sample;
    QString m_saved;
    OpenedModel m_opened;
    std::vector<list *> m_levels;
};

QTEST_GUILESS_MAIN(TestSample)
#include "tst_sample.moc"
