#pragma once

#include <QString>

// How a mail connection is protected, as stored in "Drafton SMTPSecurity" and
// "Cashel POP3Security".
enum class MailSecurity { None, StartTls, Tls };

namespace MailSecurityText {
inline const QString none = QStringLiteral("none");
inline const QString startTls = QStringLiteral("starttls");
inline const QString tls = QStringLiteral("tls");
} // namespace MailSecurityText

// Reads "none", "starttls" or "tls" (case and surrounding blanks ignored; empty reads as
// "none"). Any other text throws Error rather than quietly falling back to a plain connection.
MailSecurity MailSecurityFromText(const QString& text);
QString MailSecurityToText(MailSecurity security);
