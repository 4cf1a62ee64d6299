#include "mail/LineConnection.h"

#include "core/Error.h"

#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <QSslSocket>

namespace {
constexpr int kAbortSliceMs = 100;

QString secondsText(int ms) {
    return QString::number((ms + 999) / 1000);
}
} // namespace

LineConnection::LineConnection(const QString& protocol) : m_protocol(protocol) {
    m_reader.setTimeout(m_timeoutMs);
    m_reader.setSource([this](int msLeft) { return waitForData(msLeft); });
}

LineConnection::~LineConnection() {
    close();
}

QString LineConnection::address() const {
    return QStringLiteral("%1:%2").arg(m_host).arg(m_port);
}

QString LineConnection::serverName() const {
    return QStringLiteral("%1 server %2").arg(m_protocol, address());
}

QSslSocket& LineConnection::socket() {
    if (!m_socket)
        throw Error(QStringLiteral("Not connected to the %1 server.").arg(m_protocol));
    return *m_socket;
}

bool LineConnection::isOpen() const {
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool LineConnection::isEncrypted() const {
    return m_socket && m_socket->isEncrypted();
}

void LineConnection::open(const QString& host, quint16 port, bool implicitTls,
                          int connectTimeoutMs) {
    close();
    m_host = host;
    m_port = port;
    m_reader.clear();
    m_reader.setPeerName(serverName());
    // The greeting has the same deadline as any reply.
    m_reader.beginReply();
    const int timeoutMs = connectTimeoutMs > 0 ? connectTimeoutMs : m_timeoutMs;

    m_socket = std::make_unique<QSslSocket>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (!m_caCertificates.isEmpty())
        config.setCaCertificates(QSslConfiguration::systemCaCertificates() + m_caCertificates);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_socket->setSslConfiguration(config);
    m_refusedCertificate = QSslCertificate();
    // Only the errors of the very certificate the user pinned for this server are ignored.
    QObject::connect(
        m_socket.get(), &QSslSocket::sslErrors, m_socket.get(),
        [this](const QList<QSslError>& errors) {
            const QSslCertificate peer = m_socket->peerCertificate();
            const QByteArray pin = m_pins.value(CertificateTrust::address(m_host, m_port));
            if (!peer.isNull() && !pin.isEmpty() && CertificateTrust::fingerprint(peer) == pin)
                m_socket->ignoreSslErrors(errors);
            else
                m_refusedCertificate = peer;
        });

    if (implicitTls) {
        if (!QSslSocket::supportsSsl())
            throw Error(QStringLiteral("TLS is not available on this computer."));
        m_socket->connectToHostEncrypted(host, port);
        // The TCP connect whole first: waitForEncrypted would start it with the slice's time-out,
        // and a timed-out connect drops the attempt.
        const QDeadlineTimer deadline(timeoutMs);
        if (!m_socket->waitForConnected(timeoutMs) ||
            !waitCancellable([this](int ms) { return m_socket->waitForEncrypted(ms); },
                             int(qMax<qint64>(1, deadline.remainingTime()))))
            failSocket(QStringLiteral("connecting"));
    } else {
        // Read what the kernel has queued a piece at a time: a server flooding a slow client
        // must not make it hold tens of megabytes beyond the reply caps.
        m_socket->setReadBufferSize(kReadChunk);
        m_socket->connectToHost(host, port);
        // Not in slices: a timed-out waitForConnected drops the attempt.
        if (!m_socket->waitForConnected(timeoutMs))
            failSocket(QStringLiteral("connecting"));
    }
}

void LineConnection::startTls() {
    QSslSocket& s = socket();
    if (!QSslSocket::supportsSsl())
        throw Error(QStringLiteral("TLS is not available on this computer."));
    // Anything the server sent before the handshake would be a plain-text injection.
    if (m_reader.hasBuffered() || s.bytesAvailable() > 0)
        throw Error(QStringLiteral("The %1 sent data before the TLS handshake.").arg(serverName()));
    // The TLS layer decrypts whole records: its buffers stay unlimited, and the reads below
    // still take a piece at a time.
    s.setReadBufferSize(0);
    s.startClientEncryption();
    if (!waitCancellable([&s](int ms) { return s.waitForEncrypted(ms); }, m_timeoutMs))
        failSocket(QStringLiteral("starting TLS"));
}

void LineConnection::close() noexcept {
    if (!m_socket)
        return;
    m_socket->abort();
    m_socket.reset();
    m_reader.clear();
}

void LineConnection::closeAfter(const QByteArray& lastLine) noexcept {
    if (isOpen()) {
        try {
            m_socket->write(lastLine + "\r\n");
            m_socket->flush();
            // Short: the reply to QUIT does not matter, a stuck peer must not hold us.
            m_socket->waitForBytesWritten(qMin(m_timeoutMs, 2000));
            m_socket->disconnectFromHost();
        } catch (...) {
        }
    }
    close();
}

void LineConnection::throwIfCancelled() {
    if (m_aborted.load() || (m_cancel && m_cancel->load())) {
        const QString name = serverName();
        close();
        throw Error(QStringLiteral("Cancelled: the connection to the %1 was ended.").arg(name));
    }
}

template <typename Wait>
bool LineConnection::waitCancellable(Wait&& wait, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever
                                                : QDeadlineTimer(timeoutMs));
    while (true) {
        throwIfCancelled();
        const qint64 left = deadline.remainingTime();
        const int slice = left < 0 ? kAbortSliceMs : int(qMin<qint64>(left, kAbortSliceMs));
        if (wait(slice))
            return true;
        throwIfCancelled();
        if (deadline.hasExpired() || !m_socket ||
            m_socket->error() != QAbstractSocket::SocketTimeoutError)
            return false;
    }
}

