#pragma once

#include "crypto/OpenSsl.h"

#include <QByteArray>

// Blowfish (16 rounds, 160-bit key = SHA-1 of the key text) in CBC mode with IV = E(0), no
// padding. Every call keys the cipher afresh from its own key text and wipes it afterwards.
class CheckCipher {
public:
    CheckCipher();

    // False when OpenSSL's legacy provider (Blowfish) could not be loaded.
    bool isCreated() const { return m_cbc != nullptr; }

    // Data must be a whole number of 8-byte blocks.
    // Works in place on the given buffer: pass a temporary (or std::move) to avoid a copy.
    QByteArray encrypt(const QByteArray& keyText, QByteArray plain) const;
    QByteArray decrypt(const QByteArray& keyText, QByteArray cipherText) const;

    // Plain Blowfish ECB under a raw key of any length (for known-answer checks).
    static QByteArray ecb(const QByteArray& key, const QByteArray& data, bool encrypt);

private:
    QByteArray run(const QByteArray& keyText, QByteArray data, bool encrypt) const;

    OpenSsl::Cipher m_cbc;
};
