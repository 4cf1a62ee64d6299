/*
 * Turns raw server reply bytes into text and parsed parts, without touching a socket, so each rule
 * can be tried on any bytes. smtpLine and pop3Status escape a line with printable before splitting
 * it. authSchemes reads already-received EHLO lines. statCount reads the text that pop3Status left
 * in a STAT reply.
 */
#include "mail/ReplyParser.h"

#include "core/Error.h"

namespace ReplyParser {
QString printable(const QByteArray& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // The backslash is escaped too, so a literal "\x41" sent by a server shows as "\x5Cx41"
        // and cannot pass for an escape made here.
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out.append(QLatin1Char(c));
        } else {
            out.append(QLatin1String("\\x"));
            out.append(QLatin1Char(hex[b >> 4]));
            out.append(QLatin1Char(hex[b & 15]));
        }
    }
    return out;
}

SmtpLine smtpLine(const QByteArray& raw) {
    const QString line = printable(raw);
    SmtpLine out;
    out.code = line.left(4).trimmed();
    // Example: "250-SIZE" gives code "250", more true and text "SIZE"; "250 OK" trims to "250"
    // with more false; a short line such as "25" never counts as continued.
    out.more = out.code.size() == 4 && out.code.endsWith(QLatin1Char('-'));
    if (out.more)
        out.code.chop(1);
    out.text = line.mid(4);
    return out;
}

QStringList authSchemes(const QStringList& ehloLines) {
    QStringList schemes;
    for (const QString& raw : ehloLines) {
        const QString line = raw.toUpper();
        if (!line.startsWith(QLatin1String("AUTH ")) && !line.startsWith(QLatin1String("AUTH=")))
            continue;
        // mid(4) keeps the '=' or space after AUTH; turning '=' into a space lets "AUTH=LOGIN" and
        // "AUTH LOGIN PLAIN" both split into bare scheme names.
        QString rest = line.mid(4);
        rest.replace(QLatin1Char('='), QLatin1Char(' '));
        for (const QString& word : rest.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (!schemes.contains(word))
                schemes << word;
    }
    return schemes;
}

bool pop3Status(const QByteArray& line, MailReply& reply) {
    const qsizetype blank = line.indexOf(' ');
    const QByteArray word = blank < 0 ? line : line.left(blank);
    reply.code = printable(word);
    // lines always gets exactly one entry, empty when the status word stands alone.
    reply.lines = QStringList{blank < 0 ? QString() : printable(line.mid(blank + 1))};
    if (word == "+OK")
        return true;
    if (word == "-ERR")
        return false;
    throw Error(QStringLiteral("Unrecognized POP3 Response Header:\n\"%1\"").arg(printable(line)));
}

int statCount(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const int count = trimmed.section(QLatin1Char(' '), 0, 0).toInt(&ok);
    // Only the first space-separated word counts: "3 4521" gives 3, while "x 1" or "-2 7" gives
    // -1.
    return ok && count >= 0 ? count : -1;
}
} // namespace ReplyParser
