/*
 * Keeps one running instance per data folder. A start first tries to hand a file path to an
 * instance already listening on a local socket named after the folder, and becomes the listener
 * itself only when nobody answers. handOverOrListen holds a lock file in the folder across both
 * steps. handOver sends the absolute path followed by a newline, or just a newline when no file is
 * given, and waits for "OK\n". accept answers each such request and emits fileHandedOver with the
 * path.
 */
#include "CashelInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <unistd.h>

namespace {
constexpr int kAnswerMs = 5000;
constexpr qsizetype kMaxRequest = 64 * 1024;
const QByteArray kAccepted = "OK\n";
} // namespace

CashelInstance::CashelInstance(const QString& dataFolder, QObject* parent)
    : QObject(parent), m_dataFolder(dataFolder), m_name(serverName(dataFolder)) {}

CashelInstance::~CashelInstance() = default;

QString CashelInstance::serverName(const QString& dataFolder) {
    // The canonical path resolves links, so one folder reached by two paths gets one name. It is
    // empty for a folder that does not exist, hence the absolute path as a fallback.
    QString folder = QFileInfo(dataFolder).canonicalFilePath();
    if (folder.isEmpty())
        folder = QFileInfo(dataFolder).absoluteFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    // The user id keeps different users' instances apart. 24 hex characters of SHA-256 keep the
    // name short.
    return QStringLiteral("norvane-cashel-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

bool CashelInstance::handOverOrListen(const QString& file) {
    // Without the lock two starts could both find nobody and both listen.
    QLockFile lock(QDir(m_dataFolder).filePath(QStringLiteral(".cashel-instance.lock")));
    // Waits at most 10 s for the lock. The lock is released when the function returns, after
    // listen has run.
    lock.tryLock(kAnswerMs * 2);
    if (handOver(file))
        return true;
    listen();
    return false;
}

bool CashelInstance::handOver(const QString& file) {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kAnswerMs))
        return false;
    const QString path = file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
    socket.write(path.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(kAnswerMs))
        return false;
    QByteArray answer;
    // Reads until a newline or 16 bytes, waiting up to kAnswerMs for each piece. Anything other
    // than exactly "OK\n" means the file was not handed over.
    while (!answer.endsWith('\n') && answer.size() < 16) {
        if (!socket.waitForReadyRead(kAnswerMs))
            return false;
        answer += socket.readAll();
    }
    return answer == kAccepted;
}

void CashelInstance::listen() {
    m_server = std::make_unique<QLocalServer>();
    // Only the same user may connect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a Cashel that crashed answers nobody: take its name over.
    QLocalServer::removeServer(m_name);
    if (!m_server->listen(m_name)) {
        m_server.reset();
        return;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &CashelInstance::accept);
}

void CashelInstance::accept() {
    // Drains every pending connection, since one signal can stand for several.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Waits for a whole line, but drops a client that sends more than kMaxRequest bytes
            // without a newline.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxRequest)
                    socket->abort();
                return;
            }
            const QString path = QString::fromUtf8(socket->readLine(kMaxRequest)).trimmed();
            // The answer is written before the signal is emitted, so the sender's wait ends
            // regardless of what the handlers do.
            socket->write(kAccepted);
            socket->flush();
            socket->disconnectFromServer();
            emit fileHandedOver(path);
        });
    }
}
