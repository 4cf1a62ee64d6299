/*
 * Converts the stored mail security text to the enum and back.
 */
#include "settings/MailSecurity.h"

#include "core/Error.h"

MailSecurity MailSecurityFromText(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t.isEmpty() || t == MailSecurityText::none)
        return MailSecurity::None;
    if (t == MailSecurityText::startTls)
        return MailSecurity::StartTls;
    if (t == MailSecurityText::tls)
        return MailSecurity::Tls;
    // The text is shown as given, untrimmed, so the message shows exactly what was stored.
    throw Error(QStringLiteral("Unknown mail connection security '%1'").arg(text));
}

QString MailSecurityToText(MailSecurity security) {
    switch (security) {
    case MailSecurity::StartTls:
        return MailSecurityText::startTls;
    case MailSecurity::Tls:
        return MailSecurityText::tls;
    case MailSecurity::None:
        break;
    }
    // None, and any value outside the enum, writes as none.
    return MailSecurityText::none;
}
