/*
 * Speaks POP3 over one m_connection: Connect opens it, optionally upgrades it with STLS and signs
 * in by token (SASL), APOP or USER and PASS; the other methods send single commands. Every command
 * writes one line and ReadStatus reads the status line into m_lastReply, with a cap chosen by the
 * caller; multi-line answers are read by readListing up to a lone "." and are dot-unstuffed as
 * they arrive. Capabilities sets m_pipelining, which Listings uses to send many commands before
 * reading their answers. Results are built in local variables and moved to the caller only once
 * the whole answer is read.
 */
#include "mail/Pop3Client.h"

#include "core/Error.h"
#include "mail/MimeReader.h"
#include "mail/ReplyParser.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <openssl/evp.h>

namespace {
// EVP_Q_digest with no library context and no properties; toHex gives the lower-case hex digits
// that the APOP command carries, 32 of them for MD5.
QByteArray md5Hex(const QByteArray& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    size_t length = 0;
    if (!EVP_Q_digest(nullptr, "MD5", nullptr, data.constData(), size_t(data.size()), digest,
                      &length))
        throw Error(QStringLiteral("MD5 is not available for APOP."));
    return QByteArray(reinterpret_cast<const char*>(digest), qsizetype(length)).toHex();
}

// A CR or LF inside USER or PASS would end the command line early and send the rest as a line of
// its own, so such values are refused before anything is sent.
void checkArgument(const QString& text, const QString& what) {
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
        throw Error(QStringLiteral("The %1 holds a line break.").arg(what));
}
} // namespace

Pop3Client::Pop3Client() = default;

bool Pop3Client::ReadStatus(qsizetype cap) {
    m_connection.beginReply(cap);
    // The parsed status line is kept in m_lastReply, which callers read for the text after the
    // status and for errors.
    return ReplyParser::pop3Status(m_connection.readLine(), m_lastReply);
}

bool Pop3Client::SendCmd(const QByteArray& command, bool expectOk, qsizetype cap) {
    m_connection.writeLine(command);
    const bool ok = ReadStatus(cap);
    // With expectOk false a negative answer is only returned, so the caller decides; with true it
    // becomes a ProtocolError carrying the server's text.
    if (!ok && expectOk)
        throw ProtocolError(m_lastReply, m_connection.address());
    return ok;
}

template <typename Sink>
void Pop3Client::readListing(Sink&& sink) {
    for (;;) {
        QByteArray line = m_connection.readLine();
        // A lone "." ends the answer; any other line beginning with "." loses its first dot: "..x"
        // becomes ".x" and ".x" becomes "x". An empty line is data.
        if (line.startsWith('.')) {
            if (line.size() == 1)
                return;
            line.remove(0, 1);
        }
        sink(line);
    }
}

void Pop3Client::Connect(int timeoutMs) {
    // Both values are checked before the connection is opened, so a bad value never reaches the
    // network.
    checkArgument(m_userName, QStringLiteral("POP3 user name"));
    checkArgument(m_password, QStringLiteral("POP3 password"));
    m_connection.open(m_host, m_port, m_security == MailSecurity::Tls, timeoutMs);
    try {
        if (!ReadStatus())
            throw ProtocolError(m_lastReply, m_connection.address());
        // The greeting is kept before STLS because the APOP timestamp is only in this first
        // answer.
        const QString greeting = m_lastReply.lines.value(0);
        if (m_security == MailSecurity::StartTls) {
            // A server that refuses STLS ends the session rather than letting it go on without
            // protection.
            if (!SendCmd("STLS", false))
                throw Error(QStringLiteral("The %1 does not offer STLS; the connection was not "
                                           "protected and has been closed.")
                                .arg(m_connection.serverName()));
            m_connection.startTls();
        }
        if (m_tokenSource) {
            authenticateWithToken();
        } else if (m_useApop) {
            // The timestamp runs from the first "<" to the next ">": for "+OK ready <1.2@h>" the
            // stamp is "<1.2@h>", and the digest is taken over that stamp followed by the
            // password.
            const qsizetype open = greeting.indexOf(QLatin1Char('<'));
            const qsizetype close = open < 0 ? -1 : greeting.indexOf(QLatin1Char('>'), open);
            if (close < 0)
                throw Error(QStringLiteral("Server do not support APOP (no timestamp)"));
            const QByteArray stamp = greeting.mid(open, close - open + 1).toLatin1();
            SendCmd("APOP " + m_userName.toUtf8() + ' ' + md5Hex(stamp + m_password.toUtf8()));
        } else {
            SendCmd("USER " + m_userName.toUtf8());
            SendCmd("PASS " + m_password.toUtf8());
        }
    } catch (...) {
        // Any failure during sign-in closes the connection before the error goes on, so a caller
        // never holds a half-open session.
        m_connection.close();
        throw;
    }
}

