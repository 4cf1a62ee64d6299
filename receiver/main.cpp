#include "CashelInstance.h"
#include "CashelProgram.h"
#include "ProgramInfo.h"
#include "ProgramMain.h"
#include "TfrmCashelMain.h"
#include "core/DataFolder.h"

#include <QApplication>
#include <QTimer>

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
    ProgramMain::setNames(QStringLiteral("Cashel"), QStringLiteral("Cashel (Norvane)"));
    ProgramMain::quitOnTerminationSignals();
    return ProgramMain::run([] {
        const QStringList args = QApplication::arguments();
        const QString argument = args.size() > 1 ? args.at(1) : QString();
        // A Cashel already running for this data folder takes the file; this one ends.
        CashelInstance instance(DataFolder::root());
        if (instance.handOverOrListen(argument))
            return 0;
        CashelProgram program(argument);
        TfrmCashelMain& main = program.frmMain();
        QObject::connect(&instance, &CashelInstance::fileHandedOver, &main,
                         &TfrmCashelMain::takeHandedOver);
        // Shown from within the event loop, so that intake and the notices at start run in it.
        ApplyStartPosition(main);
        QTimer::singleShot(0, &main, [&main] { main.show(); });
        return ProgramMain::exec([&program] { program.end(); });
    });
}
