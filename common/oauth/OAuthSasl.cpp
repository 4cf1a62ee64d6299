/*
 * Builds the SASL sign-in to a mail server with an OAuth2 bearer token. choose picks a mechanism
 * from the server's offer, name and response give its name and the raw client response, and
 * refusalText and notOfferedText turn a refusal or a missing mechanism into readable text. signIn
 * holds the retry rule and leaves each AUTH round trip to the caller's TokenTry: first the
 * source's current token, then once a renewed one.
 */
#include "oauth/OAuthSasl.h"

#include "core/Error.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace OAuthSasl {
// The match is exact and case-sensitive, so the offered names must already be upper case; when
// both are offered, XOAUTH2 wins.
std::optional<Mechanism> choose(const QStringList& offered) {
    if (offered.contains(QLatin1String("XOAUTH2")))
        return Mechanism::XOAuth2;
    if (offered.contains(QLatin1String("OAUTHBEARER")))
        return Mechanism::OAuthBearer;
    return std::nullopt;
}

QByteArray name(Mechanism mechanism) {
    return mechanism == Mechanism::OAuthBearer ? QByteArrayLiteral("OAUTHBEARER")
                                               : QByteArrayLiteral("XOAUTH2");
}

QByteArray response(Mechanism mechanism, const QString& user, const QString& token,
                    const QString& host, quint16 port) {
    const QByteArray bearer = "auth=Bearer " + token.toUtf8();
    // For example, user "u" and token "t" give "user=u\x01auth=Bearer t\x01\x01".
    if (mechanism == Mechanism::XOAuth2)
        return "user=" + user.toUtf8() + '\x01' + bearer + "\x01\x01";
    // RFC 7628: a GS2 header naming the user ("," and "=" in it escaped), then key=value pairs.
    QByteArray authzid = user.toUtf8();
    // "=" is escaped before "," so the "=" that "=2C" brings in is not escaped again: "a=b,c"
    // becomes "a=3Db=2Cc", while the other order would give "a=3Db=3D2Cc".
    authzid.replace("=", "=3D").replace(",", "=2C");
    return "n,a=" + authzid + ",\x01host=" + host.toUtf8() +
           "\x01port=" + QByteArray::number(port) + '\x01' + bearer + "\x01\x01";
}

QString refusalText(const QByteArray& base64Challenge) {
    // Bad base64 or JSON yields an empty object, and then the result is an empty string.
    const QJsonObject o =
        QJsonDocument::fromJson(QByteArray::fromBase64(base64Challenge.trimmed())).object();
    QStringList parts;
    for (const char* key : {"status", "scope", "schemes"}) {
        // toVariant turns a numeric status such as 401 into "401"; each value is cut to 200
        // characters.
        const QString value = o.value(QLatin1String(key)).toVariant().toString();
        if (!value.isEmpty())
            parts << QStringLiteral("%1 %2").arg(QLatin1String(key), value.left(200));
    }
    return parts.join(QStringLiteral(", "));
}

QString notOfferedText(const QString& serverName, const QStringList& offered) {
    return QStringLiteral("The %1 does not offer sign-in with a provider (XOAUTH2 or "
                          "OAUTHBEARER); it offers: %2.")
        .arg(serverName, offered.isEmpty() ? QStringLiteral("no SASL sign-in at all")
                                           : offered.join(QLatin1Char(' ')));
}

bool onlyBearer(const QStringList& offered) {
    if (!choose(offered))
        return false;
    // Only LOGIN and PLAIN count as password mechanisms here: ["XOAUTH2","PLAIN"] gives false, and
    // ["XOAUTH2","CRAM-MD5"] gives true.
    for (const QString& s : offered)
        if (s == QLatin1String("LOGIN") || s == QLatin1String("PLAIN"))
            return false;
    return true;
}
} // namespace OAuthSasl

void OAuthSasl::signIn(Mechanism mechanism, AccessTokenSource& source, const QString& serverName,
                       const TokenTry& tryToken) {
    QString refusal;
    if (tryToken(mechanism, source.currentToken(), refusal))
        return;
    // Whatever currentToken or renewedToken throws, SignInRequired included, passes to the caller.
    // The refusal in the message is the one the second try left.
    if (tryToken(mechanism, source.renewedToken(), refusal))
        return;
    throw Error(QStringLiteral("The %1 refused the sign-in of %2 with a fresh token: %3")
                    .arg(serverName, source.user(), refusal));
}
