#pragma once

#include "oauth/MailProviders.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"

#include <QList>
#include <QSslCertificate>
#include <optional>

// A program's sign-in as its settings describe it ("Drafton " or "Cashel " values).
namespace AccountSignIn {
// Every provider: the built-in table, then the providers of the JSON file the "OAuthProviders"
// setting names (the same form as MailProviders.json; a distributor's or a local test server's).
// The settings "OAuth <id> ClientID" and "OAuth <id> ClientSecret" replace a provider's
// built-in client id and public secret when set. A file that cannot be read is an error.
QList<MailProvider> providers(SettingsStore& store);
std::optional<MailProvider> provider(SettingsStore& store, const QString& id);

bool usesProvider(const TSettingsRecord& settings);
// The name the servers know the user by: the user id, else the e-mail address.
QString signInUser(const TSettingsRecord& settings);
OAuthTokens tokens(const TSettingsRecord& settings);
void setTokens(TSettingsRecord& settings, const OAuthTokens& tokens);

// The token source of the program's sign-in: nothing when it signs in with a password. Tokens
// renewed silently are written into the user's store at once. An unknown provider, or a
// provider sign-in without tokens, is an error that says to sign in in the settings.
AccessTokenSourcePtr tokenSource(const TSettingsRecord& settings, const QString& prefix);

// The certificate authorities the CAFile setting names (none when empty); an unreadable file
// is an error naming it.
QList<QSslCertificate> caCertificates(const TSettingsRecord& settings);
} // namespace AccountSignIn
