#pragma once

#include <functional>

class QWidget;

// Runs one window command. A failure never crosses the event loop: its text goes to the
// program's default error box and the program keeps running. Returns false when it failed.
bool runCommand(QWidget* parent, const std::function<void()>& command);
