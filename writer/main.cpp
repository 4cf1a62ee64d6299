/*
 * Starts the check writer. If AnswerInfoOptions yields a status, the program ends with it before
 * any QApplication exists. Otherwise Qt starts and the program's parts are built and shown inside
 * ProgramMain::run.
 */
#include "DraftonProgram.h"
#include "ProgramInfo.h"
#include "ProgramMain.h"
#include "TfrmMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    if (const auto status =
            AnswerInfoOptions(argc, argv,
                              {"Drafton", "drafton", "",
                               "Drafton, the check writer: write a bank check on screen and "
                               "send it by e-mail.",
                               ""}))
        return *status;
    QApplication app(argc, argv);
    ProgramMain::setNames(QStringLiteral("Drafton"), QStringLiteral("Drafton"));
    ProgramMain::quitOnTerminationSignals();
    return ProgramMain::run([] {
        DraftonProgram program;
        ApplyStartPosition(program.frmMain());
        program.frmMain().show();
        // program lives in this lambda, so it outlasts exec, which is handed its end().
        return ProgramMain::exec([&program] { program.end(); });
    });
}
