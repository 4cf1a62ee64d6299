/*
 * Answers --help and --version before any window exists, printing to standard output and giving
 * exit status 0. Separately, reads NORVANE_WINDOW_AT to place a main window.
 */
#include "ProgramInfo.h"

#include "core/Version.h"

#include <QStringList>
#include <QWidget>
#include <cstdio>
#include <cstring>

std::optional<int> AnswerInfoOptions(int argc, char** argv, const ProgramInfo& info) {
    // The first info option found wins. Any other argument is skipped here.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--version") == 0) {
            std::printf("%s %s\n", info.name, Version::text().toUtf8().constData());
            return 0;
        }
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::printf("usage: %s [OPTION...] %s\n%s\n\n"
                        "Options:\n"
                        "  -h, --help                this help\n"
                        "  --version                 the version, as the window shows it\n"

                        "  and Qt's own options (-platform, -style, ...)\n\n"
                        "Environment:\n"
                        "  NORVANE_HOME              the data folder (tables, In/, Out/, Done/)\n"
                        "  NORVANE_SETTINGS_FILE     a settings file instead of the per-user "
                        "settings\n"
                        "  NORVANE_WINDOW_AT=X,Y     where the window opens\n%s",
                        info.command, info.operands, info.summary, info.details);
            return 0;
        }
    }
    // No info option was given, so the caller goes on to start the program.
    return std::nullopt;
}

void ApplyStartPosition(QWidget& window) {
    // An unset variable splits into one empty item, so it returns below, as "10,20,30" does with
    // three items.
    const QStringList xy = qEnvironmentVariable("NORVANE_WINDOW_AT").split(QLatin1Char(','));
    if (xy.size() != 2)
        return;
    bool okX = false;
    bool okY = false;
    const int x = xy[0].trimmed().toInt(&okX);
    const int y = xy[1].trimmed().toInt(&okY);
    // Both halves must be whole numbers: " 40 , 60" moves to (40, 60) after trimming, while "40,x"
    // moves nothing.
    if (okX && okY)
        window.move(x, y);
}
