#include "TestSupport.h"
#include "mail/Pop3Client.h"
#include "mail/SmtpClient.h"
#include "oauth/MailProviders.h"
#include "oauth/OAuthFlow.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QtTest>

using TestSupport::env;
using TestSupport::envPort;

// Sign-in with a provider against the real pair that `scripts/test-servers.sh start DIR oauth`
// starts: Dovecot checks every bearer token with the local authorization server
// (scripts/oauth-server.py), Postfix asks Dovecot. The browser is an HTTP client that follows
// the authorization server's redirect to our loopback listener.
class TestOAuthSignIn : public QObject {
    Q_OBJECT

    // This test's own user on the OAuth2 pair: it signs in, sends and receives.
    static TestSupport::Mailbox box() {
        static const TestSupport::Mailbox own = TestSupport::addMailbox(
            QStringLiteral("oauth_signin"), TestSupport::MailServers::OAuth);
        return own;
    }
    static QString user() { return box().user; }

    static OAuthProvider provider(const QString& scope = QStringLiteral("mail")) {
        OAuthProvider p;
        p.id = QStringLiteral("local");
        p.name = QStringLiteral("Local test provider");
        p.authorizationUrl = QUrl(env("NORVANE_OAUTH_SERVER") + QStringLiteral("/authorize"));
        p.tokenUrl = QUrl(env("NORVANE_OAUTH_SERVER") + QStringLiteral("/token"));
        p.scope = scope;
        p.clientId = QStringLiteral("norvane-test-client");
        return p;
    }

    QNetworkAccessManager m_browser;
    // The browser step: follow the authorization page's redirect to the loopback listener.
    OAuthFlow::Browser browser() {
        return [this](const QUrl& url) {
            QNetworkReply* reply = m_browser.get(QNetworkRequest(url));
            connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        };
    }
    OAuthTokens signIn(const QString& scope = QStringLiteral("mail")) {
        return OAuthFlow::signIn(provider(scope), user(), browser(), 20000);
    }
    std::shared_ptr<OAuthSession> session(const QString& scope = QStringLiteral("mail")) {
        return std::make_shared<OAuthSession>(provider(scope), user(), signIn(scope));
    }
    // The authorization server's switch: expire access tokens or revoke refresh tokens.
    void control(const QString& action) {
        QNetworkRequest request(QUrl(env("NORVANE_OAUTH_SERVER") + QStringLiteral("/control")));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
        // Only this test's user: other tests sign in at the same server meanwhile.
        QNetworkReply* reply =
            m_browser.post(request, "action=" + action.toLatin1() + "&user=" + user().toUtf8());
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
    }

    static void configure(Pop3Client& pop, MailSecurity security, AccessTokenSourcePtr source) {
        pop.setHost(env("NORVANE_OAUTH_HOST"));
        pop.setPort(security == MailSecurity::Tls ? envPort("NORVANE_OAUTH_POP3S_PORT")
                                                  : envPort("NORVANE_OAUTH_POP3_PORT"));
        pop.setSecurity(security);
        pop.setUserName(user());
        pop.setCaCertificates(QSslCertificate::fromPath(env("NORVANE_OAUTH_CA")));
        pop.setReadTimeout(10000);
        pop.setTokenSource(std::move(source));
    }
    static void configure(SmtpClient& smtp, quint16 smtpPort, MailSecurity security,
                          AccessTokenSourcePtr source) {
        smtp.setHost(env("NORVANE_OAUTH_HOST"));
        smtp.setPort(smtpPort);
        smtp.setSecurity(security);
        smtp.setAuthType(atOAuth2);
        smtp.setUserName(user());
        smtp.setHelloName(QStringLiteral("client.norvane.example"));
        smtp.setCaCertificates(QSslCertificate::fromPath(env("NORVANE_OAUTH_CA")));
        smtp.setReadTimeout(10000);
        smtp.setTokenSource(std::move(source));
    }
    // Signs in to POP3 and SMTP with the source; each fails with an exception.
    static void useBoth(const AccessTokenSourcePtr& source) {
        Pop3Client pop;
        configure(pop, MailSecurity::StartTls, source);
        pop.Connect();
        pop.CheckMessages();
        pop.Disconnect();
        SmtpClient smtp;
        configure(smtp, envPort("NORVANE_OAUTH_SMTP_PORT"), MailSecurity::StartTls, source);
        smtp.Connect();
        smtp.SmtpAuthenticate();
        smtp.Disconnect();
    }
    static QByteArray postfixLog() {
        QFile log(
            QFileInfo(env("NORVANE_OAUTH_CA")).dir().filePath(QStringLiteral("../postfix.log")));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        if (env("NORVANE_OAUTH_SERVER").isEmpty() || box().isNull())
            QSKIP("The OAuth2 test servers are not running (start them with ./test).");
    }
    void init() { control(QStringLiteral("reset")); }

