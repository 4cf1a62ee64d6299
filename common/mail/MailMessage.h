#pragma once

#include "mail/MailAddress.h"
#include "mail/MailHeaders.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// X-Priority carries the priority + 1: "1" highest, "3" normal, "5" lowest.
enum class MailPriority { Highest = 0, High = 1, Normal = 2, Low = 3, Lowest = 4 };

// How attachments travel: MIME parts, or uuencoded blocks after the body (UU allows no text
// parts).
enum class MessageEncoding { Mime, UU };

// One part of a message: a text part or an attachment.
struct MailPart {
    enum class Kind { Text, Attachment };

    Kind kind = Kind::Text;
    QString contentType;      // empty: "text/plain" / "application/octet-stream" (base64)
    QString charset;          // text parts; empty: US-ASCII, or UTF-8 for non-ASCII text
    QString transferEncoding; // empty: "quoted-printable" (text) / "base64" (attachment)
    QString disposition;      // attachments; empty: "attachment"
    QString fileName;         // attachments: the stored file name, folder removed on the wire
    MailHeaders extraHeaders;
    QStringList lines;  // text parts
    QByteArray content; // attachments

    static MailPart text(const QStringList& lines, const QString& contentType = {});
    static MailPart attachment(const QString& fileName, const QByteArray& content,
                               const QString& contentType = {});
    // Reads the file now; a file that cannot be read raises an Error naming it.
    static MailPart attachmentFromFile(const QString& path, const QString& contentType = {});

    QString effectiveContentType() const;
    QString effectiveTransferEncoding() const;
    QString effectiveDisposition() const;
    // The file name without any folder part, with control characters removed; never empty,
    // "." or "..". Use this when saving an attachment into a folder.
    QString safeFileName() const;
    // Text parts: the lines joined with CR LF.
    QString text() const { return lines.join(QStringLiteral("\r\n")); }
};

// A mail message: header fields, plain body lines and parts.
//
// Writing: toWire() gives the message as RFC 5322 text (headers, empty line, body, every line
// ended by CR LF) without SMTP dot-stuffing; toSmtpData() is the same with dot-stuffing, ready
// for the DATA phase: the SMTP client writes it and then the line ".".
// Reading: MimeReader.h turns received text back into a MailMessage.
struct MailMessage {
    MailAddress from;
    MailAddress sender;
    QList<MailAddress> replyTo;
    QList<MailAddress> to;
    QList<MailAddress> cc;
    QList<MailAddress> bcc; // recipients only, never written as a header
    QStringList newsgroups;
    QString subject;
    QString organization;
    MailAddress receiptRecipient; // Disposition-Notification-To
    QString references;
    QString messageId;         // "<random@domain>"; written when set (see newMessageId)
    QDateTime date;            // used when useNowForDate is off
    bool useNowForDate = true; // Date: the clock's time when the message is written
    MailPriority priority = MailPriority::Normal;
    QString contentType; // replaced by the multipart type when the message has parts
    QString charset;
    QString contentTransferEncoding;
    MessageEncoding encoding = MessageEncoding::Mime;
    MailHeaders extraHeaders; // "X-Mailer" and the like; standard fields here are ignored
    QStringList body;
    QList<MailPart> parts;

    qsizetype attachmentCount() const;
    qsizetype textPartCount() const;
    QList<MailPart> attachments() const;

    // Sets or (with an empty value) removes an extra header such as "X-Mailer".
    void setHeader(const QByteArray& name, const QString& value) { extraHeaders.set(name, value); }

    // A fresh, unique Message-ID "<random@domain>" with the domain of the sender's address
    // ("localhost.localdomain" when it has none): providers refuse mail without one.
    static QString newMessageId(const QString& fromAddress);

    // Raises "Invalid Encoding. UU only allows Body and Attachments" for UU with text parts.
    QByteArray toWire() const;
    QByteArray toSmtpData() const;

    void clear() { *this = MailMessage(); }
};

namespace MailTexts {
inline const char* const kUnknownPartType = "Unknown Message Part Type.";
inline const char* const kInvalidUuEncoding =
    "Invalid Encoding. UU only allows Body and Attachments";
} // namespace MailTexts
