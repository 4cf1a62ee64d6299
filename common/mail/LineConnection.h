#pragma once

#include "mail/CertificateTrust.h"
#include "mail/LineReader.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <atomic>
#include <memory>

class QSslSocket;

// A blocking, line-oriented TCP or TLS connection to a mail server. Every reply is bounded in
// time (the read time-out is a deadline for the whole reply) and in size (LineReader's caps), so
// it runs on any thread without an event loop. Failures are errors that name the server
// ("SMTP server 127.0.0.1:25"); a failed read closes the connection.
class LineConnection {
public:
    static constexpr int kDefaultTimeoutMs = 60000;
    static constexpr qsizetype kMaxLineLength = LineReader::kMaxLineLength;
    // The most taken from the socket in one read.
    static constexpr qint64 kReadChunk = 64 * 1024;

    explicit LineConnection(const QString& protocol);
    ~LineConnection();
    LineConnection(const LineConnection&) = delete;
    LineConnection& operator=(const LineConnection&) = delete;

    // Values of 0 or less mean the default: a silent server must never hold the caller forever.
    void setTimeout(int ms) {
        m_timeoutMs = ms > 0 ? ms : kDefaultTimeoutMs;
        m_reader.setTimeout(m_timeoutMs);
    }
    int timeout() const { return m_timeoutMs; }
    // Extra trusted roots on top of the system's store (a private CA, the tests' CA).
    void setCaCertificates(const QList<QSslCertificate>& certificates) {
        m_caCertificates = certificates;
    }
    // Certificates the user trusted for a host and port: the one pinned for this server is
    // accepted despite its errors; any other certificate there is refused as changed.
    void setPinnedCertificates(const CertificateTrust::Pins& pins) { m_pins = pins; }

    // A flag another thread may raise to end the connection: every wait then stops within a
    // tenth of a second with an error saying so. Null: no cancelling.
    void setCancelFlag(const std::atomic_bool* flag) { m_cancel = flag; }

    // Opens the connection; with implicitTls the TLS handshake is done before anything is read.
    void open(const QString& host, quint16 port, bool implicitTls, int connectTimeoutMs);
    // Upgrades the open plain connection to TLS (after STARTTLS / STLS was accepted).
    void startTls();
    bool isOpen() const;
    bool isEncrypted() const;
    // Drops the connection at once; never throws.
    void close() noexcept;
    // From any thread: the wait for the server in progress (or the next one) ends within a
    // fraction of a second with an error, and the connection is dropped. Cleared by
    // clearAbort().
    // Same effect as a raised cancel flag.
    void abort() noexcept { m_aborted = true; }
    void clearAbort() noexcept { m_aborted = false; }
    // Tries to get a last line out (QUIT) and closes; never throws.
    void closeAfter(const QByteArray& lastLine) noexcept;

    // Writes the data and waits until the socket has taken it.
    void write(const QByteArray& data);
    void writeLine(const QByteArray& line) { write(line + "\r\n"); }
    // Starts the next reply: its deadline (the time-out from now) and its size cap.
    void beginReply(qsizetype cap = LineReader::kMaxListingBytes) { m_reader.beginReply(cap); }
    // The next line without its CR LF (a bare LF ends a line too).
    QByteArray readLine();
    // Lines up to one of a single "." (not included), a leading doubled dot undone, each
    // appended to `text` with CR LF: a POP3 multi-line reply in one pass over the buffer. With
    // `skipTooLarge`, a reply over its cap is read to its end and dropped (false); otherwise
    // that is an error.
    bool readDotTerminated(QByteArray& text, bool skipTooLarge = false);

    // "SMTP server host:port", used in every error text.
    QString serverName() const;
    QString address() const;

private:
    QByteArray waitForData(int msLeft);
    template <typename Read>
    auto guarded(Read&& read) -> decltype(read());
    [[noreturn]] void failSocket(const QString& during);
    // Runs a socket wait in short slices while a cancel flag is set, so a raised flag ends it.
    template <typename Wait>
    bool waitCancellable(Wait&& wait, int timeoutMs);
    void throwIfCancelled();
    QSslSocket& socket();

    QString m_protocol;
    QString m_host;
    quint16 m_port = 0;
    int m_timeoutMs = kDefaultTimeoutMs;
    QList<QSslCertificate> m_caCertificates;
    CertificateTrust::Pins m_pins;
    QSslCertificate m_refusedCertificate; // the peer's, when its handshake had errors
    std::unique_ptr<QSslSocket> m_socket;
    LineReader m_reader;
    const std::atomic_bool* m_cancel = nullptr;
    std::atomic_bool m_aborted{false};
};
