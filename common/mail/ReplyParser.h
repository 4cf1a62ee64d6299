#pragma once

#include "mail/MailReply.h"

#include <QByteArray>
#include <QStringList>

// Reading server replies, apart from the sockets so every rule can be tried on any bytes.
namespace ReplyParser {
// A reply longer than this many lines is refused: a server cannot make us hold it for ever.
inline constexpr int kMaxReplyLines = 10000;

// Server bytes as they may be shown: printable ASCII as it is, every other byte (control
// characters, escape sequences, NUL, bytes above 0x7E) and the backslash as "\xNN". Every text a
// reply puts into a message goes through this, so no server can write to a terminal.
QString printable(const QByteArray& bytes);

// One SMTP reply line: the first four characters, trimmed, are the code; a four-character code
// ending in "-" announces another line and is cut to three; the text starts at the fifth.
struct SmtpLine {
    QString code;
    QString text;
    bool more = false;
};
SmtpLine smtpLine(const QByteArray& line);

// The authentication schemes an EHLO reply announces ("AUTH LOGIN PLAIN", "AUTH=LOGIN"), each
// once, upper-case, in the order first seen.
QStringList authSchemes(const QStringList& ehloLines);

// A POP3 status line: true for "+OK", false for "-ERR"; anything else raises
// "Unrecognized POP3 Response Header". `reply` gets the code and the text.
bool pop3Status(const QByteArray& line, MailReply& reply);

// The message count of a STAT reply text ("3 4521" → 3, "" → 0); -1 when unreadable.
int statCount(const QString& text);
} // namespace ReplyParser