// One SASL attempt: AUTH, expect a "+" continuation, send the Base64 response, and read the
// result. Returns true on +OK, false with refusal filled when the server turns the token down, and
// throws for any other failure.
bool Pop3Client::tryToken(OAuthSasl::Mechanism mechanism, const QString& token, QString& refusal) {
    m_connection.writeLine("AUTH " + OAuthSasl::name(mechanism));
    m_connection.beginReply();
    QByteArray line = m_connection.readLine();
    // Anything other than a continuation means the mechanism itself was refused, which no other
    // token would change.
    if (line != "+" && !line.startsWith("+ ")) {
        ReplyParser::pop3Status(line, m_lastReply);
        throw ProtocolError(m_lastReply, m_connection.address());
    }
    m_connection.writeLine(
        OAuthSasl::response(mechanism, m_tokenSource->user(), token, m_host, m_port).toBase64());
    m_connection.beginReply();
    line = m_connection.readLine();
    QString status;
    if (line == "+" || line.startsWith("+ ")) {
        // A refusal comes as a JSON challenge that must be answered before the final reply.
        status = OAuthSasl::refusalText(line.mid(2));
        // "AQ==" is the Base64 of a single 0x01 byte, sent as the answer to the challenge.
        m_connection.writeLine("AQ==");
        m_connection.beginReply();
        line = m_connection.readLine();
    }
    if (ReplyParser::pop3Status(line, m_lastReply))
        return true;
    // An unreachable token service is not the token's fault: renewing would not help.
    const QString text = m_lastReply.lines.value(0);
    if (text.contains(QLatin1String("[SYS/")) || text.contains(QLatin1String("aborted")))
        throw ProtocolError(m_lastReply, m_connection.address());
    refusal =
        m_lastReply.text() + (status.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(status));
    return false;
}

void Pop3Client::authenticateWithToken() {
    QStringList capabilities;
    QStringList offered;
    // If CAPA fails or lists no SASL line, offered stays empty and choose then finds no mechanism;
    // with several SASL lines the last one wins. Names are upper-cased before choosing.
    if (Capabilities(capabilities))
        for (const QString& c : std::as_const(capabilities))
            if (c.section(QLatin1Char(' '), 0, 0)
                    .compare(QLatin1String("SASL"), Qt::CaseInsensitive) == 0)
                offered = c.section(QLatin1Char(' '), 1)
                              .toUpper()
                              .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const auto mechanism = OAuthSasl::choose(offered);
    if (!mechanism)
        throw Error(OAuthSasl::notOfferedText(m_connection.serverName(), offered));
    // signIn drives the attempts and calls tryToken for each token it gets from m_tokenSource.
    OAuthSasl::signIn(*mechanism, *m_tokenSource, m_connection.serverName(),
                      [this](OAuthSasl::Mechanism m, const QString& token, QString& refusal) {
                          return tryToken(m, token, refusal);
                      });
}

int Pop3Client::CheckMessages() {
    SendCmd("STAT");
    const QString text = m_lastReply.lines.value(0).trimmed();
    // statCount gives a negative value when the text holds no readable count, which becomes an
    // error here.
    const int count = ReplyParser::statCount(text);
    if (count < 0)
        throw Error(QStringLiteral("The %1 sent an unreadable message count: \"%2\"")
                        .arg(m_connection.serverName(), text));
    return count;
}

