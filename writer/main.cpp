#include "Dialogs.h"
#include "DraftonProgram.h"
#include "ProgramInfo.h"
#include "TfrmMain.h"
#include "core/Error.h"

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
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    QApplication::setApplicationName(QStringLiteral("Drafton"));
    Dialogs::setApplicationTitle(QStringLiteral("Drafton"));
    try {
        DraftonProgram program;
        ApplyStartPosition(program.frmMain());
        program.frmMain().show();
        return QApplication::exec();
    } catch (const Error& e) {
        // A table that cannot be opened ends the start.
        Dialogs::error(nullptr, e.message());
    } catch (const std::exception& e) {
        Dialogs::error(nullptr, QString::fromLocal8Bit(e.what()));
    }
    return 1;
}
