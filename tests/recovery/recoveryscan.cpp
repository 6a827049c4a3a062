// The child process of tst_recovery's hostile-folder cases: one start's
// offer of the recovery folder, run where a hang, a leak of descriptors or
// a growing read harms only this process, which the test may kill.
//
//   recoveryscan restore|discard|later
//
// Writes, each line flushed at once: "told " and each message, "asked "
// and the question (line breaks as "\n"), "fds " and the descriptors open
// while it is asked, "scanned " and the milliseconds from start to the
// question, and last "restored " and the copy, or "none".

#include "recovery/recoveryoffer.h"
#include "widgets/seams.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

namespace {

void say(const QString &what, QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    std::fputs(qPrintable(what + QLatin1Char(' ') + text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString given = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const platform::RestoreAnswer answer = given == QLatin1String("restore") ? platform::RestoreAnswer::Restore
        : given == QLatin1String("discard")                                  ? platform::RestoreAnswer::Discard
                                                                             : platform::RestoreAnswer::Later;
    QElapsedTimer clock;
    clock.start();
    platform::seams().messageBox = [](const QString &text) { say(QStringLiteral("told"), text); };
    platform::seams().errorBox = platform::seams().messageBox;
    platform::seams().restoreQuestion = [&](QWidget *, const QString &text) {
        say(QStringLiteral("scanned"), QString::number(clock.elapsed()));
        say(QStringLiteral("fds"), QString::number(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size()));
        say(QStringLiteral("asked"), text);
        return answer;
    };
    const std::optional<RestoredModel> restored = OfferRecovery(nullptr);
    say(restored ? QStringLiteral("restored") : QStringLiteral("none"), restored ? restored->copy.file : QString());
    return 0;
}
