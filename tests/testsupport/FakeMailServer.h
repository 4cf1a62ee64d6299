#pragma once

#include "mail/Pop3Client.h"

#include <QByteArray>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <future>
#include <memory>
#include <thread>

// The fake server's certificate; implicit: TLS from the first byte.
struct FakeTls {
    QString certificate;
    QString key;
    bool implicit = false;
};

// A scripted mail server on 127.0.0.1 (port 0) running on its own thread, because the clients
// under test block. The script is one step per entry:
//   "S:text"   the server writes text and CR LF
//   "C:text"   the client must send exactly this line ("C:text*" matches a prefix)
//   "TLS"      the server starts TLS with its certificate
//   "DROP"     the server closes the connection
//   "SILENT"   the server says nothing until the client goes away
//   "DATA"     the client's lines up to "." are taken (see received())
//   "NEXT"     the connection ends; the next step is on a new connection
// After the script, anything but "QUIT" from the client is a failure.
class FakeMailServer {
public:
    using Tls = FakeTls;

    explicit FakeMailServer(QStringList script, Tls tls = {})
        : m_script(std::move(script)), m_tls(std::move(tls)) {
        std::promise<quint16> port;
        m_port = port.get_future();
        m_thread = std::thread([this, p = std::move(port)]() mutable { run(p); });
    }
    ~FakeMailServer() { finish(); }

    quint16 port() {
        if (!m_portValue)
            m_portValue = m_port.get();
        return m_portValue;
    }
    // Waits for the script to end; empty when the client did all it had to.
    QString finish() {
        port();
        if (m_thread.joinable())
            m_thread.join();
        return m_failure;
    }
    // Every line the client sent, in order.
    QList<QByteArray> received() const { return m_received; }

    // Writes raw bytes (no CR LF) as a step: "RAW:" + bytes.
    static QString raw(const QByteArray& bytes) {
        return QStringLiteral("RAW:") + QString::fromLatin1(bytes.toBase64());
    }

private:
    class Server : public QTcpServer {
    public:
        explicit Server(const Tls& tls) : m_tls(tls) {}

    protected:
        void incomingConnection(qintptr descriptor) override {
            auto* socket = new QSslSocket(this);
            socket->setSocketDescriptor(descriptor);
            if (!m_tls.certificate.isEmpty()) {
                QFile cert(m_tls.certificate), key(m_tls.key);
                cert.open(QIODevice::ReadOnly);
                key.open(QIODevice::ReadOnly);
                socket->setLocalCertificate(QSslCertificate(cert.readAll()));
                socket->setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
                if (m_tls.implicit)
                    socket->startServerEncryption();
            }
            addPendingConnection(socket);
        }

    private:
        Tls m_tls;
    };

    bool readLine(QSslSocket* s, QByteArray& line) {
        while (!s->canReadLine()) {
            if (s->state() != QAbstractSocket::ConnectedState && s->bytesAvailable() == 0)
                return false;
            if (!s->waitForReadyRead(15000) && !s->canReadLine())
                return false;
        }
        line = s->readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        m_received << line;
        return true;
    }

    void fail(const QString& text) {
        if (m_failure.isEmpty())
            m_failure = text;
    }

    void run(std::promise<quint16>& port) {
        Server server(m_tls);
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        QSslSocket* s = nullptr;
        auto accept = [&]() -> bool {
            if (!server.waitForNewConnection(15000)) {
                fail(QStringLiteral("no client came"));
                return false;
            }
            s = static_cast<QSslSocket*>(server.nextPendingConnection());
            if (m_tls.implicit && !s->waitForEncrypted(15000)) {
                fail(QStringLiteral("TLS handshake failed"));
                return false;
            }
            return true;
        };
        if (!accept())
            return;
        for (const QString& step : m_script) {
            if (step.startsWith(QLatin1String("S:"))) {
                s->write(step.mid(2).toLatin1() + "\r\n");
                s->waitForBytesWritten(15000);
            } else if (step.startsWith(QLatin1String("RAW:"))) {
                s->write(QByteArray::fromBase64(step.mid(4).toLatin1()));
                while (s->bytesToWrite() > 0 && s->waitForBytesWritten(15000)) {
                }
            } else if (step.startsWith(QLatin1String("C:"))) {
                QByteArray line;
                const QByteArray want = step.mid(2).toLatin1();
                if (!readLine(s, line)) {
                    fail(QStringLiteral("client went away; expected \"%1\"").arg(step.mid(2)));
                    return;
                }
                const bool ok =
                    want.endsWith('*') ? line.startsWith(want.chopped(1)) : line == want;
                if (!ok) {
                    fail(QStringLiteral("expected \"%1\", got \"%2\"")
                             .arg(QString::fromLatin1(want), QString::fromLatin1(line)));
                    return;
                }
            } else if (step == QLatin1String("DATA")) {
                QByteArray line;
                do {
                    if (!readLine(s, line)) {
                        fail(QStringLiteral("client went away in DATA"));
                        return;
                    }
                } while (line != ".");
            } else if (step == QLatin1String("TLS")) {
                s->startServerEncryption();
                if (!s->waitForEncrypted(15000)) {
                    fail(QStringLiteral("STARTTLS handshake failed"));
                    return;
                }
            } else if (step == QLatin1String("DROP")) {
                s->disconnectFromHost();
                return;
            } else if (step == QLatin1String("SILENT")) {
                while (s->state() == QAbstractSocket::ConnectedState && s->waitForReadyRead(15000))
                    s->readAll();
                return;
            } else if (step == QLatin1String("NEXT")) {
                drain(s);
                delete s;
                if (!accept())
                    return;
            }
        }
        drain(s);
    }

    // After the script the client may only say QUIT and go.
    void drain(QSslSocket* s) {
        QByteArray line;
        while (readLine(s, line))
            if (line != "QUIT")
                fail(QStringLiteral("unexpected \"%1\" after the script")
                         .arg(QString::fromLatin1(line)));
        s->disconnectFromHost();
    }

    QStringList m_script;
    Tls m_tls;
    std::future<quint16> m_port;
    quint16 m_portValue = 0;
    std::thread m_thread;
    QString m_failure;
    QList<QByteArray> m_received;
};

// The mailbox every scripted POP3 session signs in to, and how a client is pointed at it.
namespace ScriptedPop3 {
inline const QString kUser = QStringLiteral("payee");
inline const QString kPassword = QStringLiteral("s3cret");

// USER and PASS as the server expects them, then `rest`.
inline QStringList login(const QStringList& rest = {}) {
    return QStringList{"S:+OK fake ready", "C:USER payee", "S:+OK", "C:PASS s3cret",
                       "S:+OK logged in"} +
           rest;
}

inline void configure(Pop3Client& client, quint16 port, int readTimeoutMs = 10000) {
    client.setHost(QStringLiteral("127.0.0.1"));
    client.setPort(port);
    client.setUserName(kUser);
    client.setPassword(kPassword);
    client.setReadTimeout(readTimeoutMs);
}
} // namespace ScriptedPop3
