// The mail connection's reader driven by a byte stream: whatever the server sends, in whatever
// pieces, every reply stays within its cap and its deadline and the reader never reads out of
// bounds. The first bytes choose the reply kinds and caps; the rest is the stream, cut into
// pieces at each 0x00 0xFF pair ("no data yet" for a piece that is empty).
#include "core/Error.h"
#include "mail/LineReader.h"

#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const int script = data[0];
    const qsizetype cap = 16 + qsizetype(data[1]) * 64;
    const bool useDefaultCaps = data[2] & 1;
    const QByteArray stream(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
    const QList<QByteArray> pieces = stream.split('\xff');

    LineReader reader;
    reader.setPeerName(QStringLiteral("fuzz server"));
    // An empty piece is a server that says nothing: the deadline (0 ms here) ends the reply.
    reader.setTimeout(0);
    qsizetype next = 0;
    qsizetype held = 0;
    reader.setSource([&](int) -> QByteArray {
        if (next >= pieces.size())
            throw Error(QStringLiteral("closed"));
        held += pieces[next].size();
        return pieces[next++];
    });
    try {
        for (int step = 0; step < 64; ++step) {
            const int kind = (script >> (step % 4 * 2)) & 3;
            reader.setTimeout(kind == 3 ? 0 : 60000);
            reader.beginReply(useDefaultCaps ? LineReader::kMaxListingBytes : cap);
            QByteArray text;
            switch (kind) {
            case 0:
                if (reader.readLine().size() > LineReader::kMaxLineLength)
                    __builtin_trap();
                break;
            case 1:
                reader.readDotTerminated(text, false);
                break;
            default:
                if (!reader.readDotTerminated(text, true) && !text.isEmpty())
                    __builtin_trap();
                break;
            }
            // What a reply hands on is never more than its cap (plus the CR LF put back on
            // lines that ended with a bare LF).
            if (!useDefaultCaps && text.size() > 2 * cap + 2)
                __builtin_trap();
        }
    } catch (const Error&) {
    }
    return held >= 0 ? 0 : 1;
}
