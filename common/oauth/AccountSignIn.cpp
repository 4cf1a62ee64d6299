/*
 * Turns a settings record into the program's sign-in: the list of mail providers, the saved OAuth
 * tokens and a token source. providers merges the built-in table with an optional JSON file and
 * applies client overrides from the store. tokenSource looks up the record's provider in that list
 * and wraps an OAuthSession in a SavingSession, which writes each renewed token set back under the
 * caller's prefix. All SavingSession objects share one mutex, so token requests and renewals run
 * one at a time across threads.
 */
#include "oauth/AccountSignIn.h"

#include "settings/CredentialStore.h"

#include <QFile>
#include <mutex>

namespace {
// Renewals from two threads must not both spend the same refresh token.
std::mutex& renewalLock() {
    // Function-local static: one mutex for every SavingSession in the process, held for the whole
    // network refresh.
    static std::mutex lock;
    return lock;
}

class SavingSession : public AccessTokenSource {
public:
    SavingSession(OAuthProvider provider, QString user, OAuthTokens tokens, QString prefix)
        : m_session(std::move(provider), std::move(user), std::move(tokens),
                    [prefix](const OAuthTokens& renewed) {
                        // A fresh store is opened for each renewal; when it does not open, the
                        // renewed tokens stay only in memory.
                        SettingsStore store;
                        if (!store.isOpen())
                            return;
                        // Each value name is the caller's prefix followed by a fixed name; the
                        // expiry is written as ISO text.
                        CredentialStore::write(store, prefix + QStringLiteral("OAuthAccessToken"),
                                               renewed.accessToken);
                        CredentialStore::write(store, prefix + QStringLiteral("OAuthRefreshToken"),
                                               renewed.refreshToken);
                        RegWriteString(store.key(), prefix + QStringLiteral("OAuthExpiresAt"),
                                       renewed.expiresAt.toString(Qt::ISODate));
                    }) {}
    QString user() const override { return m_session.user(); }
    QString currentToken() override {
        // currentToken may renew the token, so it takes the same lock as renewedToken.
        const std::lock_guard<std::mutex> hold(renewalLock());
        return m_session.currentToken();
    }
    QString renewedToken() override {
        const std::lock_guard<std::mutex> hold(renewalLock());
        return m_session.renewedToken();
    }

private:
    OAuthSession m_session;
};
} // namespace

namespace AccountSignIn {
QList<MailProvider> providers(SettingsStore& store) {
    QList<MailProvider> all = MailProviders::builtIn();
    // A store that does not open leaves the built-in table without any client overrides.
    if (!store.isOpen())
        return all;
    QSettings& key = store.key();
    const QString file = RegReadString(key, QStringLiteral("OAuthProviders"), QString());
    if (!file.isEmpty()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot read the provider file \"%1\": %2")
                            .arg(file, f.errorString()));
        // Only the first mebibyte of the file is read. File providers come after the built-in
        // ones, so provider() returns the built-in entry when ids repeat.
        all += MailProviders::parse(f.read(1024 * 1024));
    }
    // Overrides are keyed by provider id and apply to file providers as well; empty values leave
    // the provider's own id and secret.
    for (MailProvider& p : all) {
        const QString id = RegReadString(key, QStringLiteral("OAuth %1 ClientID").arg(p.id), {});
        if (!id.isEmpty())
            p.oauth.clientId = id;
        const QString secret =
            RegReadString(key, QStringLiteral("OAuth %1 ClientSecret").arg(p.id), {});
        if (!secret.isEmpty())
            p.oauth.clientSecret = secret;
    }
    return all;
}

std::optional<MailProvider> provider(SettingsStore& store, const QString& id) {
    // Rebuilds the whole list, rereading the file, on every call; the first provider with the id
    // wins.
    for (const MailProvider& p : providers(store))
        if (p.id == id)
            return p;
    return std::nullopt;
}

bool usesProvider(const TSettingsRecord& settings) {
    // An exact, case-sensitive match with the text MailProviders::signInText gives for
    // SignInKind::OAuth2.
    return settings.SignIn.text() == QLatin1String("oauth2");
}

QString signInUser(const TSettingsRecord& settings) {
    const QString user = settings.UserID.text().trimmed();
    return user.isEmpty() ? settings.EmailAddress.text().trimmed() : user;
}

OAuthTokens tokens(const TSettingsRecord& settings) {
    OAuthTokens t;
    t.accessToken = settings.OAuthAccessToken;
    t.refreshToken = settings.OAuthRefreshToken;
    // Text that does not read as an ISO date gives an invalid expiry, which OAuthSession treats as
    // never expiring.
    t.expiresAt = QDateTime::fromString(settings.OAuthExpiresAt, Qt::ISODate);
    return t;
}

void setTokens(TSettingsRecord& settings, const OAuthTokens& t) {
    settings.OAuthAccessToken = t.accessToken;
    settings.OAuthRefreshToken = t.refreshToken;
    // An invalid expiry is stored as empty text, which tokens() reads back as invalid.
    settings.OAuthExpiresAt = t.expiresAt.isValid() ? t.expiresAt.toString(Qt::ISODate) : QString();
}

AccessTokenSourcePtr tokenSource(const TSettingsRecord& settings, const QString& prefix) {
    if (!usesProvider(settings))
        return {};
    SettingsStore store;
    const auto p = provider(store, settings.OAuthProvider);
    if (!p)
        throw Error(QStringLiteral("The sign-in provider \"%1\" is not known; choose one in the "
                                   "settings and sign in.")
                        .arg(settings.OAuthProvider.text()));
    // Either token is enough here. With only an access token, the first renewal fails because
    // there is no refresh token.
    if (settings.OAuthRefreshToken.isEmpty() && settings.OAuthAccessToken.isEmpty())
        throw SignInRequired(QStringLiteral("You have not signed in with %1 yet: sign in in the "
                                            "settings.")
                                 .arg(p->name));
    return std::make_shared<SavingSession>(p->oauth, signInUser(settings), tokens(settings),
                                           prefix);
}

QList<QSslCertificate> caCertificates(const TSettingsRecord& settings) {
    const QString file = settings.CAFile.text().trimmed();
    if (file.isEmpty())
        return {};
    // Read with fromPath's defaults (PEM, with the path taken literally); a missing file and a
    // file without PEM certificates both come back empty.
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(file);
    if (certificates.isEmpty())
        throw Error(QStringLiteral("The certificate authority file \"%1\" holds no readable "
                                   "certificate.")
                        .arg(file));
    return certificates;
}
} // namespace AccountSignIn
