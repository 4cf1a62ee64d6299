// POP3 status lines: +OK, -ERR or the unrecognised-reply error; STAT counts never overflow.
#include "core/Error.h"
#include "mail/ReplyParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    MailReply reply;
    try {
        if (ReplyParser::pop3Status(line, reply))
            (void)ReplyParser::statCount(reply.lines.value(0));
    } catch (const Error&) {
    }
    return 0;
}
