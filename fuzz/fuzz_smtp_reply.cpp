// SMTP replies from a rude server: every line splits into a code and text without overrun.
#include "mail/ReplyParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList texts;
    for (const QByteArray& line : bytes.split('\n')) {
        const ReplyParser::SmtpLine parsed = ReplyParser::smtpLine(line);
        texts << parsed.text;
        if (parsed.code.size() > 4)
            __builtin_trap();
    }
    (void)ReplyParser::authSchemes(texts);
    return 0;
}