void LineConnection::failSocket(const QString& during) {
    QString text;
    QSslSocket* s = m_socket.get();
    const auto error = s ? s->error() : QAbstractSocket::UnknownSocketError;
    if (s && !s->sslHandshakeErrors().isEmpty()) {
        QStringList reasons;
        for (const QSslError& e : s->sslHandshakeErrors())
            reasons << e.errorString();
        reasons.removeDuplicates();
        const QSslCertificate certificate = m_refusedCertificate;
        if (!certificate.isNull()) {
            const bool changed = m_pins.contains(CertificateTrust::address(m_host, m_port));
            text = changed ? QStringLiteral("The certificate of the %1 has changed since you "
                                            "trusted it; the secure connection was refused: %2")
                                 .arg(serverName(), reasons.join(QStringLiteral("; ")))
                           : QStringLiteral("The secure connection to the %1 was refused: %2")
                                 .arg(serverName(), reasons.join(QStringLiteral("; ")));
            const QString host = m_host;
            const quint16 port = m_port;
            close();
            throw CertificateError(text, certificate, host, port, changed);
        }
        text = QStringLiteral("The secure connection to the %1 was refused: %2")
                   .arg(serverName(), reasons.join(QStringLiteral("; ")));
    } else if (error == QAbstractSocket::SocketTimeoutError) {
        text = QStringLiteral("The %1 did not answer within %2 seconds (%3).")
                   .arg(serverName(), secondsText(m_timeoutMs), during);
    } else if (error == QAbstractSocket::RemoteHostClosedError ||
               (s && s->state() == QAbstractSocket::UnconnectedState &&
                during != QLatin1String("connecting"))) {
        text = QStringLiteral("The %1 closed the connection.").arg(serverName());
    } else if (during == QLatin1String("connecting")) {
        text = QStringLiteral("Cannot connect to the %1: %2")
                   .arg(serverName(), s ? s->errorString() : QStringLiteral("no socket"));
    } else {
        text = QStringLiteral("Cannot talk to the %1 (%2): %3")
                   .arg(serverName(), during, s ? s->errorString() : QStringLiteral("no socket"));
    }
    close();
    throw Error(text);
}

void LineConnection::write(const QByteArray& data) {
    QSslSocket& s = socket();
    if (s.state() != QAbstractSocket::ConnectedState)
        failSocket(QStringLiteral("writing"));
    if (s.write(data) != data.size())
        failSocket(QStringLiteral("writing"));
    while (s.bytesToWrite() > 0 || s.encryptedBytesToWrite() > 0) {
        if (!waitCancellable([&s](int ms) { return s.waitForBytesWritten(ms); }, m_timeoutMs))
            failSocket(QStringLiteral("writing"));
    }
}

QByteArray LineConnection::waitForData(int msLeft) {
    QSslSocket& s = socket();
    const QDeadlineTimer deadline(msLeft);
    while (s.bytesAvailable() == 0) {
        if (s.state() != QAbstractSocket::ConnectedState)
            failSocket(QStringLiteral("reading"));
        throwIfCancelled();
        const qint64 left = deadline.remainingTime();
        // In slices, so that a cancel is seen while the server is silent.
        const int wait = int(qMin<qint64>(left < 0 ? kAbortSliceMs : left, kAbortSliceMs));
        // A TLS record may arrive without plain data (a session ticket): keep waiting.
        if (left == 0 || !waitCancellable([&s](int ms) { return s.waitForReadyRead(ms); }, wait)) {
            if (s.bytesAvailable() > 0)
                break;
            if (left == 0 || deadline.hasExpired())
                return {}; // the reader says the deadline passed
            if (s.error() == QAbstractSocket::SocketTimeoutError)
                continue; // a slice ended: look at the cancel and the deadline again
            failSocket(QStringLiteral("reading"));
        }
    }
    return s.read(kReadChunk);
}

template <typename Read>
auto LineConnection::guarded(Read&& read) -> decltype(read()) {
    socket();
    try {
        return read();
    } catch (...) {
        // Whatever is still on its way would be taken for the next reply.
        close();
        throw;
    }
}

QByteArray LineConnection::readLine() {
    return guarded([this] { return m_reader.readLine(); });
}

bool LineConnection::readDotTerminated(QByteArray& text, bool skipTooLarge) {
    return guarded([&] { return m_reader.readDotTerminated(text, skipTooLarge); });
}
