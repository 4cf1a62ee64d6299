/*
 * Runs window commands so that failures become dialogs instead of exceptions crossing the event
 * loop. A certificate refusal is turned into an offer to pin that certificate for its host and
 * port. Any other Error, and any std::exception, is shown in the default error box. BusyCursor
 * sets the wait cursor for its lifetime with a matching restore.
 */
#include "Command.h"

#include "Dialogs.h"
#include "core/Error.h"
#include "mail/CertificateTrust.h"
#include "settings/SettingsStore.h"

#include <QCursor>
#include <QGuiApplication>
#include <exception>

BusyCursor::BusyCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    QGuiApplication::restoreOverrideCursor();
}

bool offerCertificateTrust(QWidget* parent, const CertificateError& refusal) {
    // The advice depends on whether the refused certificate replaced one that was trusted before.
    const QString advice =
        refusal.changed()
            ? QStringLiteral("Trust the new certificate only if you know why the server's "
                             "certificate changed.")
            : QStringLiteral("Trust it only if you know this is the server's own certificate.");
    const QString text =
        QStringLiteral("%1\r\n\r\n%2\r\n\r\n%3")
            .arg(refusal.message(), CertificateTrust::describe(refusal.certificate()), advice);
    // Cancel leaves the settings untouched.
    if (!Dialogs::okCancel(parent, Dialogs::Icon::Error, {}, text,
                           QStringLiteral("Trust this certificate for this server")))
        return false;
    try {
        SettingsStore store;
        // Storing the trust can fail on its own; that failure is shown here and reported as false.
        CertificateTrust::trust(store, refusal.host(), refusal.port(), refusal.certificate());
    } catch (const Error& e) {
        Dialogs::error(parent, e.message());
        return false;
    }
    return true;
}

bool runCommand(QWidget* parent, const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const CertificateError& e) {
        // Whatever the user answers, the command is not run again and the result stays false.
        offerCertificateTrust(parent, e);
    } catch (const Error& e) {
        Dialogs::error(parent, e.message());
    } catch (const std::exception& e) {
        Dialogs::error(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}
