#pragma once

#include "oauth/MailProviders.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <optional>

// Server settings for an e-mail address: the built-in table first, then the autoconfig document
// mail clients publish (config-v1.1.xml). Nothing is changed: the caller shows what was found and
// applies it only when the user accepts.
namespace MailAutoconfig {
// https://autoconfig.DOMAIN/mail/config-v1.1.xml, then
// https://DOMAIN/.well-known/autoconfig/mail/config-v1.1.xml. `emailaddress` is passed as a
// query item, as the format asks.
QList<QUrl> documentUrls(const QString& emailAddress);

// The POP3 and SMTP entries of a document (the first of each type); "%EMAILADDRESS%" and
// "%EMAILLOCALPART%" in user names are not kept. Nothing when it names neither.
std::optional<MailProvider> parse(const QByteArray& xml, const QString& domain);

// Tries each URL in turn (a short time-out each, HTTPS with the system's CAs plus `extraCas`)
// and returns the first document that reads. Nothing when none answers.
std::optional<MailProvider> fetch(const QList<QUrl>& urls, const QString& domain,
                                  int timeoutMs = 4000,
                                  const QList<QSslCertificate>& extraCas = {});

// The table, then the document for the address's domain.
std::optional<MailProvider> lookup(const QString& emailAddress, int timeoutMs = 4000);

// One line for the window: "smtp.example.org:465 SSL/TLS, pop.example.org:995 SSL/TLS".
QString describe(const MailProvider& provider);
} // namespace MailAutoconfig
