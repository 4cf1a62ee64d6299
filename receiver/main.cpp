#include "CashelInstance.h"
#include "Dialogs.h"
#include "ProgramInfo.h"
#include "TfrmCashelMain.h"
#include "core/DataFolder.h"
#include "core/Error.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

void onTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// A session that ends the program by signal (logout, kill) still gets the settings saved: the
// signal becomes an ordinary quit of the event loop.
void quitOnTerminationSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}
} // namespace

// cashel [FILE]: the check receiver; FILE is an e-check file to take in at start.
int main(int argc, char* argv[]) {
    if (const auto status = AnswerInfoOptions(
            argc, argv,
            {"Cashel", "cashel", "[FILE]",
             "Cashel, the check receiver: fetch, store and print e-checks received by mail.",
             "  NORVANE_PRINT_PDF_DIR     a folder that takes the printed pages as PDF files\n\n"
             "FILE, an e-check file (*.$$$), is taken in at start; a Cashel already running on "
             "the same data\nfolder takes it instead.\n"}))
        return *status;
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    QApplication::setApplicationName(QStringLiteral("Cashel"));
    Dialogs::setApplicationTitle(QStringLiteral("Cashel (Norvane)"));
    quitOnTerminationSignals();

    const QStringList args = QApplication::arguments();
    const QString argument = args.size() > 1 ? args.at(1) : QString();
    std::unique_ptr<CashelInstance> instance;
    std::unique_ptr<TfrmCashelMain> main;
    try {
        // A Cashel already running for this data folder takes the file; this one ends.
        instance = std::make_unique<CashelInstance>(DataFolder::root());
        if (instance->handOverOrListen(argument))
            return 0;
        main = std::make_unique<TfrmCashelMain>(argument);
    } catch (const Error& e) {
        // Without its table the program cannot work.
        Dialogs::error(nullptr, e.message());
        return 1;
    }
    QObject::connect(instance.get(), &CashelInstance::fileHandedOver, main.get(),
                     &TfrmCashelMain::takeHandedOver);
    // Shown from within the event loop, so that intake and the notices at start run inside it.
    ApplyStartPosition(*main);
    QTimer::singleShot(0, main.get(), [&main] { main->show(); });
    return QApplication::exec();
}
