#include "app/forms.h"

#include "app/Unit1.h"
#include "app/commandline.h"
#include "app/idlequit.h"
#include "app/startforms.h"
#include "core/error.h"
#include "database/lockwait.h"
#include "dbdesign/Unit5.h"
#include "dbdesign/Unit6.h"
#include "edit/Unit3.h"
#include "edit/Unit4.h"
#include "edit/Unit7.h"
#include "savewindow/Unit2.h"
#include "widgets/handler.h"
#include "widgets/seams.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <optional>

namespace {

void showFailure(const QString &text)
{
    platform::seams().errorBox(text.trimmed().isEmpty() ? platform::UnexplainedFailure() : text);
}

// Between the short tries for a lock another session holds, the windows
// repaint; what the user does waits for the end of the wait.
void repaintWhileLocked()
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

TForm1 *Form1 = nullptr;
LazyWindow<TForm2> Form2;
LazyWindow<TForm3> Form3;
LazyWindow<TForm4> Form4;
LazyWindow<TForm5> Form5;
TForm6 *Form6 = nullptr;
LazyWindow<TForm7> Form7;

void CreateStartForms()
{
    platform::setWhileLocked(repaintWhileLocked);
    Form1 = new TForm1;
    // The windows the user works in beside the main one are its own, so a
    // window manager keeps them above it; they stay modeless.
    Form3.makeWith([] { return new TForm3(Form1->commands(), Form1); });
    Form4.makeWith([] { return new TForm4(Form1->commands(), Form1); });
    Form5.makeWith([] { return new TForm5(*Form1, Form1->history(), Form1->ADOConnection1, Form1->ADOQuery1, Form1); });
    Form2.makeWith([] { return new TForm2(*Form1, Form1->history(), Form1->ADOConnection1, Form1->ADOQuery1); });
    // Made now: its creation lays out the model as it is at start, and what
    // a layout keeps (the grid's height) carries over to the next one.
    Form6 = new TForm6(*Form1, Form1);
    Form7.makeWith([] { return new TForm7(Form1->commands(), Form1); });
}

void CreateForms()
{
    CreateStartForms();
    Form3.get();
    Form4.get();
    Form5.get();
    Form2.get();
    Form7.get();
}

void DestroyForms()
{
    // The secondary windows may refer to the main one: they go first.
    Form7.destroy();
    delete std::exchange(Form6, nullptr);
    Form2.destroy();
    Form5.destroy();
    Form4.destroy();
    Form3.destroy();
    delete std::exchange(Form1, nullptr);
    platform::setWhileLocked({});
}

void ShowEditor(const QString &model)
{
    Form1->show();
    // A model kept after a crash first: it may be the one the user wants
    // back, and opening the named one then asks about its changes.
    Form1->offerRecovery();
    if (!model.isEmpty())
        Form1->openAtStart(model);
}

int RunApplication(int argc, char **argv)
{
    const CommandLine command = RunCommandLine(argc, argv);
    if (command.exitCode)
        return *command.exitCode;
    // The command line was read above: the window system is given none of
    // it, so that a MODEL named like one of its options stays a MODEL.
    int appArgc = 1;
    platform::Application app(appArgc, argv);
    try {
        // The program's own start makes only what it shows: most sessions
        // never open most dialogs.
        CreateStartForms();
        ShowEditor(command.model);
        std::optional<IdleQuit> idleQuit;
        if (IdleQuit::asked())
            idleQuit.emplace(*Form1);
        app.exec();
    } catch (const platform::Error &e) {
        showFailure(e.message());
    } catch (const std::exception &e) {
        showFailure(QString::fromUtf8(e.what()));
    } catch (...) {
        showFailure(QString());
    }
    DestroyForms();
    return 0;
}
