#include "timing.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QWindow>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace {

// The floor: the least a Qt program does to show a main window, quitting at
// the first turn of its event loop with nothing left to do, as the editor
// does when it is asked to. The benchmark runs its own binary for it.
int minimalWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &app, [&] {
        if (!window.windowHandle()->isExposed())
            return;
        std::puts("idle");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return app.exec();
}

const char *const MinimalFlag = "--minimal-window";

struct Run
{
    double idleMs = 0;  // from the spawn to the "idle" line
    double exitMs = 0;  // from the spawn to the end of the process
    double peakMiB = 0; // the process's peak resident set
};

// Starts a program, times it to its "idle" line and its end, and takes its
// peak resident set from the kernel.
Run runOnce(const std::vector<std::string> &command)
{
    int out[2];
    if (pipe(out) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<char *> argv;
    for (const std::string &a : command)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    Run run;
    pid_t pid = 0;
    const auto start = Clock::now();
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, size_t(n));
        if (run.idleMs == 0 && said.find("idle\n") != std::string::npos)
            run.idleMs = msSince(start);
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.exitMs = msSince(start);
    run.peakMiB = usage.ru_maxrss / 1024.0;
    if (run.idleMs == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not reach an idle window (status %d): %s\n", argv[0], status, said.c_str());
        std::exit(1);
    }
    return run;
}

struct Series
{
    const char *name;
    std::vector<std::string> command;
    std::vector<double> idleMs, exitMs, peakMiB;

    void add(const Run &run)
    {
        idleMs.push_back(run.idleMs);
        exitMs.push_back(run.exitMs);
        peakMiB.push_back(run.peakMiB);
    }
    void print() const
    {
        std::printf("%-18s start median %.1f ms (%.1f-%.1f), to its end %.1f ms, peak memory %.1f MiB\n", name,
            median(idleMs), *std::min_element(idleMs.begin(), idleMs.end()),
            *std::max_element(idleMs.begin(), idleMs.end()), median(exitMs), median(peakMiB));
    }
};

std::string selfPath()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        std::perror("/proc/self/exe");
        std::exit(1);
    }
    return std::string(path, size_t(n));
}

} // namespace

// The editor's start to its first idle turn with the main window shown,
// against a minimal Qt main window started the same way in the same run:
// each started RUNS times (default 15), alternating, after one start of
// each that is not counted (it fills the file caches).
int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], MinimalFlag) == 0)
        return minimalWindow(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    // Both programs start as a first-time user's would: settings, recovery
    // copies and the canvas bitmap in a home of the run's own.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    for (const char *xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        unsetenv(xdg);
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    if (mkdir(runtime.toLocal8Bit().constData(), 0700) != 0)
        return 1;
    setenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit().constData(), 1);
    setenv("PROCMODELER_CANVAS_BMP", home.filePath(QStringLiteral("1.bmp")).toLocal8Bit().constData(), 1);
    setenv("PROCMODELER_QUIT_WHEN_IDLE", "1", 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    Series minimal{"minimal Qt window", {selfPath(), MinimalFlag}, {}, {}, {}};
    Series editor{"editor", {PROCMODELER_PROGRAM}, {}, {}, {}};
    std::printf("platform: %s, %d starts of each, alternating\n", std::getenv("QT_QPA_PLATFORM"), runs);
    runOnce(minimal.command);
    runOnce(editor.command);
    for (int i = 0; i < runs; ++i) {
        // Who goes first alternates too, so that neither always follows
        // the other's file reads.
        Series &first = i % 2 ? editor : minimal;
        Series &second = i % 2 ? minimal : editor;
        first.add(runOnce(first.command));
        second.add(runOnce(second.command));
    }
    minimal.print();
    editor.print();

    const double startMs = median(editor.idleMs);
    const double memoryMiB = median(editor.peakMiB);
    std::printf("start: %.1f ms (%.2f x minimal Qt window), memory: %.1f MiB (%.2f x)\n", startMs,
        startMs / median(minimal.idleMs), memoryMiB, memoryMiB / median(minimal.peakMiB));
    return 0;
}
