/*
 * Converts the connection security setting between its stored words and MailSecurity, and gives
 * the single warning for a password sent over a plain connection; parse throws on any unknown
 * word, while toText always returns one of the three words parse accepts.
 */
#include "mail/MailSecurity.h"

#include "core/Error.h"

MailSecurity MailSecurityText::parse(const QString& text) {
    // Trimming and lowering first makes " StartTLS " and "starttls" read the same.
    const QString word = text.trimmed().toLower();
    // A store written before the setting existed holds nothing: a plain connection, as before.
    if (word.isEmpty() || word == QLatin1String("none"))
        return MailSecurity::None;
    if (word == QLatin1String("starttls"))
        return MailSecurity::StartTls;
    if (word == QLatin1String("tls"))
        return MailSecurity::Tls;
    throw Error(
        QStringLiteral("Unknown connection security \"%1\": use none, starttls or tls.").arg(text));
}

QString MailSecurityText::clearTextWarning(MailSecurity security, bool sendsPassword) {
    if (security != MailSecurity::None || !sendsPassword)
        return {};
    return QStringLiteral("With security \"None\" your password travels in clear text: anyone "
                          "on the way can read it. Choose STARTTLS or SSL/TLS if your provider "
                          "offers it.");
}

QString MailSecurityText::toText(MailSecurity security) {
    switch (security) {
    case MailSecurity::None:
        return QStringLiteral("none");
    case MailSecurity::StartTls:
        return QStringLiteral("starttls");
    case MailSecurity::Tls:
        return QStringLiteral("tls");
    }
    // Reached only for a value outside the three enumerators; it falls back to the plain word.
    return QStringLiteral("none");
}
