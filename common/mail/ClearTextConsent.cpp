/*
 * Keeps each server's answer about sending a password in clear text under the settings value
 * "ClearTextPassword host:port". The host gets the same normalization as the certificate pins.
 * confirm asks only when the value is missing, stores the answer before acting on it and throws on
 * a refusal. A refused server is therefore not asked again while that answer stays stored.
 */
#include "mail/ClearTextConsent.h"

#include "core/Error.h"
#include "mail/CertificateTrust.h"
#include "settings/SettingsStore.h"

namespace {
QString keyName(const QString& host, quint16 port) {
    return QStringLiteral("ClearTextPassword ") + CertificateTrust::address(host, port);
}
} // namespace

namespace ClearTextConsent {
Answer stored(SettingsStore& store, const QString& host, quint16 port) {
    const qint32 value = RegReadInteger(store.key(), keyName(host, port), -1);
    // A missing value reads as -1 and means not asked; 0 is a refusal and any other number is
    // consent.
    return value < 0 ? Answer::Unasked : value ? Answer::Allowed : Answer::Refused;
}

void remember(SettingsStore& store, const QString& host, quint16 port, bool allowed) {
    RegWriteBool(store.key(), keyName(host, port), allowed);
}

void confirm(SettingsStore& store, MailSecurity security, bool sendsPassword,
             const QString& protocol, const QString& host, quint16 port,
             const std::function<bool(const QString& question)>& ask) {
    const QString warning = MailSecurityText::clearTextWarning(security, sendsPassword);
    // An empty warning means no password goes out in clear text, so nothing is asked or stored.
    if (warning.isEmpty())
        return;
    const QString server =
        QStringLiteral("%1 server %2").arg(protocol, CertificateTrust::address(host, port));
    Answer answer = stored(store, host, port);
    if (answer == Answer::Unasked) {
        const bool allowed =
            ask(QStringLiteral("%1\r\n\r\nSend your password in clear text to the %2?")
                    .arg(warning, server));
        remember(store, host, port, allowed);
        answer = allowed ? Answer::Allowed : Answer::Refused;
    }
    if (answer == Answer::Refused)
        throw Error(QStringLiteral("Nothing was sent: you chose not to send your password in "
                                   "clear text to the %1. Choose STARTTLS or SSL/TLS in the "
                                   "settings.")
                        .arg(server));
}
} // namespace ClearTextConsent
