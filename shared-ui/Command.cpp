#include "Command.h"

#include "Dialogs.h"
#include "core/Error.h"

#include <QCursor>
#include <QGuiApplication>
#include <exception>

BusyCursor::BusyCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    QGuiApplication::restoreOverrideCursor();
}

bool runCommand(QWidget* parent, const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const Error& e) {
        Dialogs::error(parent, e.message());
    } catch (const std::exception& e) {
        Dialogs::error(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}
