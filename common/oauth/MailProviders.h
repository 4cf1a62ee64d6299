#pragma once

#include "mail/MailSecurity.h"
#include "oauth/OAuthFlow.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Where a mail account's servers are and how one signs in: one provider of the built-in table
// (MailProviders.json) or what an autoconfig document says.
struct MailServer {
    QString host;
    int port = 0;
    MailSecurity security = MailSecurity::None;
    bool isEmpty() const { return host.isEmpty(); }
};

enum class SignInKind { Password, AppPassword, OAuth2 };

struct MailProvider {
    QString id;
    QString name;
    QStringList domains;
    SignInKind signIn = SignInKind::Password;
    MailServer smtp;
    MailServer pop3;
    OAuthProvider oauth; // with SignInKind::OAuth2
};

namespace MailProviders {
// The built-in table, client ids as this build was configured.
const QList<MailProvider>& builtIn();
// The provider of the address's domain ("payer@gmail.com" → Gmail), or nothing.
std::optional<MailProvider> forAddress(const QString& emailAddress);
std::optional<MailProvider> byId(const QString& id);
// Reads a table in the form of MailProviders.json; bad data is an error naming the entry.
QList<MailProvider> parse(const QByteArray& json);
// "oauth2", "app-password", "password".
QString signInText(SignInKind kind);
} // namespace MailProviders
