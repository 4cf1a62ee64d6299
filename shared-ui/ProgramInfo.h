#pragma once

#include <optional>

class QWidget;

// `--help` and `--version` of a windowed program, answered before any window (and without a
// display). The exit status when one was answered; nothing when the program is to start.
struct ProgramInfo {
    const char* name;     // "Drafton"
    const char* command;  // "drafton"
    const char* operands; // "[FILE]" or ""
    const char* summary;  // one line
    const char* details;  // operands and environment, may be empty
};
std::optional<int> AnswerInfoOptions(int argc, char** argv, const ProgramInfo& info);

// Moves a main window to NORVANE_WINDOW_AT="X,Y" (screen pixels) when that is set: a script that
// starts both programs places them side by side. Nothing changes without it.
void ApplyStartPosition(QWidget& window);
