#include "generatedmodel.h"
#include "timing.h"

#include "history/modelhistory.h"
#include "model/state.h"
#include "recovery/recoverykeeper.h"
#include "storage/modelfile.h"
#include "storage/modelrows.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Writes = 20;

// The longest time between two ticks of a 1 ms timer: how long the event
// loop, and with it every repaint and key press, was kept waiting.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
            m_last = now;
        });
    }
    void start()
    {
        m_last = Clock::now();
        m_longest = 0;
        m_timer.start();
    }
    double longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
};

body &firstElementOf(list &level)
{
    for (ElementSlot &slot : level.ElementSlots)
        if (slot.Used)
            return *slot.Element;
    std::abort();
}

} // namespace

// The recovery copy of the generated 10,000-element model, kept while it is
// edited: how long the worker takes to write one, and how long the event
// loop stalls meanwhile (taking the model's rows included).
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The copies go to a folder of the run's own, never the user's.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QGuiApplication app(argc, argv);

    DiagramState model;
    model.RootLevel = GenerateModel(GeneratedModelShape{});
    model.CurrentLevel = model.RootLevel.get();
    const ModelCounts counts = CountModel(*model.RootLevel);
    std::printf("model: %d levels, %d elements, %d arches, %d tables\n", counts.Levels, counts.Elements, counts.Arches,
        counts.Tables);

    std::vector<double> collectMs;
    for (int i = 0; i < 5; ++i) {
        const Clock::time_point start = Clock::now();
        CollectModelRows(*model.RootLevel);
        collectMs.push_back(msSince(start));
    }
    std::printf("rows taken on the GUI thread: median %.2f ms\n", median(collectMs));

    ModelHistory history(model);
    RecoveryKeeper keeper(model, history);
    QString failure;
    QObject::connect(&keeper, &RecoveryKeeper::failed, [&failure](const QString &message) { failure = message; });

    StallMeter stalls;
    stalls.start();
    std::vector<double> writeMs, keptMs;
    body &element = firstElementOf(*model.RootLevel);
    for (int i = 0; i < Writes && failure.isEmpty(); ++i) {
        // A change through the history, then the event loop runs until the
        // copy of it is in place.
        const Clock::time_point changed = Clock::now();
        history.record(*model.RootLevel, ChangeKind::Name,
            [&element, i] { element.UpperName = QStringLiteral("Исполнитель %1").arg(i); });
        QEventLoop loop;
        QObject::connect(&keeper, &RecoveryKeeper::written, &loop, &QEventLoop::quit);
        QObject::connect(&keeper, &RecoveryKeeper::failed, &loop, &QEventLoop::quit);
        loop.exec();
        if (failure.isEmpty()) {
            writeMs.push_back(keeper.lastWriteMs());
            keptMs.push_back(msSince(changed));
        }
    }
    const double stall = stalls.longestMs();
    if (!failure.isEmpty()) {
        std::printf("FAIL: %s\n", qPrintable(failure));
        return 1;
    }

    OpenedModel copy = OpenModel(keeper.copyPath(), OpenMode::ReadOnly);
    const bool same = ModelFingerprint(*copy.model.RootLevel) == ModelFingerprint(*model.RootLevel);
    std::printf("%s: the last copy loads as the model\n", same ? "ok" : "FAIL");
    if (!same)
        return 1;

    std::printf("writes: %zu, median %.1f ms, longest %.1f ms\n", writeMs.size(), median(writeMs),
        *std::max_element(writeMs.begin(), writeMs.end()));
    std::printf("from a change to its copy in place: median %.0f ms, longest %.0f ms\n", median(keptMs),
        *std::max_element(keptMs.begin(), keptMs.end()));
    std::printf("recovery write: %.1f ms, longest stall: %.1f ms\n", median(writeMs), stall);
    return 0;
}