bool Pop3Client::List(QList<Listed>& messages) {
    messages.clear();
    if (!SendCmd("LIST", false))
        return false;
    QList<Listed> read;
    QSet<int> seen;
    readListing([&](const QByteArray& line) {
        const QList<QByteArray> words = line.simplified().split(' ');
        bool numberOk = false;
        bool sizeOk = false;
        const int number = words.value(0).toInt(&numberOk);
        const qint64 size = words.value(1).toLongLong(&sizeOk);
        // Only the first listing of a positive number is kept; a missing, unreadable or negative
        // size becomes 0 rather than dropping the message.
        if (numberOk && number > 0 && !seen.contains(number)) {
            seen.insert(number);
            read.append({number, sizeOk && size >= 0 ? size : 0});
        }
    });
    messages = std::move(read);
    return true;
}

bool Pop3Client::Retrieve(int number, QByteArray& message) {
    message.clear();
    // The message byte cap is given to this reply instead of the default, as the text is read
    // within the same reply.
    if (!SendCmd("RETR " + QByteArray::number(number), false, LineReader::kMaxMessageBytes))
        return false;
    // Filled aside: a connection lost halfway leaves the caller no half message.
    QByteArray text;
    readListing([&text](const QByteArray& line) {
        text.append(line);
        // Lines come back dot-unstuffed and with CR LF restored, as decodeMessage expects.
        text.append("\r\n");
    });
    message = std::move(text);
    return true;
}

bool Pop3Client::RetrieveRaw(int number, QList<QByteArray>& lines) {
    lines.clear();
    if (!SendCmd("RETR " + QByteArray::number(number), false, LineReader::kMaxMessageBytes))
        return false;
    QList<QByteArray> read;
    readListing([&read](const QByteArray& line) { read.append(line); });
    lines = std::move(read);
    return true;
}

QByteArray Pop3Client::RetrieveHeader(int number) {
    SendCmd("TOP " + QByteArray::number(number) + " 0");
    QByteArray header;
    readListing([&header](const QByteArray& line) {
        header.append(line);
        header.append("\r\n");
    });
    return header;
}

bool Pop3Client::UIDL(QStringList& listing, int number) {
    listing.clear();
    // For one number the single-line status text is returned as it stands; without a number each
    // line of the full listing is read as Latin-1.
    if (number > 0) {
        if (!SendCmd("UIDL " + QByteArray::number(number), false))
            return false;
        listing << m_lastReply.lines.value(0);
        return true;
    }
    if (!SendCmd("UIDL", false))
        return false;
    QStringList read;
    readListing([&read](const QByteArray& line) { read << QString::fromLatin1(line); });
    listing = std::move(read);
    return true;
}

namespace {
// RFC 1939: 1 to 70 characters from 0x21 to 0x7E.
bool usableId(const QByteArray& id) {
    // Example: "a1" passes; an empty id, a 71-character id or one holding a blank or a byte above
    // 0x7E does not.
    return !id.isEmpty() && id.size() <= 70 &&
           std::all_of(id.cbegin(), id.cend(), [](char c) { return c > 0x20 && c < 0x7F; });
}
} // namespace

bool Pop3Client::UniqueId(int number, QByteArray& id) {
    id.clear();
    // Only a negative answer returns false; a positive answer with no usable id returns true with
    // id left empty.
    if (!SendCmd("UIDL " + QByteArray::number(number), false))
        return false;
    // The status text is escaped for display: a backslash there may stand for a byte the full
    // listing would refuse, so such an id is not taken.
    const QString text = m_lastReply.lines.value(0);
    if (text.contains(QLatin1Char('\\')))
        return true;
    const QList<QByteArray> words = text.toLatin1().simplified().split(' ');
    bool numberOk = false;
    // The answer must be exactly "number id" with the number asked for; anything else leaves id
    // empty.
    if (words.size() == 2 && words.value(0).toInt(&numberOk) == number && numberOk &&
        usableId(words.value(1)))
        id = words.value(1);
    return true;
}

