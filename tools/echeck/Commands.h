#pragma once

#include <QStringList>

// Each subcommand takes its arguments (without the program and command names) and returns the
// process exit code. Output goes to stdout, errors to stderr.
using CommandFn = int (*)(const QStringList& args);

struct Command {
    const char* name;
    const char* usage;
    CommandFn run;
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
int cmdPrint(const QStringList& args);
