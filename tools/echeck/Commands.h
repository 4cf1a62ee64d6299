#pragma once

#include "core/Error.h"

#include <QStringList>
#include <span>

// Each subcommand takes its arguments (without the program and command names) and returns the
// process exit code. Output goes to stdout, errors to stderr.
using CommandFn = int (*)(const QStringList& args);

// One "--name" of a command: with a value (named by `value`) or, when `value` is null, a flag.
struct OptionSpec {
    const char* name;
    const char* value;
    const char* help;
};

// A command's whole interface: what `--help`, the man page, the bash completion and the check of
// the arguments are made from.
struct Command {
    const char* name;
    const char* operands; // positional arguments, as shown in the usage line
    const char* summary;
    std::span<const OptionSpec> options;
    const char* exitStatus; // "0 ...; 1 ...; 2 ..."
    CommandFn run;
};

// A command line that does not fit the command: the usage of the command follows the message.
class UsageError : public Error {
public:
    using Error::Error;
};

// Registered subcommands; subsystems add theirs to the table in main.cpp.
int cmdWrite(const QStringList& args);
int cmdRead(const QStringList& args);
int cmdSetting(const QStringList& args);
int cmdAccount(const QStringList& args);
int cmdRouting(const QStringList& args);
int cmdMicr(const QStringList& args);
int cmdWords(const QStringList& args);
int cmdSend(const QStringList& args);
int cmdReceive(const QStringList& args);