bool Pop3Client::UniqueIds(QList<Unique>& messages) {
    messages.clear();
    if (!SendCmd("UIDL", false))
        return false;
    QList<Unique> read;
    QSet<int> seen;
    QHash<QByteArray, int> uses;
    readListing([&](const QByteArray& line) {
        const QList<QByteArray> words = line.simplified().split(' ');
        bool numberOk = false;
        const int number = words.value(0).toInt(&numberOk);
        // A repeated or non-positive number is ignored, so the first line for each number is the
        // one kept.
        if (!numberOk || number <= 0 || seen.contains(number))
            return;
        seen.insert(number);
        QByteArray id = words.value(1);
        if (words.size() != 2 || !usableId(id))
            id.clear();
        else
            ++uses[id];
        read.append({number, std::move(id)});
    });
    // An id shared by several messages cannot tell them apart, so all its uses are cleared: "1 a"
    // and "2 a" both end with empty ids.
    for (Unique& m : read)
        if (!m.id.isEmpty() && uses.value(m.id) > 1)
            m.id.clear();
    messages = std::move(read);
    return true;
}

bool Pop3Client::Capabilities(QStringList& capabilities) {
    capabilities.clear();
    // Reset first, so a failed CAPA leaves pipelining off.
    m_pipelining = false;
    if (!SendCmd("CAPA", false))
        return false;
    QStringList read;
    readListing([&read](const QByteArray& line) { read << QString::fromLatin1(line); });
    for (const QString& c : std::as_const(read))
        if (c.section(QLatin1Char(' '), 0, 0)
                .compare(QLatin1String("PIPELINING"), Qt::CaseInsensitive) == 0)
            m_pipelining = true;
    capabilities = std::move(read);
    return true;
}

void Pop3Client::Listings(const QByteArray& verb, const QList<int>& numbers,
                          const QByteArray& suffix, bool expectOk, const ListingHandler& handler,
                          const TooLargeHandler& tooLarge) {
    // Commands are a few bytes each: a batch this size fits any socket buffer, so neither side
    // can block writing while the other waits.
    constexpr qsizetype kWindow = 64;
    // Without pipelining ahead is 1 and ahead / 2 is 0, so one command is sent only after the
    // previous answer is read. With it, up to 64 are in flight and the batch is topped up once
    // half are answered: for 100 numbers, 64 are sent, then after 32 answers 32 more, then the
    // last 4.
    const qsizetype ahead = m_pipelining ? kWindow : 1;
    const qsizetype cap =
        verb == "RETR" ? LineReader::kMaxMessageBytes : LineReader::kMaxListingBytes;
    qsizetype sent = 0;
    qsizetype read = 0;
    try {
        while (read < numbers.size()) {
            if (sent - read <= ahead / 2 && sent < numbers.size()) {
                QByteArray batch;
                for (; sent < numbers.size() && sent - read < ahead; ++sent)
                    batch += verb + ' ' + QByteArray::number(numbers[sent]) + suffix + "\r\n";
                m_connection.write(batch);
            }
            const int number = numbers[read++];
            const bool ok = ReadStatus(cap);
            if (!ok && expectOk)
                throw ProtocolError(m_lastReply, m_connection.address());
            QByteArray text;
            // When the text does not fit under the cap, tooLarge is told the number and the
            // handler is not called for it; a negative answer without expectOk reaches the handler
            // with ok false and an empty text.
            if (ok && !m_connection.readDotTerminated(text, bool(tooLarge))) {
                tooLarge(number);
                continue;
            }
            handler(number, ok, std::move(text));
        }
    } catch (...) {
        // The replies still on their way would be taken for the next command's.
        if (sent > read)
            m_connection.close();
        throw;
    }
}

void Pop3Client::Disconnect() noexcept {
    // noexcept, so this can run in cleanup code; closeAfter is given the QUIT command to end the
    // session.
    m_connection.closeAfter("QUIT");
}

bool Pop3Client::Retrieve(int number, MailMessage& message) {
    message.clear();
    QList<QByteArray> lines;
    if (!RetrieveRaw(number, lines))
        return false;
    // The lines are already dot-unstuffed, as decodeMessage requires.
    message = decodeMessage(lines);
    return true;
}

void Pop3Client::RetrieveHeader(int number, MailMessage& message) {
    message.clear();
    // The TOP answer holds only the header block, which decodeHeaders reads up to its end.
    message = decodeHeaders(RetrieveHeader(number));
}
