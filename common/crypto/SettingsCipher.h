#pragma once

#include <QByteArray>
#include <QString>

// The stored form of the mail password: RC4 under SHA-1 of a fixed passphrase, then Base64.
// Texts are single-byte (Windows-1252) on the cipher side.
QString EncryptSettingString(const QString& plain);
QString DecryptSettingString(const QString& stored);

namespace SettingsCipher {
QByteArray rc4(const QByteArray& data);
QByteArray
rc4WithKey(const QByteArray& key,
           const QByteArray& data); // the keyed RC4 stream XOR, from the first keystream byte
// Base64 decoding by groups of four; trailing characters beyond the last group are ignored,
// a group padded in the middle shortens only that group, an unknown character counts as 0.
QByteArray decodeBase64Groups(const QByteArray& text);
} // namespace SettingsCipher
