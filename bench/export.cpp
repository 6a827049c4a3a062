/*
 * Times whole exports of one generated model, each run into a new folder that is deleted
 * afterwards, and then times the steps of an export one by one over the same levels. The model is
 * built once, before the timing starts. The printed file sizes come from the last run, and the
 * closing line gives the median of the whole exports.
 */
#include "generatedmodel.h"
#include "timing.h"

#include "core/error.h"
#include "model/levelcaption.h"
#include "picture/levelpicture.h"
#include "picture/modelexport.h"
#include "picture/vectorfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int Runs = 3;

struct Sizes
{
    // The total is summed on demand, so it cannot drift from the three parts.
    int files = 0;
    qint64 svg = 0, png = 0, pdf = 0;
    qint64 total() const { return svg + png + pdf; }
};

Sizes sizesOf(const QStringList &files)
{
    Sizes s;
    for (const QString &file : files) {
        const qint64 bytes = QFileInfo(file).size();
        ++s.files;
        // What ends in neither .svg nor .png counts as PDF, so a new kind of exported file would
        // need a branch of its own here.
        if (file.endsWith(QLatin1String(".svg")))
            s.svg += bytes;
        else if (file.endsWith(QLatin1String(".png")))
            s.png += bytes;
        else
            s.pdf += bytes;
    }
    return s;
}

// Each kind of file alone over every level, once: where an export's time goes.
void measureParts(const QList<const list *> &levels, const QString &dir)
{
    // A QDir only names a folder and does not make it, so the folder is made before paths into it
    // go to the writers.
    QDir().mkpath(dir);
    const QDir out(dir);
    auto start = Clock::now();
    // Each picture is destroyed as soon as it is made, so this time covers building and freeing it
    // with no file written.
    for (const list *level : levels)
        LevelPicture picture(*level);
    const double pictures = msSince(start);

    start = Clock::now();
    for (const list *level : levels) {
        // The caption also serves as the file name, so levels need different captions to keep a
        // file each.
        const QString caption = LevelCaption(*level);
        WriteLevelSvg(*level, caption, out.filePath(caption + QStringLiteral(".svg")));
    }
    const double svgs = msSince(start);

    start = Clock::now();
    for (const list *level : levels)
        WriteLevelPng(*level, out.filePath(LevelCaption(*level) + QStringLiteral(".png")));
    const double pngs = msSince(start);

    start = Clock::now();
    WriteModelPdf(levels, out.filePath(QStringLiteral("model.pdf")));
    const double pdf = msSince(start);

    // Every file paints the level again on a canvas of its own.
    std::printf("alone, %d levels: canvas pictures %.0f ms; SVGs %.0f ms, PNGs %.0f ms, PDF %.0f ms, each with its "
                "own pictures\n",
        int(levels.size()), pictures, svgs, pngs, pdf);
    std::fflush(stdout);
}

} // namespace

// Exports a generated model of 40 levels of 250 elements and 250 arches as
// --export does: an SVG and a PNG per level and the model's PDF.
int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is constructed, so the default
    // must be set before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }

    GeneratedModelShape shape;
    shape.Levels = 40;
    shape.ElementsPerLevel = 250;
    const auto root = GenerateModel(shape);
    const ModelCounts counts = CountModel(*root);
    std::printf("model: %d levels, %d elements, %d arches\n", counts.Levels, counts.Elements, counts.Arches);

    try {
        std::vector<double> times;
        Sizes sizes;
        for (int run = 0; run < Runs; ++run) {
            // A fresh folder each run: every file is made, none replaced.
            const QString out = dir.filePath(QStringLiteral("run%1").arg(run));
            const auto start = Clock::now();
            const QStringList files = ExportModel(*root, out);
            times.push_back(msSince(start));
            // The sizes are read from disk, so this must come before the folder is removed.
            sizes = sizesOf(files);
            std::printf("run %d: %.0f ms\n", run + 1, times.back());
            std::fflush(stdout);
            QDir(out).removeRecursively();
        }
        std::printf("files: %d, %.1f MB (SVG %.1f MB, PNG %.1f MB, PDF %.1f MB)\n", sizes.files,
            sizes.total() / 1e6, sizes.svg / 1e6, sizes.png / 1e6, sizes.pdf / 1e6);
        // Runs after the whole exports, so its work is in none of their times.
        measureParts(LevelsDepthFirst(*root), dir.filePath(QStringLiteral("parts")));
        std::printf("export: %.0f ms\n", median(times));
    } catch (const platform::Error &e) {
        std::fprintf(stderr, "bench_export: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
