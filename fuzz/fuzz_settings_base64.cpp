// Stored settings texts may have been edited by hand: decoding must never fail or overrun.
#include "crypto/SettingsCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray bytes = SettingsCipher::decodeBase64Groups(text);
    if (bytes.size() > (text.size() / 4) * 3)
        __builtin_trap();
    (void)DecryptSettingString(QString::fromLatin1(text));
    return 0;
}
