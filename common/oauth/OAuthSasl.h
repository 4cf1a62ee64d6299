#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// Signing in to a mail server with an OAuth2 bearer token: SASL XOAUTH2 (the providers' own)
// and OAUTHBEARER (RFC 7628).
namespace OAuthSasl {
enum class Mechanism { XOAuth2, OAuthBearer };

// The mechanism to use among those the server offers (upper case): XOAUTH2, which every large
// provider takes (some take nothing else), before OAUTHBEARER; nothing when it offers neither.
std::optional<Mechanism> choose(const QStringList& offered);
QByteArray name(Mechanism mechanism);
// The client's response, not yet base64-encoded.
QByteArray response(Mechanism mechanism, const QString& user, const QString& token,
                    const QString& host, quint16 port);
// The JSON status a refusing server sends as its challenge, readable ("status 401, scope
// mail"); empty when it holds nothing readable.
QString refusalText(const QByteArray& base64Challenge);
// "The SMTP server h:p does not offer sign-in with a provider (XOAUTH2 or OAUTHBEARER); it
// offers: PLAIN LOGIN."
QString notOfferedText(const QString& serverName, const QStringList& offered);
// True when the server offers a provider's sign-in and nothing a password can use.
bool onlyBearer(const QStringList& offered);
} // namespace OAuthSasl

// Supplies the bearer token a mail client signs in with.
class AccessTokenSource {
public:
    virtual ~AccessTokenSource() = default;
    // The user the token was issued for (the SASL user).
    virtual QString user() const = 0;
    // A token to try: the stored one while it is valid, else a renewed one.
    virtual QString currentToken() = 0;
    // The server refused the last token: a new one, renewed without asking the user. Throws
    // SignInRequired when the provider refuses to renew.
    virtual QString renewedToken() = 0;
};
using AccessTokenSourcePtr = std::shared_ptr<AccessTokenSource>;

namespace OAuthSasl {
// One AUTH exchange with a token: true when the server accepts it, else false with the server's
// refusal in the last argument.
using TokenTry = std::function<bool(Mechanism, const QString& token, QString& refusal)>;
// Signs in with the source's token and, when the server refuses it (it may have expired or been
// withdrawn), once more with a token renewed without asking the user. Throws an Error naming the
// server, the user and the refusal when the renewed token is refused too.
void signIn(Mechanism mechanism, AccessTokenSource& source, const QString& serverName,
            const TokenTry& tryToken);
} // namespace OAuthSasl
