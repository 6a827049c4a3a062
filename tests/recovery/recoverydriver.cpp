// The child process of tst_recovery's editor case: the editor's windows,
// whose model changes on a timer through the editor's own commands until
// the test kills it.
//
//   recoverydriver CHANGES [FILE]
//
// With FILE, the model of that file is loaded through the Load button first.
// Messages the editor would show are written as "told " and the text.
// Writes "written" on stdout after each recovery copy, and once a copy
// holds every change, "kept " and the digest of the model's fingerprint;
// each line flushed at once.

#include "app/Unit1.h"
#include "app/forms.h"
#include "bench/generatedmodel.h"
#include "recovery/recoverykeeper.h"
#include "recovery/recoveryorigin.h"
#include "widgets/handler.h"
#include "widgets/seams.h"

#include <QDateTime>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// One change of a kind chosen by its number: a named process, a named
// object or a switch, made as the buttons and dialogs make them.
void change(int number)
{
    ElementCommands &commands = Form1->commands();
    // Where the element made next goes.
    ElementSlot &made = Form1->CurrentLevel->ElementSlots[*FirstFreeSlot(*Form1->CurrentLevel)];
    switch (number % 3) {
    case 0:
        commands.newProcess();
        commands.nameProcess(
            made, QStringLiteral("Исполнитель %1").arg(number), QStringLiteral("Действие %1").arg(number));
        break;
    case 1:
        commands.newObject();
        commands.nameObject(made, QStringLiteral("Документ %1").arg(number));
        break;
    default:
        commands.newSwitch(2);
        break;
    }
}

} // namespace

int main(int argc, char **argv)
{
    platform::Application app(argc, argv);
    const int changes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    platform::seams().errorBox = [](const QString &text) { say(QStringLiteral("told ") + text); };
    platform::seams().messageBox = platform::seams().errorBox;
    CreateForms();
    Form1->show();
    if (argc > 2) {
        const QString file = QString::fromLocal8Bit(argv[2]);
        platform::seams().openFile = [file](QWidget *, const QString &) { return file; };
        Form1->LoadButton->click();
    }
    RecoveryKeeper &keeper = Form1->recovery();

    int made = 0;
    QDateTime lastChange;
    bool kept = false;
    QObject::connect(&keeper, &RecoveryKeeper::written, [&] {
        say(QStringLiteral("written"));
        // A copy taken after the last change holds every change.
        if (kept || made < changes || ReadRecoveryOrigin(keeper.copyPath()).writtenAt <= lastChange)
            return;
        kept = true;
        say(QStringLiteral("kept ") + FingerprintDigest(ModelFingerprint(*Form1->RootLevel)));
    });
    QObject::connect(&keeper, &RecoveryKeeper::failed, [](const QString &message) {
        say(QStringLiteral("failed ") + message);
    });

    QTimer changing;
    changing.setInterval(200);
    QObject::connect(&changing, &QTimer::timeout, [&] {
        change(made++);
        lastChange = QDateTime::currentDateTimeUtc();
        if (made == changes)
            changing.stop();
    });
    changing.start();
    return app.exec();
}
