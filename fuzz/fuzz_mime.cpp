// Whole messages from anyone's mailbox: decoding must end, stay linear and never overrun.
#include "core/Error.h"
#include "mail/MimeReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const MailMessage m = decodeMessage(bytes);
        for (const MailPart& p : m.parts)
            (void)p.safeFileName();
        (void)decodeHeaders(bytes);
    } catch (const Error&) {
    }
    return 0;
}
