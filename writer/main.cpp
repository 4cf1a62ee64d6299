#include "DraftonProgram.h"
#include "ProgramMain.h"
#include "TfrmMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    ProgramMain::setNames(QStringLiteral("Drafton"), QStringLiteral("Drafton"));
    ProgramMain::quitOnTerminationSignals();
    return ProgramMain::run([] {
        DraftonProgram program;
        program.frmMain().show();
        return QApplication::exec();
    });
}
