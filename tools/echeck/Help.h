#pragma once

#include "Commands.h"

#include <QStringList>
#include <span>

// The command line around the commands: finding the command, checking its options against its
// table, and what is made from the table (help, man page, bash completion).
namespace Help {
// Runs `echeck ARGS...` and returns the exit status.
int dispatch(std::span<const Command> commands, const QStringList& args);

QString commandHelp(const Command& command);
QString manPage(std::span<const Command> commands);
QString bashCompletion(std::span<const Command> commands);
} // namespace Help
