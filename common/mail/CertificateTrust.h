#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QHash>
#include <QSslCertificate>
#include <QString>

class SettingsStore;

// A server certificate the user may trust on purpose: its SHA-256 fingerprint is pinned for one
// host and port, and from then on that certificate (and only it) is accepted there even though
// no trusted authority signed it. There is no way to ignore certificate errors in general.
namespace CertificateTrust {
// Pinned SHA-256 fingerprints by "host:port" (host in lower case).
using Pins = QHash<QString, QByteArray>;

QString address(const QString& host, quint16 port);
QByteArray fingerprint(const QSslCertificate& certificate);
// "AB:CD:..." as the certificate viewers of browsers show it.
QString fingerprintText(const QSslCertificate& certificate);
// Subject, issuer, validity and SHA-256 fingerprint, one per line.
QString describe(const QSslCertificate& certificate);

// A SHA-256 fingerprint as typed: 64 hexadecimal digits, colons and blanks allowed. Anything
// else is an error.
QByteArray parseFingerprint(const QString& text);

// The pins stored in the settings (both programs and echeck share them).
Pins load(SettingsStore& store);
// Pins the certificate for host:port, replacing an earlier pin there.
void trust(SettingsStore& store, const QString& host, quint16 port,
           const QSslCertificate& certificate);
// Pins a fingerprint the user gave for host:port (that of the certificate they mean to trust).
void trust(SettingsStore& store, const QString& host, quint16 port, const QByteArray& fingerprint);
} // namespace CertificateTrust

// A TLS handshake refused because of the server's certificate. It carries the certificate so
// that a window can show it and offer to trust it. `changed`: a different certificate was
// pinned for this server.
class CertificateError : public Error {
public:
    CertificateError(const QString& message, QSslCertificate certificate, QString host,
                     quint16 port, bool changed)
        : Error(message), m_certificate(std::move(certificate)), m_host(std::move(host)),
          m_port(port), m_changed(changed) {}
    // The same refusal with another text (a caller saying what the failure meant to it).
    CertificateError withMessage(const QString& message) const {
        return CertificateError(message, m_certificate, m_host, m_port, m_changed);
    }
    const QSslCertificate& certificate() const { return m_certificate; }
    const QString& host() const { return m_host; }
    quint16 port() const { return m_port; }
    bool changed() const { return m_changed; }

private:
    QSslCertificate m_certificate;
    QString m_host;
    quint16 m_port = 0;
    bool m_changed = false;
};
