// Encrypt + decrypt of one check record, keyed afresh each time as the programs do, against the
// floor: OpenSSL's own Blowfish key schedule + CBC over the same bytes, called directly.
#include "crypto/CheckCipher.h"
#include "crypto/OpenSsl.h"
#include "record/CheckFile.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {
const QString kPath = QStringLiteral("/in/$$$ Drafton Check from A 20261212.103000000.$$$");

void BM_CheckRecordRoundTrip(benchmark::State& state) {
    const CheckCipher cipher;
    auto record = std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
    record->Key.setBytes(" 46368.43750-payee@example.com");
    const LocaleInfo locale;
    // Each pass encrypts and then decrypts the same record, so both directions and their keying
    // are timed together.
    for (auto _ : state) {
        const QByteArray encrypted = EncryptCheckRecord(cipher, *record);
        const TCheckFileRecord back =
            DecryptCheckRecord(cipher, kPath, encrypted, QStringLiteral("payee@example.com"), locale);
        // Reading one field of the decrypted record keeps the optimiser from dropping the round
        // trip.
        benchmark::DoNotOptimize(back.Header.length);
    }
}
BENCHMARK(BM_CheckRecordRoundTrip)->Unit(benchmark::kMicrosecond);

// One Blowfish-CBC pass over `in` into `out` (enc 1 encrypts, 0 decrypts); a fresh context per
// call pays the key schedule every time, as the record path does.
void floorRun(const EVP_CIPHER* cipher, const unsigned char* key, const QByteArray& in,
              QByteArray& out, int enc) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const unsigned char iv[8] = {};
    int len = 0;
    EVP_CipherInit_ex2(ctx, cipher, nullptr, nullptr, enc, nullptr);
    // Blowfish takes a 16-byte key by default, so the 20-byte length is set between choosing the
    // cipher and giving the key.
    EVP_CIPHER_CTX_set_key_length(ctx, 20);
    EVP_CipherInit_ex2(ctx, nullptr, key, iv, enc, nullptr);
    // With no padding and no final call, output length equals input length, so `out` presized to
    // in.size() suffices; a partial last block would never be written.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                     reinterpret_cast<const unsigned char*>(in.constData()),
                     static_cast<int>(in.size()));
    EVP_CIPHER_CTX_free(ctx);
}

void BM_FloorEvpBlowfish(benchmark::State& state) {
    const OpenSsl::Cipher cipher = OpenSsl::fetchCipher("BF-CBC");
    const unsigned char key[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    const QByteArray plain(TCheckFileRecord::Size, '\0');
    // Allocated once, so the timed loop measures the cipher and not buffer allocation.
    QByteArray mid(plain.size(), Qt::Uninitialized), back(plain.size(), Qt::Uninitialized);
    for (auto _ : state) {
        floorRun(cipher.get(), key, plain, mid, 1);
        floorRun(cipher.get(), key, mid, back, 0);
        benchmark::DoNotOptimize(back.data());
    }
}
BENCHMARK(BM_FloorEvpBlowfish)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
