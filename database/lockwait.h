#pragma once

#include <functional>

namespace platform {

// What runs between two short tries for a lock that another session holds,
// so that a wait of seconds does not freeze the windows. The program lets
// them repaint here; with none set (the command line, a worker thread) the
// tries follow each other at once.
using WhileLocked = std::function<void()>;
void setWhileLocked(WhileLocked hook);

// Runs the hook; a wait begun inside it (a repaint that reads the model
// database) does not run it again.
void whileLocked();

} // namespace platform
