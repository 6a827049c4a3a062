// Export and import of the generated 10,000-element model as BPMN: the
// document made from the tree, and a new model file made from the document.
// With a FILE argument the exported document is also kept there, for an
// independent reader.
#include "generatedmodel.h"
#include "timing.h"

#include "bpmn/bpmnexport.h"
#include "bpmn/bpmnimport.h"
#include "core/error.h"
#include "storage/modelfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        const auto root = GenerateModel(GeneratedModelShape{});
        const QString expected = ModelFingerprint(*root);
        const ModelCounts counts = CountModel(*root);
        QTemporaryDir dir;
        const QString bpmn = dir.filePath(QStringLiteral("model.bpmn"));
        std::vector<double> exports, imports;
        qint64 bytes = 0;
        for (int run = 0; run < 5; ++run) {
            auto start = Clock::now();
            ExportBpmnFile(*root, bpmn);
            exports.push_back(msSince(start));
            bytes = QFile(bpmn).size();

            const QString model = dir.filePath(QStringLiteral("model%1.db").arg(run));
            start = Clock::now();
            ImportBpmnFile(bpmn, model);
            imports.push_back(msSince(start));
            if (ModelFingerprint(*OpenModel(model).model.RootLevel) != expected)
                throw platform::Error(QStringLiteral("the imported model differs from the exported one"));
        }
        if (argc > 1) {
            QFile::remove(QString::fromLocal8Bit(argv[1]));
            QFile::copy(bpmn, QString::fromLocal8Bit(argv[1]));
        }
        std::printf("%d levels, %d elements, %d arches; BPMN file %.1f MiB\n", counts.Levels, counts.Elements,
            counts.Arches, double(bytes) / (1024 * 1024));
        std::printf("bpmn export: %.1f ms, import: %.1f ms\n", median(exports), median(imports));
    } catch (const platform::Error &e) {
        std::fprintf(stderr, "bench_bpmn: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
