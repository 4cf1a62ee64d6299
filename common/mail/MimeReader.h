#pragma once

#include "mail/MailMessage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Reading received mail back into a MailMessage.
//
// The input is the message as the server holds it: header lines, an empty line, the body.
// Lines may end in CR LF or LF alone. The text must already be dot-unstuffed: the POP3 client
// removes the doubled "." of each line when it reads a multi-line answer up to ".".
//
// Multipart bodies are split at their boundaries (any boundary, nested multiparts too; a
// missing closing boundary ends the part at the end of the text) and every leaf part becomes
// a MailPart: an attachment when its Content-Disposition is "attachment" or it carries a file
// name (the Content-Disposition "filename" or the Content-Type "name" parameter, RFC 2231 and
// RFC 2047 forms decoded), text otherwise. Base64 and quoted-printable are undone; anything
// else is taken unchanged. A message that is not multipart puts its text into body (or, when
// it carries a file name, becomes one attachment part). Runs in time linear in the input.

// A whole message.
MailMessage decodeMessage(QByteArrayView message);
// A whole message given as its lines without line ends (as read after "+OK" to RETR).
MailMessage decodeMessage(const QList<QByteArray>& lines);
// Only the header fields (the answer to "TOP n 0"); reading stops at the first empty line.
MailMessage decodeHeaders(QByteArrayView headerText);
MailMessage decodeHeaders(const QList<QByteArray>& lines);
