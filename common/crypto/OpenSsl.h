#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <openssl/evp.h>

// Thin RAII over OpenSSL EVP. Blowfish and RC4 live in OpenSSL's "legacy" provider, which is
// loaded once beside the "default" one (loading only "legacy" would switch off SHA and TLS).
namespace OpenSsl {
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct CipherFree {
    void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using Cipher = std::unique_ptr<EVP_CIPHER, CipherFree>;

// Loads the legacy and default providers; false when the legacy one is not available. The legacy
// module is looked for in OpenSSL's modules folder, then in the program's own folder.
bool ensureLegacyProvider();
// The folder of the running program; empty without a QCoreApplication.
QString programFolder();
// "Cipher hasn't been created!" with what is missing: the legacy module and where it was sought.
QString cipherMissingMessage();
// Fetches a cipher by name ("BF-CBC", "RC4"); null when the provider does not offer it.
Cipher fetchCipher(const char* name);

QByteArray sha1(QByteArrayView data);

// One whole run of a cipher with an explicit key length (EVP would cut Blowfish and RC4 keys to
// 16 bytes otherwise), no padding. Throws on failure.
QByteArray crypt(const EVP_CIPHER* cipher, QByteArrayView key, QByteArrayView iv,
                 QByteArrayView data, bool encrypt);
} // namespace OpenSsl
