#include "TestSupport.h"
#include "core/Error.h"
#include "mail/Pop3Client.h"
#include "mail/SmtpClient.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>
#include <functional>
#include <future>
#include <thread>

namespace {
// A server on its own thread that talks to the one client it accepts through `talk`: for
// misbehaviour no script can express (replies without end, a byte at a time).
class RawServer {
public:
    using Talk = std::function<void(QTcpSocket&)>;
    explicit RawServer(Talk talk) {
        std::promise<quint16> port;
        m_port = port.get_future().share();
        m_thread = std::thread([talk = std::move(talk), p = std::move(port)]() mutable {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            p.set_value(server.serverPort());
            if (!server.waitForNewConnection(15000))
                return;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            talk(*socket);
            socket->abort();
        });
    }
    ~RawServer() { m_thread.join(); }
    quint16 port() const { return m_port.get(); }

    // False once the client has gone.
    static bool send(QTcpSocket& s, const QByteArray& bytes) {
        if (s.state() != QAbstractSocket::ConnectedState || s.write(bytes) != bytes.size())
            return false;
        while (s.bytesToWrite() > 0)
            if (!s.waitForBytesWritten(10000))
                return false;
        return true;
    }
    static QByteArray line(QTcpSocket& s) {
        while (!s.canReadLine())
            if (!s.waitForReadyRead(10000))
                return {};
        return s.readLine().trimmed();
    }

private:
    std::shared_future<quint16> m_port;
    std::thread m_thread;
};

// The highest resident size this process has had, in bytes.
qint64 statusField(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& l : status.readAll().split('\n'))
        if (l.startsWith(field))
            return l.mid(field.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// The peak resident size from now on: the kernel's high-water mark is set back to the current
// size, so each case measures only itself.
qint64 resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return statusField("VmRSS:");
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed memory in quarantine: the resident size says nothing then.
constexpr bool kMeasureMemory = false;
#else
constexpr bool kMeasureMemory = true;
#endif

constexpr qint64 kEndless = 512LL * 1024 * 1024; // what the server would send at most
} // namespace

// Servers that try to exhaust the client: every reply has a size cap and a deadline.
class TestHostileServers : public QObject {
    Q_OBJECT

private slots:
    void endlessReplyIsCut_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("UIDL listing") << QByteArray("UIDL");
        QTest::newRow("CAPA listing") << QByteArray("CAPA");
        QTest::newRow("TOP header") << QByteArray("TOP 1 0");
        QTest::newRow("SMTP 250- lines") << QByteArray("EHLO");
    }
    void endlessReplyIsCut() {
        QFETCH(QByteArray, command);
        const bool smtp = command == "EHLO";
        RawServer server([smtp](QTcpSocket& s) {
            if (smtp) {
                RawServer::send(s, "220 endless ESMTP\r\n");
                RawServer::line(s);
            } else {
                RawServer::send(s, "+OK endless\r\n");
                RawServer::line(s);
                RawServer::send(s, "+OK\r\n");
                RawServer::line(s);
                // Logged in; the flood follows at once, before the command is even read.
                RawServer::send(s, "+OK\r\n+OK\r\n");
            }
            const QByteArray one = (smtp ? "250-" : "1 ") + QByteArray(1000, 'x') + "\r\n";
            QByteArray chunk;
            for (int i = 0; i < 64; ++i)
                chunk += one;
            for (qint64 sent = 0; sent < kEndless; sent += chunk.size())
                if (!RawServer::send(s, chunk))
                    return;
        });
        const qint64 before = resetPeakMemory();
        QString failure;
        try {
            if (smtp) {
                SmtpClient client;
                client.setHost(QStringLiteral("127.0.0.1"));
                client.setPort(server.port());
                client.setHelloName(QStringLiteral("client.example"));
                client.setReadTimeout(20000);
                client.Connect();
            } else {
                Pop3Client client;
                client.setHost(QStringLiteral("127.0.0.1"));
                client.setPort(server.port());
                client.setUserName(QStringLiteral("u"));
                client.setPassword(QStringLiteral("p"));
                client.setReadTimeout(20000);
                client.Connect();
                // A busy client: the kernel queues as much of the flood as it will take
                // before the first read.
                QThread::msleep(1500);
                QStringList listing;
                if (command == "UIDL")
                    client.UIDL(listing);
                else if (command == "CAPA")
                    client.Capabilities(listing);
                else
                    client.Listings("TOP", {1}, " 0", true, [](int, bool, QByteArray&&) {});
            }
        } catch (const Error& e) {
            failure = e.message();
        }
        QVERIFY2(failure.endsWith(QStringLiteral("sent a reply larger than 8 MB.")),
                 qPrintable(failure));
        // The client held about the cap, not what the server sent.
        const qint64 grown = statusField("VmHWM:") - before;
        qInfo("peak resident size grew by %lld KB", grown / 1024);
        if (kMeasureMemory)
            QVERIFY2(grown < 100LL * 1024 * 1024, qPrintable(QString::number(grown)));
    }

    void tricklingServerMeetsTheDeadline_data() {
        QTest::addColumn<bool>("smtp");
        QTest::newRow("POP3 greeting") << false;
        QTest::newRow("SMTP greeting") << true;
    }
    void tricklingServerMeetsTheDeadline() {
        QFETCH(bool, smtp);
        // One byte every 100 ms: never idle for the one-second time-out, but a greeting that
        // would take four seconds.
        RawServer server([smtp](QTcpSocket& s) {
            RawServer::send(s, smtp ? "220 " : "+OK ");
            for (int i = 0; i < 40; ++i) {
                QThread::msleep(100);
                if (!RawServer::send(s, "x"))
                    return;
            }
            RawServer::send(s, "\r\n");
            RawServer::line(s);
        });
        QString failure;
        try {
            if (smtp) {
                SmtpClient client;
                client.setHost(QStringLiteral("127.0.0.1"));
                client.setPort(server.port());
                client.setReadTimeout(1000);
                client.Connect();
            } else {
                Pop3Client client;
                client.setHost(QStringLiteral("127.0.0.1"));
                client.setPort(server.port());
                client.setUserName(QStringLiteral("u"));
                client.setPassword(QStringLiteral("p"));
                client.setReadTimeout(1000);
                client.Connect();
            }
        } catch (const Error& e) {
            failure = e.message();
        }
        QCOMPARE(failure, QStringLiteral("The %1 server 127.0.0.1:%2 did not answer within 1 "
                                         "seconds.")
                              .arg(smtp ? "SMTP" : "POP3")
                              .arg(server.port()));
    }
};

QTEST_GUILESS_MAIN(TestHostileServers)
#include "tst_hostile_servers.moc"
