#pragma once

#include <optional>

// The options that run without a window: --help and --new-database FILE.
// Answers the exit code when the arguments asked for one of them, nothing
// when the editor is to start (the arguments then go to the window system).
std::optional<int> RunCommandLine(int argc, char **argv);