    // The wire forms Dovecot and Postfix take.
    void saslResponses_data() {
        QTest::addColumn<int>("mechanism");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("XOAUTH2") << int(OAuthSasl::Mechanism::XOAuth2)
                                 << QByteArray("user=payer\x01"
                                               "auth=Bearer good-token-1\x01\x01");
        QTest::newRow("OAUTHBEARER") << int(OAuthSasl::Mechanism::OAuthBearer)
                                     << QByteArray("n,a=payer,\x01host=127.0.0.1\x01port=995\x01"
                                                   "auth=Bearer good-token-1\x01\x01");
    }
    void saslResponses() {
        QFETCH(int, mechanism);
        QFETCH(QByteArray, expected);
        QCOMPARE(OAuthSasl::response(OAuthSasl::Mechanism(mechanism), QStringLiteral("payer"),
                                     QStringLiteral("good-token-1"), QStringLiteral("127.0.0.1"),
                                     995),
                 expected);
    }

    // First sign-in: PKCE, the loopback redirect, then POP3 and SMTP in every security.
    void firstSignIn_data() {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<int>("security");
        QTest::newRow("POP3 STLS") << "pop3" << int(MailSecurity::StartTls);
        QTest::newRow("POP3S") << "pop3" << int(MailSecurity::Tls);
        QTest::newRow("SMTP STARTTLS") << "smtp" << int(MailSecurity::StartTls);
        QTest::newRow("SMTPS") << "smtp" << int(MailSecurity::Tls);
    }
    void firstSignIn() {
        QFETCH(QString, protocol);
        QFETCH(int, security);
        const OAuthTokens tokens = signIn();
        QVERIFY(!tokens.accessToken.isEmpty());
        QVERIFY(!tokens.refreshToken.isEmpty());
        QVERIFY(tokens.expiresAt.isValid());
        auto source = std::make_shared<OAuthSession>(provider(), user(), tokens);
        if (protocol == QLatin1String("pop3")) {
            Pop3Client pop;
            configure(pop, MailSecurity(security), source);
            pop.Connect();
            QVERIFY(pop.CheckMessages() >= 0);
            pop.Disconnect();
        } else {
            SmtpClient smtp;
            configure(smtp,
                      MailSecurity(security) == MailSecurity::Tls
                          ? envPort("NORVANE_OAUTH_SMTPS_PORT")
                          : envPort("NORVANE_OAUTH_SMTP_PORT"),
                      MailSecurity(security), source);
            smtp.Connect();
            QVERIFY(smtp.authSchemes().contains(QStringLiteral("XOAUTH2")));
            smtp.SendRaw(box().address, {box().address},
                         "Subject: signed in with a token\r\n\r\nHello.\r\n");
            QVERIFY(smtp.isAuthenticated());
            smtp.Disconnect();
        }
        // Nothing was renewed: the first token served.
        QCOMPARE(source->tokens().accessToken, tokens.accessToken);
    }

    // Refused by the servers (expired there) or expired by its own date: renewed silently,
    // and the renewed tokens are handed on to be kept.
    void expiredTokenRefreshedSilently_data() {
        QTest::addColumn<bool>("expiredAtServer");
        QTest::newRow("refused by the server") << true;
        QTest::newRow("past its expiry date") << false;
    }
    void expiredTokenRefreshedSilently() {
        QFETCH(bool, expiredAtServer);
        OAuthTokens tokens = signIn();
        if (expiredAtServer)
            control(QStringLiteral("expire"));
        else
            tokens.expiresAt = QDateTime::currentDateTimeUtc().addSecs(-10);
        int saved = 0;
        auto source = std::make_shared<OAuthSession>(provider(), user(), tokens,
                                                     [&saved](const OAuthTokens&) { ++saved; });
        useBoth(source);
        QVERIFY(source->tokens().accessToken != tokens.accessToken);
        QVERIFY(source->tokens().refreshToken != tokens.refreshToken); // the server rotates it
        QCOMPARE(saved, 1);
    }

