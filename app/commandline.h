#pragma once

#include <QString>

#include <optional>

// What the command line asks for. The options that run without a window
// (--help, --version, --new-database, --export) and a command line that is
// wrong end the program with exitCode; otherwise the editor starts and
// opens model, when one was named.
struct CommandLine
{
    std::optional<int> exitCode;
    QString model;
};

CommandLine RunCommandLine(int argc, char **argv);
