/*
 * Pins server certificates by SHA-256 fingerprint in the settings. Each address gets one string
 * value named "TrustedCertificate host:port" that holds 64 hexadecimal digits. address normalizes
 * the host, so load, trust and any lookup in the returned Pins agree on the same key. describe and
 * fingerprintText give the texts a user checks before trusting. Both trust overloads end in the
 * fingerprint one, which overwrites any earlier pin for the address.
 */
#include "mail/CertificateTrust.h"

#include "settings/SettingsStore.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringList>

namespace {
const QString kKeyPrefix = QStringLiteral("TrustedCertificate ");

// Joins the common name, organization, unit and country of the subject, or of the issuer when
// issuer is true. Several values of one attribute are joined by commas, and a certificate with
// none gives "(none)".
QString names(const QSslCertificate& certificate, bool issuer) {
    QStringList parts;
    for (const auto attribute :
         {QSslCertificate::CommonName, QSslCertificate::Organization,
          QSslCertificate::OrganizationalUnitName, QSslCertificate::CountryName}) {
        const QStringList values =
            issuer ? certificate.issuerInfo(attribute) : certificate.subjectInfo(attribute);
        if (!values.isEmpty())
            parts << values.join(QStringLiteral(", "));
    }
    return parts.isEmpty() ? QStringLiteral("(none)") : parts.join(QStringLiteral(", "));
}
} // namespace

namespace CertificateTrust {
QString address(const QString& host, quint16 port) {
    // Example: " Mail.Example.org " and 465 give "mail.example.org:465".
    return QStringLiteral("%1:%2").arg(host.trimmed().toLower()).arg(port);
}

QByteArray fingerprint(const QSslCertificate& certificate) {
    return certificate.digest(QCryptographicHash::Sha256);
}

QString fingerprintText(const QSslCertificate& certificate) {
    return QString::fromLatin1(fingerprint(certificate).toHex(':').toUpper());
}

QString describe(const QSslCertificate& certificate) {
    return QStringLiteral("Subject: %1\r\nIssuer: %2\r\nValid from %3 until %4\r\nSHA-256: %5")
        .arg(names(certificate, false), names(certificate, true),
             certificate.effectiveDate().toUTC().toString(Qt::ISODate),
             certificate.expiryDate().toUTC().toString(Qt::ISODate), fingerprintText(certificate));
}

QByteArray parseFingerprint(const QString& text) {
    QString hex = text;
    // Only colons and blanks are removed; any other separator makes the text fail the check.
    hex.remove(QLatin1Char(':')).remove(QLatin1Char(' '));
    static const QRegularExpression kHex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (!kHex.match(hex).hasMatch())
        throw Error(QStringLiteral("\"%1\" is not a SHA-256 fingerprint (64 hexadecimal digits, "
                                   "colons allowed).")
                        .arg(text));
    return QByteArray::fromHex(hex.toLatin1());
}

Pins load(SettingsStore& store) {
    Pins pins;
    QSettings& key = store.key();
    for (const QString& name : key.childKeys()) {
        if (!name.startsWith(kKeyPrefix))
            continue;
        // The hex text is decoded and kept only when it gives 32 bytes, a whole SHA-256 digest.
        // Other entries are skipped without an error.
        const QByteArray pin = QByteArray::fromHex(RegReadString(key, name, QString()).toLatin1());
        if (pin.size() == 32)
            pins.insert(name.mid(kKeyPrefix.size()), pin);
    }
    return pins;
}

void trust(SettingsStore& store, const QString& host, quint16 port,
           const QSslCertificate& certificate) {
    if (certificate.isNull())
        throw Error(QStringLiteral("There is no certificate to trust."));
    trust(store, host, port, fingerprint(certificate));
}

void trust(SettingsStore& store, const QString& host, quint16 port, const QByteArray& fingerprint) {
    // Anything but a 32-byte digest, an empty array included, is refused with the same message as
    // a null certificate.
    if (fingerprint.size() != 32)
        throw Error(QStringLiteral("There is no certificate to trust."));
    RegWriteString(store.key(), kKeyPrefix + address(host, port),
                   QString::fromLatin1(fingerprint.toHex()));
}
} // namespace CertificateTrust
