#include "widgets/handler.h"

#include "core/error.h"
#include "widgets/seams.h"

#include <map>

namespace platform {

namespace {

std::map<int, AfterHandlerHook> &hooks()
{
    static std::map<int, AfterHandlerHook> h;
    return h;
}

int depth = 0;

void showError(const QString &text)
{
    // The last guard: a box with no text tells the user nothing at all.
    seams().errorBox(text.trimmed().isEmpty() ? UnexplainedFailure() : text);
}

} // namespace

QString UnexplainedFailure()
{
    return QStringLiteral("The command was not done, and no reason was given.");
}

void runHandler(const std::function<void()> &handler)
{
    ++depth;
    try {
        handler();
    } catch (const Error &e) {
        showError(e.message());
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    } catch (...) {
        showError(QString());
    }
    --depth;
    // Nested handlers (a menu command run inside the press that opened the
    // menu) leave the repaint to the outermost one.
    if (depth == 0) {
        for (const auto &[id, hook] : hooks())
            hook();
    }
}

int addAfterHandlerHook(AfterHandlerHook hook)
{
    static int nextId = 0;
    hooks().emplace(++nextId, std::move(hook));
    return nextId;
}

void removeAfterHandlerHook(int id)
{
    hooks().erase(id);
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("procmodeler"));
    // Ties the windows to the installed desktop entry and its icon.
    setDesktopFileName(QStringLiteral("procmodeler"));
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool result = false;
    runHandler([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace platform
