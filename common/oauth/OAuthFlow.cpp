/*
 * Implements OAuth sign-in for mail providers, plus token refresh. Sign-in is an
 * authorization-code flow with PKCE: it sends the user's browser to the provider and catches the
 * redirect on a loopback port. signIn builds the authorization URL, waits on RedirectListener's
 * event loop for the code, checks the state, and exchanges the code through tokenRequest; refresh
 * posts a refresh grant through the same function. OAuthSession holds one token set, renews it
 * through refresh when it is missing or close to expiry, and hands each renewed set to its saver.
 */
#include "oauth/OAuthFlow.h"

#include "crypto/OpenSsl.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <memory>

namespace {
// Caps the bytes buffered for one redirect request before its headers end; a larger request is
// aborted.
constexpr qsizetype kMaxRequestBytes = 16 * 1024;
// Caps the bytes read from the token endpoint's answer.
constexpr qsizetype kMaxTokenReplyBytes = 256 * 1024;

QByteArray base64Url(const QByteArray& bytes) {
    // URL-safe alphabet with no '=' padding, the form used for the PKCE values and the state; 32
    // bytes give 43 characters.
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString providerName(const OAuthProvider& provider) {
    // Falls back to the token URL's host for messages when the provider has no name.
    return provider.name.isEmpty() ? provider.tokenUrl.host() : provider.name;
}

// POSTs the form to the token endpoint and reads its JSON answer.
OAuthTokens tokenRequest(const OAuthProvider& provider, QUrlQuery form, int timeoutMs,
                         const QString& keepRefresh) {
    // The client id always goes into the form; the secret goes in only when the provider has one.
    form.addQueryItem(QStringLiteral("client_id"), provider.clientId);
    if (!provider.clientSecret.isEmpty())
        form.addQueryItem(QStringLiteral("client_secret"), provider.clientSecret);
    QNetworkAccessManager manager;
    QNetworkRequest request(provider.tokenUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(timeoutMs);
    // Form encoding: '+' and '&' inside values must not pass as themselves.
    QByteArray body;
    // Items are taken fully decoded, and each key and value is percent-encoded once, then joined
    // with '&'.
    for (const auto& [key, value] : form.queryItems(QUrl::FullyDecoded)) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Blocks the caller, with the event loop running, until the reply ends by success, by error or
    // by the transfer time-out.
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray data = reply->read(kMaxTokenReplyBytes);
    const QJsonObject json = QJsonDocument::fromJson(data).object();
    // Status 0 means no HTTP answer came, as on a network failure or a time-out, so the reply's
    // own error text is shown.
    if (status == 0)
        throw Error(QStringLiteral("Cannot reach the sign-in service of %1: %2")
                        .arg(providerName(provider), reply->errorString()));
    // A 200 without an access token also counts as a refusal. An unreadable body leaves json
    // empty, and the message falls back to "HTTP <status>".
    if (status != 200 || json.value(QLatin1String("access_token")).toString().isEmpty()) {
        const QString error = json.value(QLatin1String("error")).toString();
        // The provider's description is cut to 300 characters before it goes into the message.
        QString detail = json.value(QLatin1String("error_description")).toString().left(300);
        detail = error.isEmpty()
                     ? QStringLiteral("HTTP %1").arg(status)
                     : (detail.isEmpty() ? error : error + QStringLiteral(": ") + detail);
        // invalid_grant means the saved grant is no longer accepted, so it is raised as
        // SignInRequired, which tells the user to sign in again.
        if (error == QLatin1String("invalid_grant"))
            throw SignInRequired(QStringLiteral("%1 no longer accepts the saved sign-in (%2). "
                                                "Sign in again in the settings.")
                                     .arg(providerName(provider), detail));
        throw Error(QStringLiteral("The sign-in service of %1 refused: %2")
                        .arg(providerName(provider), detail));
    }
    OAuthTokens tokens;
    tokens.accessToken = json.value(QLatin1String("access_token")).toString();
    // Read through QVariant so that a numeric string is accepted too. A missing or non-positive
    // value leaves expiresAt invalid, which OAuthSession treats as never expiring.
    const int expiresIn = json.value(QLatin1String("expires_in")).toVariant().toInt();
    if (expiresIn > 0)
        tokens.expiresAt = QDateTime::currentDateTimeUtc().addSecs(expiresIn);
    tokens.refreshToken = json.value(QLatin1String("refresh_token")).toString();
    // An answer without a new refresh token keeps keepRefresh: the old token on refresh, empty for
    // a first sign-in.
    if (tokens.refreshToken.isEmpty())
        tokens.refreshToken = keepRefresh;
    return tokens;
}

// The loopback end of the redirect: takes the first request that carries a code or an error.
class RedirectListener {
public:
    RedirectListener() {
        // Port 0 lets the system pick a free port; redirectUri reads it back.
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            throw Error(QStringLiteral("Cannot listen on 127.0.0.1 for the sign-in: %1")
                            .arg(m_server.errorString()));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
    }
    QString redirectUri() const {
        return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort());
    }
    // Set once the redirect came; the loop is quit then.
    std::optional<QUrlQuery> result;
    QEventLoop loop;

private:
    void accept() {
        // Sockets are parented to the server, so any still open are deleted with the listener; a
        // disconnected socket deletes itself.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(&m_server);
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    void read(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        // Checked before looking for the end of the headers, so a request whose headers run past
        // 16 KiB is aborted rather than buffered further.
        if (buffer.size() > kMaxRequestBytes) {
            m_buffers.remove(socket);
            socket->abort();
            return;
        }
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // The request line is "METHOD TARGET VERSION". value() gives empty bytes for a missing
        // word, so a short line is simply not an answer.
        const QList<QByteArray> words = buffer.left(buffer.indexOf("\r\n")).split(' ');
        m_buffers.remove(socket);
        const QUrl target(QString::fromLatin1(words.value(1)));
        // The query is kept encoded here; queryValue decodes each value once.
        const QUrlQuery query(target.query(QUrl::FullyEncoded));
        // Only GET / with a code or an error counts. Other requests, such as a browser's favicon
        // fetch, get a 404 and do not end the wait.
        const bool answer = words.value(0) == "GET" && target.path() == QLatin1String("/") &&
                            (query.hasQueryItem(QStringLiteral("code")) ||
                             query.hasQueryItem(QStringLiteral("error")));
        const QByteArray page =
            answer ? QByteArrayLiteral("<html><body><p>Signed in. You can close this page and "
                                       "return to the program.</p></body></html>")
                   : QByteArrayLiteral("<html><body><p>Not found.</p></body></html>");
        socket->write((answer ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                      QByteArray("Content-Type: text/html; charset=utf-8\r\nContent-Length: ") +
                      QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
        socket->disconnectFromHost();
        // Only the first answer is kept; later ones still get the page but change nothing.
        if (answer && !result) {
            result = query;
            loop.quit();
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

QString queryValue(const QUrlQuery& query, const QString& key) {
    // The redirect's values arrive percent-encoded; decode them exactly once.
    return query.queryItemValue(key, QUrl::FullyDecoded);
}
} // namespace

namespace OAuthFlow {
Pkce makePkce() {
    Pkce pkce;
    // 32 random bytes give a 43-character verifier. The challenge is the base64url SHA-256 of that
    // text, which matches the S256 method sent below.
    pkce.verifier = base64Url(OpenSsl::randomBytes(32));
    pkce.challenge = base64Url(OpenSsl::sha256(pkce.verifier));
    return pkce;
}

OAuthTokens signIn(const OAuthProvider& provider, const QString& loginHint, const Browser& browser,
                   int timeoutMs) {
    if (!provider.isUsable())
        throw Error(QStringLiteral("Sign-in with %1 is not set up in this build: it has no "
                                   "client id (see \"Using Gmail, Outlook and others\" in the "
                                   "README).")
                        .arg(providerName(provider)));
    // Created first so that the redirect URI already has its port when the URL is built; it must
    // outlive the wait below.
    RedirectListener listener;
    const Pkce pkce = makePkce();
    // 16 random bytes, 22 characters; the answer must echo this value exactly or it is rejected
    // below.
    const QString state = QString::fromLatin1(base64Url(OpenSsl::randomBytes(16)));

    QUrl url = provider.authorizationUrl;
    // Starts from any query the authorization URL already has; the extras parsed from
    // authorizationExtra are appended after the standard items.
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), provider.clientId);
    query.addQueryItem(QStringLiteral("redirect_uri"), listener.redirectUri());
    query.addQueryItem(QStringLiteral("scope"), provider.scope);
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("code_challenge"), QString::fromLatin1(pkce.challenge));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    if (!loginHint.isEmpty())
        query.addQueryItem(QStringLiteral("login_hint"), loginHint);
    for (const auto& [key, value] : QUrlQuery(provider.authorizationExtra).queryItems())
        query.addQueryItem(key, value);
    // Values such as the redirect URI carry ':' and '/': encode them fully.
    QString encoded;
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!encoded.isEmpty())
            encoded += QLatin1Char('&');
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' +
                                       QUrl::toPercentEncoding(value));
    }
    url.setQuery(encoded, QUrl::StrictMode);

    // Started before browser() runs, so the time that call takes counts toward the time-out. The
    // timer is tied to the loop, so it does nothing once the listener is gone.
    QTimer::singleShot(timeoutMs, &listener.loop, &QEventLoop::quit);
    browser(url);
    // browser() may run events itself and already receive the redirect; calling exec then would
    // wait for a quit that has already passed.
    if (!listener.result)
        listener.loop.exec();
    if (!listener.result)
        throw Error(QStringLiteral("The sign-in with %1 was not completed within %2 minutes.")
                        .arg(providerName(provider))
                        .arg(qMax(1, timeoutMs / 60000)));
    const QUrlQuery& answer = *listener.result;
    // Checked before the error item, so an answer that belongs to another sign-in is reported as
    // such even when it carries an error.
    if (queryValue(answer, QStringLiteral("state")) != state)
        throw Error(QStringLiteral("The sign-in answer did not belong to this sign-in (wrong "
                                   "state); nothing was changed."));
    if (answer.hasQueryItem(QStringLiteral("error")))
        throw Error(QStringLiteral("%1 refused the sign-in: %2")
                        .arg(providerName(provider),
                             queryValue(answer, QStringLiteral("error")).left(200)));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    form.addQueryItem(QStringLiteral("code"), queryValue(answer, QStringLiteral("code")));
    // The exchange repeats the same redirect URI and sends the verifier behind the challenge; its
    // time-out is capped at one minute.
    form.addQueryItem(QStringLiteral("redirect_uri"), listener.redirectUri());
    form.addQueryItem(QStringLiteral("code_verifier"), QString::fromLatin1(pkce.verifier));
    return tokenRequest(provider, form, qMin(timeoutMs, 60000), {});
}

OAuthTokens refresh(const OAuthProvider& provider, const QString& refreshToken, int timeoutMs) {
    // Fails before any request is made when no refresh token is saved.
    if (refreshToken.isEmpty())
        throw SignInRequired(QStringLiteral("There is no saved sign-in with %1. Sign in in the "
                                            "settings.")
                                 .arg(providerName(provider)));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("refresh_token"), refreshToken);
    // The old refresh token is passed along so that it is kept when the answer brings no new one.
    return tokenRequest(provider, form, timeoutMs, refreshToken);
}
} // namespace OAuthFlow

OAuthSession::OAuthSession(OAuthProvider provider, QString user, OAuthTokens tokens, Saver save)
    : m_provider(std::move(provider)), m_user(std::move(user)), m_tokens(std::move(tokens)),
      m_save(std::move(save)) {}

QString OAuthSession::currentToken() {
    // A minute's margin: a token that expires on its way to the server is refused.
    const bool expired = m_tokens.expiresAt.isValid() &&
                         QDateTime::currentDateTimeUtc().addSecs(60) >= m_tokens.expiresAt;
    // An empty access token is renewed as well, as when only a refresh token was saved.
    if (m_tokens.accessToken.isEmpty() || expired)
        return renewedToken();
    return m_tokens.accessToken;
}

QString OAuthSession::renewedToken() {
    // If refresh throws, m_tokens is left as it was and nothing is saved.
    m_tokens = OAuthFlow::refresh(m_provider, m_tokens.refreshToken);
    // The saver gets every renewed set, refresh token included; with no saver, renewals stay only
    // in memory.
    if (m_save)
        m_save(m_tokens);
    return m_tokens.accessToken;
}
