#include "ProgramMain.h"

#include "Dialogs.h"
#include "core/Error.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <exception>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};
// A quit asked for before the main event loop runs (while the program starts, or inside a box it
// shows then): QCoreApplication::exec() would forget it.
bool g_quitAsked = false;

void onTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}
} // namespace

namespace ProgramMain {
void setNames(const QString& name, const QString& displayName) {
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    QApplication::setApplicationName(name);
    // Not Qt's display name: the window system would append it to every window's title.
    Dialogs::setApplicationTitle(displayName);
}

void quitOnTerminationSignals() {
    // The handler only writes a byte; the quit itself happens in the event loop.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        g_quitAsked = true;
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}

int exec(const std::function<void()>& atEnd) {
    const int code = g_quitAsked ? 0 : QApplication::exec();
    atEnd();
    return code;
}

int run(const std::function<int()>& body) {
    try {
        return body();
    } catch (const Error& e) {
        // A table that cannot be opened, a data folder that cannot be made: the start ends.
        Dialogs::error(nullptr, e.message());
    } catch (const std::exception& e) {
        Dialogs::error(nullptr, QString::fromLocal8Bit(e.what()));
    }
    return 1;
}
} // namespace ProgramMain
