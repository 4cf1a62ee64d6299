#pragma once

#include "core/Locale.h"
#include "record/CheckFileRecord.h"

#include <QString>
#include <QStringList>

// One outgoing message of a send, before it is coded for the wire: a multipart/mixed message
// whose body lines travel as the plain-text part, followed by one e-check attachment.
struct OutgoingMail {
    QString fromAddress;
    QString fromName; // empty: no display name
    QString replyTo;
    QString to;
    QString subject;
    QStringList bodyLines;
    QString attachmentPath;
    QString attachmentType = QStringLiteral("application/$$$");
};

// "mm/dd/yyyy at hh:mm AM" with the region's date and time separators.
QString SendTimeText(double dateTimeSent, const LocaleInfo& locale = LocaleInfo::current());

// The mail that carries the check to its payee.
OutgoingMail ComposeCheckMail(const TCheckFileRecord& check, const QString& userAddress,
                              const QString& checkPath,
                              const LocaleInfo& locale = LocaleInfo::current());
// The mail that carries the fee check to the service's fee mailbox.
OutgoingMail ComposeFeeMail(const TCheckFileRecord& check, const TCheckFileRecord& fee,
                            const QString& userAddress, const QString& feePath,
                            const LocaleInfo& locale = LocaleInfo::current());

// A text that goes into a header: a CR or LF typed into a name or pasted into an address would
// otherwise start a header line of its own.
QString HeaderSafe(const QString& text);
