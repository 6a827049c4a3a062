#include "generatedmodel.h"
#include "timing.h"

#include "core/error.h"
#include "database/database.h"
#include "storage/modelfile.h"
#include "storage/modelrows.h"
#include "storage/schema.h"
#include "storage/writer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <variant>
#include <vector>

namespace {

// The floor of the same work: the SQLite C library alone, with statements
// prepared once and bound by position, in one transaction.
class Floor
{
public:
    explicit Floor(const QString &path) : m_path(QFile::encodeName(path)) { }

    double save(const ModelRows &rows)
    {
        sqlite3 *db = open(SQLITE_OPEN_READWRITE);
        const auto start = Clock::now();
        exec(db, "begin immediate");
        for (const QString &statement : TableStatements())
            exec(db, statement.toUtf8().constData());
        sqlite3_stmt *objects = prepare(db, "insert into Objects values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        sqlite3_stmt *arches = prepare(db, "insert into Arches values (?, ?, ?, ?, ?, ?)");
        sqlite3_stmt *relations = prepare(db, "insert into Relations values (?, ?)");
        for (const ModelRows::Row &row : rows.rows) {
            if (const auto *o = std::get_if<ObjectRow>(&row)) {
                text(objects, 1, o->ID);
                text(objects, 2, o->UpperName);
                text(objects, 3, o->LowerName);
                text(objects, 4, o->TableName);
                const int numbers[] = {o->X, o->Y, o->Width, o->Length, o->SwitchNum};
                for (int i = 0; i < 5; ++i)
                    sqlite3_bind_int(objects, 5 + i, numbers[i]);
                step(db, objects);
            } else if (const auto *a = std::get_if<ArchRow>(&row)) {
                text(arches, 1, a->FirstObj_ID);
                text(arches, 2, a->SecondObj_ID);
                const int numbers[] = {a->FirstShiftX, a->FirstShiftY, a->SecondShiftX, a->SecondShiftY};
                for (int i = 0; i < 4; ++i)
                    sqlite3_bind_int(arches, 3 + i, numbers[i]);
                step(db, arches);
            } else {
                const auto &r = std::get<RelationRow>(row);
                text(relations, 1, r.FirstField);
                text(relations, 2, r.SecondField);
                step(db, relations);
            }
        }
        for (sqlite3_stmt *s : {objects, arches, relations})
            sqlite3_finalize(s);
        exec(db, "commit");
        const double ms = msSince(start);
        sqlite3_close(db);
        return ms;
    }

    // Opening included, as a load opens its own connection.
    double load()
    {
        const auto start = Clock::now();
        sqlite3 *db = open(SQLITE_OPEN_READONLY);
        exec(db, "begin");
        qint64 seen = 0;
        for (const char *table : {"Objects", "Arches", "Relations"}) {
            sqlite3_stmt *s = prepare(db, QByteArray("select * from ").append(table).append(" order by rowid"));
            const int columns = sqlite3_column_count(s);
            int rc;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                for (int c = 0; c < columns; ++c) {
                    if (sqlite3_column_type(s, c) == SQLITE_INTEGER) {
                        seen += sqlite3_column_int64(s, c);
                    } else {
                        const QString value(reinterpret_cast<const QChar *>(sqlite3_column_text16(s, c)),
                            sqlite3_column_bytes16(s, c) / qsizetype(sizeof(QChar)));
                        seen += value.size();
                    }
                }
            }
            if (rc != SQLITE_DONE)
                fail(db);
            sqlite3_finalize(s);
        }
        exec(db, "commit");
        sqlite3_close(db);
        const double ms = msSince(start);
        m_seen = seen;
        return ms;
    }

private:
    sqlite3 *open(int flags)
    {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(m_path.constData(), &db, flags, nullptr) != SQLITE_OK)
            fail(db);
        return db;
    }
    [[noreturn]] static void fail(sqlite3 *db)
    {
        throw platform::Error(QStringLiteral("floor: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    }
    static void exec(sqlite3 *db, const char *sql)
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(db);
    }
    static sqlite3_stmt *prepare(sqlite3 *db, const QByteArray &sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s, nullptr) != SQLITE_OK)
            fail(db);
        return s;
    }
    static void text(sqlite3_stmt *s, int at, const QString &value)
    {
        sqlite3_bind_text16(s, at, value.isNull() ? static_cast<const void *>(u"") : value.utf16(), int(value.size() * sizeof(QChar)),
            SQLITE_STATIC);
    }
    static void step(sqlite3 *db, sqlite3_stmt *s)
    {
        if (sqlite3_step(s) != SQLITE_DONE)
            fail(db);
        sqlite3_reset(s);
    }

