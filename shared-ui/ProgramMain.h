#pragma once

#include <QString>
#include <functional>

// The skeleton both programs' main() share.
namespace ProgramMain {
// The names the settings store and the windows use ("Norvane", then the program's own).
void setNames(const QString& name, const QString& displayName);

// SIGTERM, SIGINT and SIGHUP (a session that ends, a kill) become an ordinary quit of the event
// loop, so that everything the program does on quitting (saving its settings, keeping typed
// changes) still happens.
void quitOnTerminationSignals();
// The main event loop, unless a termination signal came while the program was starting; then
// `atEnd`, however the loop ended (the main window closed, a termination signal, even one that
// came during the start), so that the program keeps what closing its main window keeps.
int exec(const std::function<void()>& atEnd);

// Runs `body` (which builds the program and runs the event loop) and returns its exit code. A
// failure, at the start or out of the event loop, is shown in the default error box and ends
// the program with 1.
int run(const std::function<int()>& body);
} // namespace ProgramMain
