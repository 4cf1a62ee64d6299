// File names from mail attachments: the stamp decoder either gives a time or a clean error.
#include "core/Error.h"
#include "record/CheckFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data),
                                           static_cast<qsizetype>(size));
    try {
        const double t = SendTimeFromFileName(name);
        (void)SendStamp(t);
    } catch (const Error&) {
    }
    return 0;
}
