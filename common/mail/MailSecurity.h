#pragma once

#include <QString>

// How a mail connection is protected: "none" (plain TCP), "starttls" (plain, then STARTTLS for
// SMTP or STLS for POP3; refused when the server does not offer it), "tls" (TLS from the first
// byte, as on ports 465 and 995).
enum class MailSecurity { None, StartTls, Tls };

namespace MailSecurityText {
// "none" (or nothing), "starttls", "tls" (any case, blanks around ignored); anything else is
// an error naming the accepted words: never a quiet fall-back to a plain connection.
MailSecurity parse(const QString& text);
QString toText(MailSecurity security);
// The one rule for saying a password goes out unprotected: a non-empty text when the connection
// is plain ("none") and a password is sent on it.
QString clearTextWarning(MailSecurity security, bool sendsPassword);
} // namespace MailSecurityText
