#pragma once

#include "core/Error.h"
#include "oauth/OAuthSasl.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <functional>

// One provider's OAuth2 endpoints and this program's registration with it.
struct OAuthProvider {
    QString id;
    QString name;
    QUrl authorizationUrl;
    QUrl tokenUrl;
    QString scope;
    QString clientId;
    // The public "secret" some providers give installed applications; not a secret.
    QString clientSecret;
    // Extra query items for the authorization request ("access_type=offline&prompt=consent").
    QString authorizationExtra;

    // Endpoints and a client id: a sign-in can start.
    bool isUsable() const {
        return authorizationUrl.isValid() && tokenUrl.isValid() && !clientId.isEmpty();
    }
};

struct OAuthTokens {
    QString accessToken;
    QDateTime expiresAt; // UTC; invalid when the provider did not say
    QString refreshToken;
};

// The provider refused the saved sign-in (a revoked or expired refresh token): only a new
// sign-in in the settings helps.
class SignInRequired : public Error {
public:
    using Error::Error;
};

// The authorization-code flow with PKCE (RFC 7636) and a loopback redirect (RFC 8252). Calls
// block the calling thread in a local event loop.
namespace OAuthFlow {
struct Pkce {
    QByteArray verifier;  // 43 characters of base64url from 32 random bytes
    QByteArray challenge; // BASE64URL(SHA-256(verifier)), unpadded
};
Pkce makePkce();

// Opens the user's browser on the authorization page. The tests follow it with an HTTP client.
using Browser = std::function<void(const QUrl&)>;

// Listens on http://127.0.0.1:PORT/ (a free port), hands the authorization URL to `browser`,
// waits for the provider's redirect and exchanges the code for tokens. `loginHint` is passed
// as login_hint. Errors: the provider's refusal, a wrong state, the time running out.
OAuthTokens signIn(const OAuthProvider& provider, const QString& loginHint, const Browser& browser,
                   int timeoutMs = 300000);

// A new access token from the refresh token (the refresh token is kept when the provider does
// not rotate it). A refused refresh throws SignInRequired; an unreachable provider, Error.
OAuthTokens refresh(const OAuthProvider& provider, const QString& refreshToken,
                    int timeoutMs = 30000);
} // namespace OAuthFlow

// The token source of an account: the stored tokens, renewed with the refresh token when they
// expire or a server refuses them; every change goes to `save` at once.
class OAuthSession : public AccessTokenSource {
public:
    using Saver = std::function<void(const OAuthTokens&)>;
    OAuthSession(OAuthProvider provider, QString user, OAuthTokens tokens, Saver save = {});

    QString user() const override { return m_user; }
    QString currentToken() override;
    QString renewedToken() override;
    const OAuthTokens& tokens() const { return m_tokens; }

private:
    OAuthProvider m_provider;
    QString m_user;
    OAuthTokens m_tokens;
    Saver m_save;
};
