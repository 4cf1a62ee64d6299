/*
 * Turns the stored mail password to and from text. Writing makes the plain string Windows-1252
 * bytes, runs RC4 under the SHA-1 of a fixed passphrase, then applies standard Base64. Reading
 * reverses this with a lenient group-by-group Base64 decoder. RC4 is one XOR keystream, so the
 * same rc4 call both encrypts and decodes.
 */
#include "crypto/SettingsCipher.h"

#include "core/AnsiCodec.h"
#include "core/Error.h"
#include "crypto/OpenSsl.h"

namespace {
constexpr const char* kPassphrase = "73519046282157";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // Any other character, the '=' pad included, counts as 0.
    return 0;
}
} // namespace

namespace SettingsCipher {
QByteArray rc4WithKey(const QByteArray& key, const QByteArray& data) {
    static const OpenSsl::Cipher cipher = OpenSsl::fetchCipher("RC4");
    // This always runs as encryption; for RC4 that is the same XOR either way.
    return OpenSsl::crypt(cipher.get(), key, {}, data, true);
}

QByteArray rc4(const QByteArray& data) {
    QByteArray key = OpenSsl::sha1(QByteArrayView(kPassphrase));
    QByteArray out = rc4WithKey(key, data);
    OPENSSL_cleanse(key.data(), static_cast<size_t>(key.size()));
    return out;
}

QByteArray decodeBase64Groups(const QByteArray& text) {
    QByteArray out;
    const qsizetype groups = text.size() / 4;
    out.reserve(groups * 3);
    for (qsizetype g = 0; g < groups; ++g) {
        const char* p = text.constData() + g * 4;
        // Example: "QQ==" gives sextets 16, 16, 0, 0, so v is 0x410000. The first byte 0x41 is
        // kept, and the '=' in the third place ends the group.
        const unsigned v = (unsigned(sextet(p[0])) << 18) | (unsigned(sextet(p[1])) << 12) |
                           (unsigned(sextet(p[2])) << 6) | unsigned(sextet(p[3]));
        out.append(char((v >> 16) & 0xFF));
        if (p[2] == '=')
            continue;
        out.append(char((v >> 8) & 0xFF));
        if (p[3] == '=')
            continue;
        out.append(char(v & 0xFF));
    }
    return out;
}
} // namespace SettingsCipher

QString EncryptSettingString(const QString& plain) {
    // An empty password is stored as an empty string, and an empty stored value reads back as
    // empty.
    if (plain.isEmpty())
        return {};
    return QString::fromLatin1(SettingsCipher::rc4(Ansi::fromUnicode(plain)).toBase64());
}

QString DecryptSettingString(const QString& stored) {
    if (stored.isEmpty())
        return {};
    return Ansi::toUnicode(
        SettingsCipher::rc4(SettingsCipher::decodeBase64Groups(stored.toLatin1())));
}
