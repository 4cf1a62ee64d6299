#pragma once

#include "mail/LineConnection.h"
#include "mail/MailMessage.h"
#include "mail/MailReply.h"
#include "mail/MailSecurity.h"
#include "oauth/OAuthSasl.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// A blocking POP3 client (RFC 1939). Messages are only read, never deleted.
class Pop3Client {
public:
    Pop3Client();

    void setHost(const QString& host) { m_host = host; }
    QString host() const { return m_host; }
    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }
    void setUserName(const QString& name) { m_userName = name; }
    void setPassword(const QString& password) { m_password = password; }
    // With a token source, Connect signs in with AUTH XOAUTH2 or OAUTHBEARER (RFC 5034) instead
    // of a password; a refused token is renewed once.
    void setTokenSource(AccessTokenSourcePtr source) { m_tokenSource = std::move(source); }
    // APOP instead of USER/PASS; off unless asked for.
    void setUseApop(bool use) { m_useApop = use; }
    void setSecurity(MailSecurity security) { m_security = security; }
    MailSecurity security() const { return m_security; }
    // Read time-out in milliseconds; 0 or less means the default of 60 seconds.
    void setReadTimeout(int ms) { m_connection.setTimeout(ms); }
    int readTimeout() const { return m_connection.timeout(); }
    void setCaCertificates(const QList<QSslCertificate>& certificates) {
        m_connection.setCaCertificates(certificates);
    }
    // Certificates the user trusted by host and port (see LineConnection).
    void setPinnedCertificates(const CertificateTrust::Pins& pins) {
        m_connection.setPinnedCertificates(pins);
    }

    bool Connected() const { return m_connection.isOpen(); }
    // From any thread: ends the session's wait for the server with an error (see
    // LineConnection::abort).
    void abort() noexcept { m_connection.abort(); }
    void clearAbort() noexcept { m_connection.clearAbort(); }
    bool isEncrypted() const { return m_connection.isEncrypted(); }
    // The last status line, split into "+OK"/"-ERR" and its text.
    const MailReply& lastReply() const { return m_lastReply; }

    // Opens the connection, reads the "+OK" greeting, upgrades with STLS when asked, and logs in
    // (USER/PASS, or APOP). Any failure closes the connection.
    void Connect(int timeoutMs = 0);
    // STAT: the number of messages in the mailbox, as the server claims it.
    int CheckMessages();
    // LIST: the number and size of each message the server actually holds, in its order
    // (numbers outside 1..INT_MAX or repeated are dropped). False on "-ERR".
    struct Listed {
        int number = 0;
        qint64 size = 0;
    };
    bool List(QList<Listed>& messages);
    // RETR n, decoded into the message (cleared first). False on "-ERR".
    bool Retrieve(int number, MailMessage& message);
    // TOP n 0, decoded into the message's header fields (cleared first).
    void RetrieveHeader(int number, MailMessage& message);
    // RETR n: the whole message, dot-unstuffed, its lines ended by CR LF. False on "-ERR".
    bool Retrieve(int number, QByteArray& message);
    // RETR n: every line up to ".", dot-unstuffed, without line ends. False on "-ERR".
    bool RetrieveRaw(int number, QList<QByteArray>& lines);
    // TOP n 0: the header lines of message n, ended by CR LF ("-ERR" is an error).
    QByteArray RetrieveHeader(int number);
    // UIDL (number 0: all messages, one "n uid" per line) or UIDL n (its "n uid").
    // False on "-ERR".
    bool UIDL(QStringList& listing, int number = 0);
    // UIDL read into message numbers and their unique ids, in the server's order. Numbers
    // outside 1..INT_MAX or repeated are dropped; an id that is not 1 to 70 printable characters
    // (RFC 1939), or that two messages share, is left empty: such a message can be listed but
    // never recognised again. False on "-ERR".
    struct Unique {
        int number = 0;
        QByteArray id;
    };
    bool UniqueIds(QList<Unique>& messages);
    // UIDL n: message n's unique id, empty when the reply names another number or the id is not
    // usable (the rule above). False on "-ERR" (no such message, or no UIDL here).
    bool UniqueId(int number, QByteArray& id);
    // CAPA (RFC 2449): the server's capability lines (e.g. "PIPELINING", "TOP"); false when the
    // server does not know CAPA. Remembers whether PIPELINING was among them.
    bool Capabilities(QStringList& capabilities);
    // True after a CAPA that announced PIPELINING.
    bool pipelining() const { return m_pipelining; }

    // One multi-line command per number, "<verb> <number><suffix>" (e.g. "TOP 5 0", "RETR 5"),
    // with each reply handed on in order: its number, whether it was "+OK", and its lines
    // (dot-unstuffed, each ended by CR LF). When the server pipelines, the commands go out a
    // batch ahead of their replies, which saves a round trip per message; otherwise one after
    // the other. "-ERR" raises a protocol error when expectOk. A failure, or a handler that
    // throws, with replies still outstanding closes the connection. Each reply is capped
    // (LineReader::kMaxMessageBytes for RETR, kMaxListingBytes otherwise): with `tooLarge`
    // given, a reply over its cap is read to its end, dropped and handed there instead; without
    // it, that is an error.
    using ListingHandler = std::function<void(int number, bool ok, QByteArray&& text)>;
    using TooLargeHandler = std::function<void(int number)>;
    void Listings(const QByteArray& verb, const QList<int>& numbers, const QByteArray& suffix,
                  bool expectOk, const ListingHandler& handler,
                  const TooLargeHandler& tooLarge = {});

    // Says QUIT and closes. Never throws.
    void Disconnect() noexcept;

    // One command; "-ERR" raises a protocol error when expectOk. Returns true for "+OK".
    bool SendCmd(const QByteArray& command, bool expectOk = true,
                 qsizetype cap = LineReader::kMaxListingBytes);
    // One status line: "+OK" or "-ERR", anything else is an error. It starts a reply: the
    // deadline and the size cap (of the status line and the lines that follow it).
    bool ReadStatus(qsizetype cap = LineReader::kMaxListingBytes);

private:
    // Lines up to the terminating ".", with the leading doubled dot undone.
    template <typename Sink>
    void readListing(Sink&& sink);
    void authenticateWithToken();
    bool tryToken(OAuthSasl::Mechanism mechanism, const QString& token, QString& refusal);

    LineConnection m_connection{QStringLiteral("POP3")};
    QString m_host;
    quint16 m_port = 110;
    QString m_userName;
    QString m_password;
    bool m_useApop = false;
    AccessTokenSourcePtr m_tokenSource;
    MailSecurity m_security = MailSecurity::None;
    MailReply m_lastReply;
    bool m_pipelining = false;
};
