/*
 * Reads the JSON provider table into MailProvider values; the table is an object whose "providers"
 * array holds one entry per provider. builtIn parses the table compiled into the program once and
 * keeps it. forAddress and byId search only that built-in table, so they never see providers from
 * other files or client overrides.
 */
#include "oauth/MailProviders.h"

#include "MailProvidersData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
MailServer server(const QJsonObject& o) {
    // Missing keys leave an empty host and port 0; the catch in parse adds the provider id to any
    // Error raised while reading a server.
    MailServer s;
    s.host = o.value(QLatin1String("host")).toString();
    s.port = o.value(QLatin1String("port")).toInt();
    s.security = MailSecurityText::parse(o.value(QLatin1String("security")).toString());
    return s;
}
} // namespace

namespace MailProviders {
// The inverse of the names parse accepts; AccountSignIn::usesProvider compares against "oauth2".
QString signInText(SignInKind kind) {
    switch (kind) {
    case SignInKind::OAuth2:
        return QStringLiteral("oauth2");
    case SignInKind::AppPassword:
        return QStringLiteral("app-password");
    case SignInKind::Password:
        break;
    }
    return QStringLiteral("password");
}

QList<MailProvider> parse(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Only a syntax error throws; a document without a "providers" array gives an empty list.
    if (error.error != QJsonParseError::NoError)
        throw Error(QStringLiteral("The provider table does not read as JSON: %1")
                        .arg(error.errorString()));
    QList<MailProvider> out;
    for (const QJsonValue& v : doc.object().value(QLatin1String("providers")).toArray()) {
        const QJsonObject o = v.toObject();
        MailProvider p;
        p.id = o.value(QLatin1String("id")).toString();
        p.name = o.value(QLatin1String("name")).toString();
        for (const QJsonValue& d : o.value(QLatin1String("domains")).toArray())
            p.domains << d.toString().toLower();
        const QString kind = o.value(QLatin1String("signIn")).toString();
        if (kind == QLatin1String("oauth2"))
            p.signIn = SignInKind::OAuth2;
        else if (kind == QLatin1String("app-password"))
            p.signIn = SignInKind::AppPassword;
        else if (kind == QLatin1String("password") || kind.isEmpty())
            p.signIn = SignInKind::Password;
        else
            throw Error(QStringLiteral("The provider \"%1\" has an unknown sign-in \"%2\".")
                            .arg(p.id, kind));
        try {
            p.smtp = server(o.value(QLatin1String("smtp")).toObject());
            p.pop3 = server(o.value(QLatin1String("pop3")).toObject());
        } catch (const Error& e) {
            throw Error(QStringLiteral("The provider \"%1\": %2").arg(p.id, e.message()));
        }
        // OAuth fields are read for every entry; without an "oauth2" object they stay empty.
        const QJsonObject a = o.value(QLatin1String("oauth2")).toObject();
        p.oauth.id = p.id;
        p.oauth.name = p.name;
        p.oauth.authorizationUrl = QUrl(a.value(QLatin1String("authorizationUrl")).toString());
        p.oauth.tokenUrl = QUrl(a.value(QLatin1String("tokenUrl")).toString());
        p.oauth.scope = a.value(QLatin1String("scope")).toString();
        p.oauth.clientId = a.value(QLatin1String("clientId")).toString();
        p.oauth.clientSecret = a.value(QLatin1String("clientSecret")).toString();
        p.oauth.authorizationExtra = a.value(QLatin1String("authorizationExtra")).toString();
        // Checked last, so an entry without an id that fails an earlier check reports an empty id
        // in its message.
        if (p.id.isEmpty())
            throw Error(QStringLiteral("A provider of the table has no id."));
        out << p;
    }
    return out;
}

const QList<MailProvider>& builtIn() {
    // Function-local static, parsed on the first call; if that parse throws, the next call tries
    // again.
    static const QList<MailProvider> table = parse(QByteArray(kMailProvidersJson));
    return table;
}

std::optional<MailProvider> forAddress(const QString& emailAddress) {
    const QString domain = emailAddress.section(QLatin1Char('@'), -1).trimmed().toLower();
    // Matching is exact, so a subdomain of a listed domain finds nothing; the first provider
    // listing the domain wins.
    if (!emailAddress.contains(QLatin1Char('@')) || domain.isEmpty())
        return std::nullopt;
    for (const MailProvider& p : builtIn())
        if (p.domains.contains(domain))
            return p;
    return std::nullopt;
}

std::optional<MailProvider> byId(const QString& id) {
    for (const MailProvider& p : builtIn())
        if (p.id == id)
            return p;
    return std::nullopt;
}
} // namespace MailProviders
