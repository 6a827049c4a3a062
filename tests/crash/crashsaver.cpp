// The child process of tst_crashsave: saves a generated model over the model
// in a file, and is killed by the test at some moment of that save.
//
//   crashsaver FILE LEVELS ELEMENTS TABLES PREFIX SEED [--without-transaction]
//
// The model is GenerateModel's (bench/generatedmodel.h) for that shape; its
// designed tables must already be in the file. Writes "saving" on stdout
// right before the save starts and "saved" when it has returned, each line
// flushed at once.
//
// --without-transaction is a test-only mode for the test's control case: it
// writes the same statements as ModelWriter::save, in the same order, but
// through a copy of its loop without BeginTrans/CommitTrans, so each
// statement is committed on its own. A kill in the middle then leaves a torn
// model, which shows that the test can see one.

#include "bench/generatedmodel.h"
#include "core/error.h"
#include "database/database.h"
#include "storage/identifiers.h"
#include "storage/schema.h"
#include "storage/writer.h"

#include <QCoreApplication>
#include <QStringList>

#include <array>
#include <cstdio>

namespace {

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// ModelWriter's statements, one autocommit at a time. Test-only: see above.
class UnprotectedWriter
{
public:
    explicit UnprotectedWriter(platform::Query &query) : m_query(query) { }

    void save(list &root)
    {
        for (const QString &statement : TableStatements())
            run(statement, {});
        writeLevel(root, QString());
    }

private:
    void writeLevel(list &level, const QString &path)
    {
        std::array<int, MaxElements> ordinals{};
        std::array<int, 3> counters{};
        for (int i = 0; i < MaxElements; ++i) {
            if (!level.ElementSlots[i].Used)
                continue;
            body &e = *level.ElementSlots[i].Element;
            ordinals[i] = ++counters[e.Kind];
            e.SlotIndex = i;
        }
        for (const Arch &a : level.ArchSlots) {
            if (!a.Used)
                continue;
            run(QStringLiteral("Insert into Arches (FirstObj_ID, SecondObj_ID, FirstShiftX, FirstShiftY, "
                               "SecondShiftX, SecondShiftY) values (:a, :b, :c, :d, :e, :f)"),
                {StoredID(a.First->Kind, ordinals[a.First->SlotIndex], path),
                    StoredID(a.Second->Kind, ordinals[a.Second->SlotIndex], path), a.FirstShiftX, a.FirstShiftY,
                    a.SecondShiftX, a.SecondShiftY});
        }
        counters = {};
        for (ElementSlot &slot : level.ElementSlots) {
            if (!slot.Used)
                continue;
            body &e = *slot.Element;
            if (e.TableMade == 1)
                for (int f = 0; f < e.FieldCount; ++f)
                    for (int k = 0; k < e.ForeignKeyCounts[f]; ++k)
                        run(QStringLiteral("Insert into Relations (FirstField, SecondField) values (:a, :b)"),
                            {e.TableName + QLatin1Char('.') + e.FieldNames[f], e.ForeignKeys[f][k]});
            const int ordinal = ++counters[e.Kind];
            if (e.Kind == Process && e.Decomposed == 1)
                writeLevel(*e.Child, ElementID(path, ordinal));
            run(QStringLiteral("Insert into Objects (ID, UpperName, LowerName, TableName, X, Y, Width, Length, "
                               "SwitchNum) values (:a, :b, :c, :d, :e, :f, :g, :h, :i)"),
                {StoredID(e.Kind, ordinal, path), e.UpperName, e.LowerName, e.TableMade == 1 ? e.TableName : QString(),
                    e.X, e.Y, e.Width, e.Length, e.SwitchNum});
        }
    }

    void run(const QString &statement, const QVariantList &values)
    {
        m_query.Close();
        m_query.SQL = QStringList{statement};
        m_query.clearParameters();
        for (int i = 0; i < values.size(); ++i)
            m_query.setParameter(QString(QLatin1Char(char('a' + i))), values[i]);
        m_query.ExecSQL();
    }

    platform::Query &m_query;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 6 || args.size() > 7 || (args.size() == 7 && args[6] != QLatin1String("--without-transaction"))) {
        std::fprintf(stderr, "usage: crashsaver FILE LEVELS ELEMENTS TABLES PREFIX SEED [--without-transaction]\n");
        return 2;
    }
    GeneratedModelShape shape;
    shape.Levels = args[1].toInt();
    shape.ElementsPerLevel = args[2].toInt();
    shape.DesignedTables = args[3].toInt();
    shape.TablePrefix = args[4];
    shape.Seed = args[5].toUInt();
    const bool withoutTransaction = args.size() == 7;

    try {
        const auto root = GenerateModel(shape);
        platform::Connection connection;
        connection.setConnectionString(platform::Connection::connectionStringFor(args[0]));
        connection.Open();
        platform::Query query(connection);
        say("saving");
        if (withoutTransaction)
            UnprotectedWriter(query).save(*root);
        else
            ModelWriter(connection, query).save(*root, ReadRevision(connection, query).Number);
        say("saved");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "crashsaver: %s\n", e.what());
        return 1;
    }
    return 0;
}
