#include "Dialogs.h"
#include "TfrmCashelMain.h"
#include "core/Error.h"

#include <QApplication>
#include <memory>

// cashel [FILE]: the check receiver; FILE is an e-check file to take in at start.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    QApplication::setApplicationName(QStringLiteral("Cashel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Cashel (Norvane)"));

    const QStringList args = QApplication::arguments();
    std::unique_ptr<TfrmCashelMain> main;
    try {
        main = std::make_unique<TfrmCashelMain>(args.size() > 1 ? args.at(1) : QString());
    } catch (const Error& e) {
        // Without its table the program cannot work.
        Dialogs::error(nullptr, e.message());
        return 1;
    }
    main->show();
    return QApplication::exec();
}
