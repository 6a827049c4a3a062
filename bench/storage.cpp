#include "generatedmodel.h"
#include "timing.h"

#include "platform/database.h"
#include "platform/error.h"
#include "storage/modelfile.h"
#include "storage/writer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Result
{
    ModelCounts counts;
    double saveMs = 0;
    double loadMs = 0;
};

// Saves the model into a new model file and loads it again, runs times; every
// save after the first replaces the model the one before wrote, as a save
// from the editor does. Each load must give back the saved model.
Result measure(const QString &path, const GeneratedModelShape &shape, int runs)
{
    const auto root = GenerateModel(shape);
    const QString expected = ModelFingerprint(*root);
    CreateModelFileFor(path, {root.get()});

    platform::Connection connection;
    connection.setConnectionString(platform::Connection::connectionStringFor(path));
    connection.Open();
    platform::Query query(connection);

    Result result;
    result.counts = CountModel(*root);
    std::vector<double> saves, loads;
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
    }
    result.saveMs = median(saves);
    result.loadMs = median(loads);
    return result;
}

} // namespace

// Saves and loads generated models through the real save and load: one of
// about 10,000 elements and one four times larger. "bench_storage small"
// measures only the first, for a profiler.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool smallOnly = app.arguments().contains(QStringLiteral("small"));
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

    try {
        const auto print = [](const Result &r) {
            std::printf("elements: %d, arches: %d, levels: %d, tables: %d, keys: %d, save: %.0f ms, load: %.0f ms\n",
                r.counts.Elements, r.counts.Arches, r.counts.Levels, r.counts.Tables, r.counts.Keys, r.saveMs,
                r.loadMs);
            std::fflush(stdout);
        };
        const Result s = measure(dir.filePath(QStringLiteral("small.db")), small, 7);
        print(s);
        if (!smallOnly) {
            const Result l = measure(dir.filePath(QStringLiteral("large.db")), large, 5);
            print(l);
            std::printf("ratio %dx elements: save %.2fx, load %.2fx (goal: at most 5x)\n",
                l.counts.Elements / s.counts.Elements, l.saveMs / s.saveMs, l.loadMs / s.loadMs);
        }
        std::printf("save: %.0f ms, load: %.0f ms\n", s.saveMs, s.loadMs);
    } catch (const platform::Error &e) {
        std::fprintf(stderr, "bench_storage: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
