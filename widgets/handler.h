#pragma once

#include <QApplication>
#include <functional>

namespace platform {

// The single entry of every event handler: runs it, shows any error it
// raises in the critical message box (the program goes on), then lets the
// canvas views repaint what the handler changed.
void runHandler(const std::function<void()> &handler);
// What the box says of an error that came without a text.
QString UnexplainedFailure();

// Connects a signal to a handler entered through runHandler().
template<typename Sender, typename Signal, typename Handler>
void connectHandler(Sender *sender, Signal signal, QObject *context, Handler handler)
{
    QObject::connect(sender, signal, context, [handler](auto &&...) { runHandler(handler); });
}

// Called after every handler; canvas views register here. A hook must not
// add or remove hooks.
using AfterHandlerHook = std::function<void()>;
int addAfterHandlerHook(AfterHandlerHook hook);
void removeAfterHandlerHook(int id);

// The application object. Its notify() is the last catcher for an error
// that escapes an event outside runHandler().
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace platform
