/*
 * Checks the crypto primitives against known answers and the two ciphers built from them. SHA-1,
 * Blowfish ECB and RC4 are checked on fixed vectors. The check cipher is rebuilt here as CBC by
 * hand from the ECB primitive, with the key taken as the SHA-1 of the key text. The settings
 * cipher's stored text is checked as Base64 of RC4 under the SHA-1 of a fixed passphrase, and its
 * group-by-group Base64 decoder is checked on partial and padded input.
 */
#include "crypto/CheckCipher.h"
#include "crypto/OpenSsl.h"
#include "crypto/SettingsCipher.h"

#include <QtTest>

// Known-answer checks of the primitives (published vectors) and of the two ciphers built on them.
class TestCrypto : public QObject {
    Q_OBJECT

private slots:
    void sha1_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("empty") << QByteArray()
                               << QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709");
        QTest::newRow("abc") << QByteArray("abc")
                             << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d");
        QTest::newRow("448 bits") << QByteArray(
                                         "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                  << QByteArray("84983e441c3bd26ebaae4aa1f95129e5e54670f1");
        // The same digit text is hashed into the settings key in storedFormIsRc4OfPassphraseKey.
        QTest::newRow("passphrase") << QByteArray("73519046282157")
                                    << QByteArray("a03fbfc5321520227d39bdb9a399ca8e0ff2358e");
    }
    void sha1() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, digest);
        QCOMPARE(OpenSsl::sha1(input).toHex(), digest);
    }

    // Eric Young's Blowfish vectors: fixed 8-byte keys, and the variable-length key table
    // (which proves a 20-byte key is not cut to EVP's default 16).
    void blowfishEcb_data() {
        // Keys, blocks and expected output are hex text, turned into bytes before use.
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        QTest::newRow("zero") << QByteArray("0000000000000000") << QByteArray("0000000000000000")
                              << QByteArray("4ef997456198dd78");
        QTest::newRow("ones") << QByteArray("ffffffffffffffff") << QByteArray("ffffffffffffffff")
                              << QByteArray("51866fd5b85ecb8a");
        QTest::newRow("3000") << QByteArray("3000000000000000") << QByteArray("1000000000000001")
                              << QByteArray("7d856f9a613063f2");
        QTest::newRow("0123") << QByteArray("0123456789abcdef") << QByteArray("1111111111111111")
                              << QByteArray("61f9c3802281b096");
        const QByteArray longKey("f0e1d2c3b4a5968778695a4b3c2d1e0f0011223344556677");
        const QByteArray plain("fedcba9876543210");
        const struct {
            int bytes;
            const char* cipher;
        } setKey[] = {{1, "f9ad597c49db005e"},  {8, "e87a244e2cc85e82"},  {16, "93142887ee3be15c"},
                      {17, "03429e838ce2d14b"}, {19, "afd5aed1c1bc96a8"}, {20, "10851c0e3858da9f"},
                      {24, "05044b62fa52d080"}};
        for (const auto& v : setKey)
            QTest::addRow("set_key %d", v.bytes)
                << longKey.left(v.bytes * 2) << plain << QByteArray(v.cipher);
    }
    void blowfishEcb() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        const QByteArray k = QByteArray::fromHex(key);
        // Each vector is checked both ways: encrypting the plain text and decrypting the cipher
        // text.
        QCOMPARE(CheckCipher::ecb(k, QByteArray::fromHex(plain), true).toHex(), cipher);
        QCOMPARE(CheckCipher::ecb(k, QByteArray::fromHex(cipher), false).toHex(), plain);
    }

    void rc4_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        QTest::newRow("Key") << QByteArray("Key") << QByteArray("Plaintext")
                             << QByteArray("bbf316e8d940af0ad3");
        QTest::newRow("Wiki") << QByteArray("Wiki") << QByteArray("pedia")
                              << QByteArray("1021bf0420");
        QTest::newRow("Secret") << QByteArray("Secret") << QByteArray("Attack at dawn")
                                << QByteArray("45a01f645fc35b383552544b9bf5");
    }
    void rc4() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        QCOMPARE(SettingsCipher::rc4WithKey(key, plain).toHex(), cipher);
    }

    // The check cipher is CBC with IV = E(0) under SHA-1 of the key text: rebuild it here from
    // the ECB primitive and compare.
    void checkCipherMatchesReferenceCbc() {
        const QByteArray keyText(" 46000.52083-payee@example.com");
        // 40 blocks of 8 bytes, filled with i * 7 + 3 wrapped into a char.
        QByteArray plain(8 * 40, '\0');
        for (int i = 0; i < plain.size(); ++i)
            plain[i] = char(i * 7 + 3);
        // SHA-1 gives a 20-byte key, the length the set_key 20 row proves is used whole.
        const QByteArray key = OpenSsl::sha1(keyText);
        // The chain starts as the encryption of eight zero bytes, which serves as the IV.
        QByteArray chain = CheckCipher::ecb(key, QByteArray(8, '\0'), true);
        QByteArray expected;
        for (int off = 0; off < plain.size(); off += 8) {
            QByteArray block = plain.mid(off, 8);
            // Each block is XORed with the previous cipher block before it is encrypted.
            for (int i = 0; i < 8; ++i)
                block[i] = char(block[i] ^ chain[i]);
            chain = CheckCipher::ecb(key, block, true);
            expected += chain;
        }
        const CheckCipher cipher;
        QVERIFY(cipher.isCreated());
        const QByteArray got = cipher.encrypt(keyText, plain);
        // There is no padding: 320 bytes in, 320 bytes out.
        QCOMPARE(got.size(), plain.size());
        QCOMPARE(got.toHex(), expected.toHex());
        QCOMPARE(cipher.decrypt(keyText, got), plain);
        // A fresh key each call: the same cipher object with another key text gives other bytes.
        QVERIFY(cipher.encrypt(keyText + 'x', plain) != got);
    }

    void storedPasswordForms_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<int>("storedLength");
        QTest::addColumn<QString>("padding");
        QTest::newRow("empty") << QString() << 0 << QString();
        // The stored form is Base64, so 1 byte gives "==", 2 bytes give "=" and 3 bytes give none,
        // each in 4 characters.
        QTest::newRow("one") << QStringLiteral("a") << 4 << QStringLiteral("==");
        QTest::newRow("two") << QStringLiteral("ab") << 4 << QStringLiteral("=");
        QTest::newRow("three") << QStringLiteral("abc") << 4 << QString();
        // Nine characters stored as 12 means each character, € included, is one byte before
        // encryption.
        QTest::newRow("non-ascii") << QStringLiteral("pässwörd€") << 12 << QString();
    }
    void storedPasswordForms() {
        QFETCH(QString, plain);
        QFETCH(int, storedLength);
        QFETCH(QString, padding);
        const QString stored = EncryptSettingString(plain);
        QCOMPARE(stored.size(), storedLength);
        if (!stored.isEmpty()) {
            const qsizetype pads = stored.size() - QString(stored).remove(QLatin1Char('=')).size();
            QCOMPARE(pads, padding.size());
        }
        QCOMPARE(EncryptSettingString(plain), stored); // same keystream every time
        QCOMPARE(DecryptSettingString(stored), plain);
    }

    void storedFormIsRc4OfPassphraseKey() {
        const QByteArray key = OpenSsl::sha1("73519046282157");
        // Compared as Latin-1 bytes, since Base64 output is plain ASCII.
        const QByteArray expected = SettingsCipher::rc4WithKey(key, "secret").toBase64();
        QCOMPARE(EncryptSettingString(QStringLiteral("secret")).toLatin1(), expected);
    }

    void base64GroupDecoding_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Only whole 4-character groups are decoded, so 3 characters give nothing.
        QTest::newRow("too short") << QByteArray("QUI") << QByteArray();
        QTest::newRow("whole") << QByteArray("QUJD") << QByteArray("ABC");
        QTest::newRow("one pad") << QByteArray("QUI=") << QByteArray("AB");
        QTest::newRow("two pads") << QByteArray("QQ==") << QByteArray("A");
        QTest::newRow("trailing ignored") << QByteArray("QUJDRA") << QByteArray("ABC");
        // Padding ends only its own group; decoding goes on, giving "A" followed by "ABC".
        QTest::newRow("pad in middle") << QByteArray("QQ==QUJD") << QByteArray("AABC");
    }
    void base64GroupDecoding() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(SettingsCipher::decodeBase64Groups(text), bytes);
    }

    void shortStoredTextDecryptsEmpty() {
        // Three characters hold no whole Base64 group, so nothing is decrypted.
        QCOMPARE(DecryptSettingString(QStringLiteral("abc")), QString());
    }
};

QTEST_GUILESS_MAIN(TestCrypto)
#include "tst_crypto.moc"
