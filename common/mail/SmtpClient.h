#pragma once

#include "mail/LineConnection.h"
#include "mail/MailMessage.h"
#include "mail/MailReply.h"
#include "mail/MailSecurity.h"
#include "oauth/OAuthSasl.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

// atOAuth2: a bearer token from the token source, with XOAUTH2 or OAUTHBEARER.
enum TAuthenticationType { atNone, atLogin, atOAuth2 };

// A blocking SMTP client: Connect, then any number of Send calls (authenticating once per
// connection), then Disconnect. Runs on whatever thread calls it.
class SmtpClient {
public:
    SmtpClient();

    void setHost(const QString& host) { m_host = host; }
    QString host() const { return m_host; }
    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }
    // Empty means the local host name.
    void setHelloName(const QString& name) { m_helloName = name; }
    void setUseEhlo(bool use) { m_useEhlo = use; }
    void setAuthType(TAuthenticationType type) { m_authType = type; }
    TAuthenticationType authType() const { return m_authType; }
    void setUserName(const QString& name) { m_userName = name; }
    void setPassword(const QString& password) { m_password = password; }
    // Where atOAuth2 takes its token (and a renewed one when the server refuses it).
    void setTokenSource(AccessTokenSourcePtr source) { m_tokenSource = std::move(source); }
    // The "X-Mailer" header of every message sent.
    void setMailAgent(const QString& agent) { m_mailAgent = agent; }
    void setSecurity(MailSecurity security) { m_security = security; }
    MailSecurity security() const { return m_security; }
    // Read time-out in milliseconds; 0 or less means the default of 60 seconds.
    void setReadTimeout(int ms) { m_connection.setTimeout(ms); }
    // See LineConnection::setCancelFlag.
    void setCancelFlag(const std::atomic_bool* flag) { m_connection.setCancelFlag(flag); }
    int readTimeout() const { return m_connection.timeout(); }
    // Trusted roots added to the system's store.
    void setCaCertificates(const QList<QSslCertificate>& certificates) {
        m_connection.setCaCertificates(certificates);
    }
    // Certificates the user trusted by host and port (see LineConnection).
    void setPinnedCertificates(const CertificateTrust::Pins& pins) {
        m_connection.setPinnedCertificates(pins);
    }

    // Schemes the server announced in its EHLO reply (upper case, each once, in order).
    QStringList authSchemes() const { return m_authSchemes; }
    bool isAuthenticated() const { return m_authenticated; }
    bool Connected() const { return m_connection.isOpen(); }
    bool isEncrypted() const { return m_connection.isEncrypted(); }

    // Opens the connection, reads the 220 greeting and says hello (EHLO, falling back to HELO);
    // with StartTls, upgrades and says hello again. Any failure closes the connection.
    void Connect(int timeoutMs = 0);
    // Logs in as configured (nothing with atNone) and marks the connection authenticated.
    void SmtpAuthenticate();
    // Sends the message to its To, Cc and Bcc addresses, from its From address, with the mail
    // agent as its "X-Mailer".
    void Send(const MailMessage& message);
    // Sends one message: RSET, AUTH once per connection, MAIL FROM, RCPT TO for every
    // recipient, DATA, the message and ".". The message is its headers, an empty line and the
    // body, not yet dot-stuffed; bare LF line ends are sent as CR LF.
    void SendRaw(const QString& from, const QStringList& recipients, const QByteArray& message);
    // Says QUIT without waiting for the answer and closes. Never throws.
    void Disconnect() noexcept;

    // Never used by the programs; here because servers offer them.
    MailReply Verify(const QString& name);
    MailReply Expand(const QString& name);

    // One command line; the reply's code must be one of expected (any when empty).
    MailReply SendCmd(const QByteArray& command, const QList<int>& expected = {});
    MailReply ReadReply();

    // The wire form of a message for DATA: CR LF line ends, dot-stuffed, ended by ".".
    static QByteArray dataBlock(const QByteArray& message);

private:
    void hello();
    void deliver(const QString& from, const QStringList& recipients, const QByteArray& data);
    void checkAddress(const QString& address) const;
    void authenticateWithToken();
    // One AUTH exchange with the token: true when signed in, false when the token was refused
    // (`refusal` then says why).
    bool tryToken(OAuthSasl::Mechanism mechanism, const QString& token, QString& refusal);

    LineConnection m_connection{QStringLiteral("SMTP")};
    QString m_host;
    quint16 m_port = 25;
    QString m_helloName;
    bool m_useEhlo = true;
    TAuthenticationType m_authType = atNone;
    QString m_userName;
    QString m_password;
    AccessTokenSourcePtr m_tokenSource;
    QString m_mailAgent;
    MailSecurity m_security = MailSecurity::None;
    QStringList m_authSchemes;
    bool m_startTlsOffered = false;
    bool m_authenticated = false;
};
