#include "crypto/CheckCipher.h"

#include "core/Error.h"

#include <openssl/core_names.h>

namespace {
constexpr int kBlock = 8;
constexpr int kKeyLength = 20; // the whole SHA-1 digest

[[noreturn]] void fail() {
    throw Error(QStringLiteral("Blowfish cipher failure"));
}
} // namespace

CheckCipher::CheckCipher() : m_cbc(OpenSsl::fetchCipher("BF-CBC")) {}

QByteArray CheckCipher::ecb(const QByteArray& key, const QByteArray& data, bool encrypt) {
    static const OpenSsl::Cipher cipher = OpenSsl::fetchCipher("BF-ECB");
    return OpenSsl::crypt(cipher.get(), key, {}, data, encrypt);
}

QByteArray CheckCipher::encrypt(const QByteArray& keyText, QByteArray plain) const {
    return run(keyText, std::move(plain), true);
}

QByteArray CheckCipher::decrypt(const QByteArray& keyText, QByteArray cipherText) const {
    return run(keyText, std::move(cipherText), false);
}

QByteArray CheckCipher::run(const QByteArray& keyText, QByteArray data, bool encrypt) const {
    if (!isCreated())
        throw Error(OpenSsl::cipherMissingMessage());
    if (data.size() % kBlock != 0)
        throw Error(QStringLiteral("The data is not a whole number of cipher blocks"));

    QByteArray key = OpenSsl::sha1(keyText);
    OpenSsl::CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        fail();
    // EVP's Blowfish key length defaults to 16 bytes: set 20 before the key, or it is cut.
    if (EVP_CipherInit_ex2(ctx.get(), m_cbc.get(), nullptr, nullptr, 1, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_key_length(ctx.get(), kKeyLength) != 1 ||
        EVP_CipherInit_ex2(ctx.get(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()), nullptr, 1,
                           nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        fail();

    // IV = E(0): one CBC block from a zero IV over a zero block is the plain encryption of it.
    // The same key schedule then serves the whole run, so the key is set up only once.
    unsigned char zero[kBlock] = {};
    unsigned char iv[kBlock];
    int len = 0;
    if (EVP_CipherUpdate(ctx.get(), iv, &len, zero, kBlock) != 1 || len != kBlock)
        fail();
    if (EVP_CipherInit_ex2(ctx.get(), nullptr, nullptr, iv, encrypt ? 1 : 0, nullptr) != 1)
        fail();

    // CBC in place: each block is read before its output is written.
    int outLen = 0;
    if (!data.isEmpty()) {
        auto* bytes = reinterpret_cast<unsigned char*>(data.data());
        if (EVP_CipherUpdate(ctx.get(), bytes, &outLen, bytes, static_cast<int>(data.size())) !=
                1 ||
            outLen != data.size())
            fail();
    }

    // Wipe: nothing of the key survives the call.
    OPENSSL_cleanse(iv, sizeof iv);
    OPENSSL_cleanse(key.data(), static_cast<size_t>(key.size()));
    return data;
}
