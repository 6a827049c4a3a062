/*
 * Stores one process-wide hook and runs it on the calling thread, without nesting.
 */
#include "database/lockwait.h"

namespace platform {

namespace {

WhileLocked &hook()
{
    static WhileLocked h;
    return h;
}

thread_local bool running = false;

} // namespace

void setWhileLocked(WhileLocked h)
{
    hook() = std::move(h);
}

void whileLocked()
{
    if (running || !hook())
        return;
    running = true;
    // Clears the flag even if the hook throws, so later waits still run it.
    struct Done
    {
        ~Done() { running = false; }
    } done;
    hook()();
}

} // namespace platform
