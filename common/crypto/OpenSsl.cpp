/*
 * Loads OpenSSL's default and legacy providers once per process and wraps the EVP calls the
 * ciphers use. fetchCipher only fetches after ensureLegacyProvider succeeded, and crypt turns a
 * null cipher into the missing-module message. The legacy module is looked for first where OpenSSL
 * looks by itself, then in the program's folder, which programFolder gives only once a
 * QCoreApplication exists. Failures in sha1 and crypt are thrown as Error.
 */
#include "crypto/OpenSsl.h"

#include "core/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <openssl/err.h>
#include <openssl/provider.h>

namespace {
#ifdef _WIN32
constexpr char kLegacyModuleFile[] = "legacy.dll";
#else
constexpr char kLegacyModuleFile[] = "legacy.so";
#endif
} // namespace

namespace OpenSsl {
bool ensureLegacyProvider() {
    // A static local: the lambda runs once, so a failed load is not retried later in the process,
    // even if the module turns up afterwards.
    static const bool loaded = [] {
        OSSL_PROVIDER* def = OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        if (!legacy) {
            // An installed program carries the module beside itself (a Windows install finds
            // no OpenSSL modules folder of its own).
            ERR_clear_error();
            const QByteArray own = QDir::toNativeSeparators(programFolder()).toLocal8Bit();
            // Without an application object the folder is empty, and no second attempt is made.
            if (!own.isEmpty() && OSSL_PROVIDER_set_default_search_path(nullptr, own.constData()))
                legacy = OSSL_PROVIDER_load(nullptr, "legacy");
            ERR_clear_error();
        }
        // Both stay loaded for the life of the process.
        return def != nullptr && legacy != nullptr;
    }();
    return loaded;
}

QString programFolder() {
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

QString cipherMissingMessage() {
    return QStringLiteral("Cipher hasn't been created! OpenSSL's legacy module is missing: "
                          "%1 is neither in OpenSSL's modules folder nor in %2.")
        .arg(QLatin1String(kLegacyModuleFile), programFolder().isEmpty()
                                                   ? QStringLiteral("the program's folder")
                                                   : QDir::toNativeSeparators(programFolder()));
}

Cipher fetchCipher(const char* name) {
    if (!ensureLegacyProvider())
        return nullptr;
    return Cipher(EVP_CIPHER_fetch(nullptr, name, nullptr));
}

QByteArray sha1(QByteArrayView data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), static_cast<size_t>(data.size()), digest, &len, EVP_sha1(),
                   nullptr) != 1)
        throw Error(QStringLiteral("SHA-1 failed"));
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(len));
}

QByteArray crypt(const EVP_CIPHER* cipher, QByteArrayView key, QByteArrayView iv,
                 QByteArrayView data, bool encrypt) {
    if (!cipher)
        throw Error(cipherMissingMessage());
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    // There is no padding, so the output is exactly as long as the input.
    QByteArray out(data.size(), Qt::Uninitialized);
    int len = 0;
    const int enc = encrypt ? 1 : 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    // An empty IV is passed as null, for ciphers without one such as ECB and RC4.
    const auto* v = iv.isEmpty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.data());
    const bool ok = ctx &&
                    EVP_CipherInit_ex2(ctx.get(), cipher, nullptr, nullptr, enc, nullptr) == 1 &&
                    EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) == 1 &&
                    EVP_CipherInit_ex2(ctx.get(), nullptr, k, v, enc, nullptr) == 1 &&
                    EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
                    (data.isEmpty() ||
                     EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                                      reinterpret_cast<const unsigned char*>(data.data()),
                                      static_cast<int>(data.size())) == 1);
    // A block cipher given a partial last block writes fewer bytes than it read, which fails here.
    // Empty data skips the update and yields an empty result.
    if (!ok || (!data.isEmpty() && len != data.size()))
        throw Error(QStringLiteral("Cipher failure"));
    return out;
}
} // namespace OpenSsl