    // A revoked refresh token: the user must sign in again, and is told so.
    void revokedRefreshToken() {
        auto source = session();
        control(QStringLiteral("expire"));
        control(QStringLiteral("revoke"));
        Pop3Client pop;
        configure(pop, MailSecurity::Tls, source);
        QVERIFY_THROWS_EXCEPTION(SignInRequired, pop.Connect());
        try {
            SmtpClient smtp;
            configure(smtp, envPort("NORVANE_OAUTH_SMTP_PORT"), MailSecurity::StartTls, source);
            smtp.Connect();
            smtp.SmtpAuthenticate();
            QFAIL("signed in with a revoked refresh token");
        } catch (const SignInRequired& e) {
            QVERIFY2(e.message().contains(QLatin1String("Sign in again")), qPrintable(e.message()));
        }
    }

    // A submission port announcing OAUTHBEARER alone: taken; and a password is refused with a
    // clear word instead of an AUTH LOGIN the server does not know.
    void serverOffersOnlyOAuthBearer() {
        SmtpClient smtp;
        configure(smtp, envPort("NORVANE_OAUTH_SMTP_BEARER_PORT"), MailSecurity::StartTls,
                  session());
        smtp.Connect();
        QCOMPARE(smtp.authSchemes(), QStringList{QStringLiteral("OAUTHBEARER")});
        smtp.SendRaw(box().address, {box().address},
                     "Subject: signed in with OAUTHBEARER\r\n\r\nHello.\r\n");
        smtp.Disconnect();
        QTRY_VERIFY_WITH_TIMEOUT(postfixLog().contains("sasl_method=OAUTHBEARER"), 10000);

        SmtpClient password;
        configure(password, envPort("NORVANE_OAUTH_SMTP_BEARER_PORT"), MailSecurity::StartTls, {});
        password.setAuthType(atLogin);
        password.setPassword(box().password);
        password.Connect();
        try {
            password.SmtpAuthenticate();
            QFAIL("a password was sent to a server that takes only tokens");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QLatin1String("accepts only sign-in with a provider "
                                                        "(OAUTHBEARER)")),
                     qPrintable(e.message()));
        }
    }

    // A server offering neither mechanism: the error names what it does offer.
    void serverOffersNeither() {
        SmtpClient smtp;
        configure(smtp, envPort("NORVANE_OAUTH_SMTP_NOTLS_PORT"), MailSecurity::None, session());
        smtp.Connect();
        try {
            smtp.SmtpAuthenticate();
            QFAIL("signed in where no mechanism was offered");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QLatin1String("does not offer sign-in with a provider")),
                     qPrintable(e.message()));
        }
        if (env("NORVANE_TEST_HOST").isEmpty())
            return;
        // The password pair's Dovecot offers PLAIN LOGIN only.
        Pop3Client pop;
        configure(pop, MailSecurity::None, session());
        pop.setPort(envPort("NORVANE_TEST_POP3_PORT"));
        try {
            pop.Connect();
            QFAIL("signed in where no mechanism was offered");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QLatin1String("it offers: PLAIN LOGIN")),
                     qPrintable(e.message()));
        }
    }

    // A token without the mail scope: signed in at the provider, refused by the server even
    // after one renewal, and the error says so.
    void wrongScope() {
        auto source = session(QStringLiteral("profile"));
        const QString first = source->tokens().accessToken;
        Pop3Client pop;
        configure(pop, MailSecurity::Tls, source);
        try {
            pop.Connect();
            QFAIL("signed in with a token without the mail scope");
        } catch (const SignInRequired&) {
            QFAIL("a wrong scope is not a revoked sign-in");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("refused the sign-in of ") + user()),
                     qPrintable(e.message()));
        }
        QVERIFY(source->tokens().accessToken != first); // renewed once, then given up
    }

    // The built-in table reads, and its OAuth2 providers carry endpoints.
    void providerTable() {
        const auto gmail = MailProviders::forAddress(QStringLiteral("someone@GMail.com"));
        QVERIFY(gmail);
        QCOMPARE(gmail->signIn, SignInKind::OAuth2);
        QCOMPARE(gmail->smtp.host, QStringLiteral("smtp.gmail.com"));
        QVERIFY(gmail->oauth.tokenUrl.isValid());
        QVERIFY(!MailProviders::forAddress(QStringLiteral("payer@norvane.example")));
        QVERIFY_THROWS_EXCEPTION(Error, MailProviders::parse(R"({"providers":[{"id":"x",
            "smtp":{"host":"h","port":1,"security":"maybe"}}]})"));
    }
};

QTEST_MAIN(TestOAuthSignIn)
#include "tst_oauth_signin.moc"