    QByteArray m_path;
    qint64 m_seen = 0;
};

struct Result
{
    ModelCounts counts;
    double saveMs = 0;
    double loadMs = 0;
    double firstLoadMs = 0; // the cold one, with the allocator and the file's pages not yet warm
    double floorSaveMs = 0;
    double floorLoadMs = 0;
};

// Saves the model into a new model file and loads it again, runs times; every
// save after the first replaces the model the one before wrote, as a save
// from the editor does. Each load must give back the saved model. The floor
// writes and reads the same rows in a file of its own, in the same rounds.
// The first round is cold, and about twice as slow at every size: with
// three rounds the median would be the second, still half warm, of the
// largest model against the fourth of seven of the smallest.
Result measure(const QString &path, const GeneratedModelShape &shape, int runs)
{
    const auto root = GenerateModel(shape);
    const QString expected = ModelFingerprint(*root);
    CreateModelFileFor(path, {root.get()});
    const QString floorPath = path + QStringLiteral(".floor");
    CreateModelDatabase(floorPath);
    Floor floor(floorPath);

    platform::Connection connection;
    connection.setConnectionString(platform::Connection::connectionStringFor(path));
    connection.Open();
    platform::Query query(connection);

    Result result;
    result.counts = CountModel(*root);
    std::vector<double> saves, loads, floorSaves, floorLoads;
    qint64 revision = 0;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        revision = ModelWriter(connection, query).save(*root, revision).Number;
        saves.push_back(msSince(start));

        start = Clock::now();
        OpenedModel opened = OpenModel(path);
        loads.push_back(msSince(start));
        if (ModelFingerprint(*opened.model.RootLevel) != expected)
            throw platform::Error(QStringLiteral("the loaded model differs from the saved one"));

        floorSaves.push_back(floor.save(CollectModelRows(*root)));
        floorLoads.push_back(floor.load());
    }
    result.saveMs = median(saves);
    result.loadMs = median(loads);
    result.firstLoadMs = loads.front();
    result.floorSaveMs = median(floorSaves);
    result.floorLoadMs = median(floorLoads);
    return result;
}

} // namespace

// Saves and loads generated models through the real save and load: one of
// about 10,000 elements, one four and one sixteen times larger. Beside
// each, the SQLite C library writes and reads the same rows. "bench_storage
// small" measures only the first, "bench_storage huge" only the last, for a
// profiler.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool smallOnly = app.arguments().contains(QStringLiteral("small"));
    const bool hugeOnly = app.arguments().contains(QStringLiteral("huge"));
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }

    GeneratedModelShape small;
    small.Levels = 40;
    small.ElementsPerLevel = 250;
    small.DesignedTables = 100;
    GeneratedModelShape large = small;
    large.Levels = 160;
    // Four times 100 tables would pass what a load takes (MaxTableSlots).
    large.DesignedTables = MaxTableSlots;
    large.Seed = 2;
    GeneratedModelShape huge = large;
    huge.Levels = 640;
    huge.Seed = 3;

    try {
        const auto print = [](const Result &r) {
            std::printf("elements: %d, arches: %d, levels: %d, tables: %d, keys: %d, save: %.0f ms (floor %.0f ms), "
                        "load: %.0f ms (first %.0f ms, floor %.0f ms)\n",
                r.counts.Elements, r.counts.Arches, r.counts.Levels, r.counts.Tables, r.counts.Keys, r.saveMs,
                r.floorSaveMs, r.loadMs, r.firstLoadMs, r.floorLoadMs);
            std::fflush(stdout);
        };
        if (hugeOnly) {
            print(measure(dir.filePath(QStringLiteral("huge.db")), huge, 5));
            return 0;
        }
        const Result s = measure(dir.filePath(QStringLiteral("small.db")), small, 7);
        print(s);
        if (!smallOnly) {
            const Result l = measure(dir.filePath(QStringLiteral("large.db")), large, 5);
            print(l);
            const Result h = measure(dir.filePath(QStringLiteral("huge.db")), huge, 5);
            print(h);
            for (const Result *r : {&l, &h})
                std::printf("%dx elements: save %.2fx, load %.2fx of the smallest (goal for a load: at most %s)\n",
                    r->counts.Elements / s.counts.Elements, r->saveMs / s.saveMs, r->loadMs / s.loadMs,
                    r == &l ? "4.4x" : "18x");
        }
        std::printf("save: %.0f ms (%.2f x floor), load: %.0f ms (%.2f x floor)\n", s.saveMs,
            s.saveMs / s.floorSaveMs, s.loadMs, s.loadMs / s.floorLoadMs);
    } catch (const platform::Error &e) {
        std::fprintf(stderr, "bench_storage: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
