/*
 * Drives one SMTP session over a LineConnection. Connect reads the 220 greeting and says hello,
 * which records the AUTH schemes and STARTTLS offer that later steps depend on. SmtpAuthenticate
 * picks PLAIN, LOGIN or a token mechanism from those schemes. Send and SendRaw build the complete
 * dot-stuffed data block and hand it to deliver, which runs RSET, a login once per connection,
 * MAIL FROM, RCPT TO and DATA. m_authenticated ties the login to the connection: Connect and
 * Disconnect clear it. Every reply is read through ReadReply, which gathers continuation lines.
 */
#include "mail/SmtpClient.h"

#include "core/Error.h"
#include "mail/ReplyParser.h"

#include <QHostInfo>

SmtpClient::SmtpClient() = default;

MailReply SmtpClient::ReadReply() {
    MailReply reply;
    m_connection.beginReply();
    for (;;) {
        const ReplyParser::SmtpLine line = ReplyParser::smtpLine(m_connection.readLine());
        reply.code = line.code;
        // Text is appended line by line, but the code is overwritten, so the reply carries the
        // code of its last line.
        reply.lines << line.text;
        if (!line.more)
            return reply;
        // The cap is checked only when another line is announced, so a reply holds at most
        // kMaxReplyLines lines; announcing one more raises.
        if (reply.lines.size() >= ReplyParser::kMaxReplyLines)
            throw Error(QStringLiteral("The %1 sent a reply of more than %2 lines.")
                            .arg(m_connection.serverName())
                            .arg(ReplyParser::kMaxReplyLines));
    }
}

MailReply SmtpClient::SendCmd(const QByteArray& command, const QList<int>& expected) {
    m_connection.writeLine(command);
    MailReply reply = ReadReply();
    // An empty list accepts any reply. With a list given, a code that is not a number fails as
    // well as one not listed.
    if (!expected.isEmpty()) {
        bool ok = false;
        const int code = reply.code.toInt(&ok);
        if (!ok || !expected.contains(code))
            throw ProtocolError(reply, m_connection.address());
    }
    return reply;
}

void SmtpClient::hello() {
    QString name = m_helloName;
    if (name.isEmpty())
        name = QHostInfo::localHostName();
    if (name.isEmpty())
        name = QStringLiteral("localhost");
    const QByteArray ascii = name.toUtf8();
    // A line break in the name would end the HELO/EHLO line early and let the rest be read as a
    // further command.
    if (ascii.contains('\r') || ascii.contains('\n'))
        throw Error(QStringLiteral("The hello name holds a line break."));

    // Both are reset before each hello, so they always come from the latest EHLO; after STARTTLS
    // the second hello replaces what was announced in plain text.
    m_authSchemes.clear();
    m_startTlsOffered = false;
    if (m_useEhlo) {
        const MailReply reply = SendCmd("EHLO " + ascii);
        // EHLO is sent without expected codes, so any answer other than 250 falls back to HELO,
        // which announces nothing; m_authSchemes then stays empty, which SmtpAuthenticate treats
        // as LOGIN.
        if (reply.code == QLatin1String("250")) {
            for (const QString& line : reply.lines)
                if (line.trimmed().toUpper() == QLatin1String("STARTTLS"))
                    m_startTlsOffered = true;
            m_authSchemes = ReplyParser::authSchemes(reply.lines);
            return;
        }
    }
    SendCmd("HELO " + ascii, {250});
}

void SmtpClient::Connect(int timeoutMs) {
    m_authenticated = false;
    m_authSchemes.clear();
    // Only MailSecurity::Tls encrypts from the start; StartTls opens in plain text and upgrades
    // after the first hello.
    m_connection.open(m_host, m_port, m_security == MailSecurity::Tls, timeoutMs);
    try {
        const MailReply greeting = ReadReply();
        if (greeting.code != QLatin1String("220"))
            throw ProtocolError(greeting, m_connection.address());
        hello();
        if (m_security == MailSecurity::StartTls) {
            if (!m_startTlsOffered)
                throw Error(QStringLiteral("The %1 does not offer STARTTLS; the connection "
                                           "was not protected and has been closed.")
                                .arg(m_connection.serverName()));
            SendCmd("STARTTLS", {220});
            m_connection.startTls();
            // What the server announced before TLS may have been tampered with: ask again.
            hello();
        }
    } catch (...) {
        // Closing before rethrowing keeps a session that failed halfway from being used by later
        // calls.
        m_connection.close();
        throw;
    }
}

bool SmtpClient::tryToken(OAuthSasl::Mechanism mechanism, const QString& token, QString& refusal) {
    // The response goes after the 334, never on the AUTH line: long tokens would pass the
    // server's command line limit there.
    SendCmd("AUTH " + OAuthSasl::name(mechanism), {334});
    MailReply reply = SendCmd(
        OAuthSasl::response(mechanism, m_tokenSource->user(), token, m_host, m_port).toBase64());
    if (reply.code == QLatin1String("235"))
        return true;
    QString status;
    if (reply.code == QLatin1String("334")) {
        // A refusal comes as a JSON challenge that must be answered before the final reply.
        status = OAuthSasl::refusalText(reply.lines.value(0).toLatin1());
        // The challenge is answered with "AQ=="; the server then sends its final code, which is
        // checked below.
        reply = SendCmd("AQ==");
    }
    // Only a 5xx code other than 501 counts as a refused token and returns false; 501 and any
    // other code raise a protocol error instead.
    if (!reply.code.startsWith(QLatin1Char('5')) || reply.code == QLatin1String("501"))
        throw ProtocolError(reply, m_connection.address());
    // Example: a 535 reply with text "Authentication failed" and a challenge status
    // "invalid_token" gives "Authentication failed (invalid_token)".
    refusal = reply.text() + (status.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(status));
    return false;
}

void SmtpClient::authenticateWithToken() {
    if (!m_tokenSource)
        throw Error(QStringLiteral("There is no sign-in with a provider to use; sign in in the "
                                   "settings."));
    const auto mechanism = OAuthSasl::choose(m_authSchemes);
    // choose finds no usable mechanism among the announced schemes, for example after a HELO
    // fallback left them empty.
    if (!mechanism)
        throw Error(OAuthSasl::notOfferedText(m_connection.serverName(), m_authSchemes));
    OAuthSasl::signIn(*mechanism, *m_tokenSource, m_connection.serverName(),
                      [this](OAuthSasl::Mechanism m, const QString& token, QString& refusal) {
                          return tryToken(m, token, refusal);
                      });
}

void SmtpClient::SmtpAuthenticate() {
    // atNone matches neither branch, sends nothing, and still marks the connection authenticated.
    if (m_authType == atOAuth2) {
        authenticateWithToken();
    } else if (m_authType == atLogin) {
        if (OAuthSasl::onlyBearer(m_authSchemes))
            throw Error(QStringLiteral("The %1 accepts only sign-in with a provider (%2), no "
                                       "password; choose \"Sign in with provider\" in the "
                                       "settings.")
                            .arg(m_connection.serverName(), m_authSchemes.join(QLatin1Char(' '))));
        const QByteArray user = m_userName.toUtf8();
        const QByteArray password = m_password.toUtf8();
        // LOGIN when announced or when nothing is announced; PLAIN for servers that only
        // offer PLAIN.
        const bool plain = !m_authSchemes.isEmpty() &&
                           !m_authSchemes.contains(QLatin1String("LOGIN")) &&
                           m_authSchemes.contains(QLatin1String("PLAIN"));
        // Example: schemes {"PLAIN", "CRAM-MD5"} choose PLAIN; {"LOGIN", "PLAIN"} or no schemes at
        // all choose LOGIN.
        if (plain) {
            // The PLAIN string is an empty authorization identity, a NUL, the user, a NUL and the
            // password, base64-encoded on the AUTH line itself.
            SendCmd("AUTH PLAIN " + (QByteArray(1, '\0') + user + '\0' + password).toBase64(),
                    {235});
        } else {
            SendCmd("AUTH LOGIN", {334});
            SendCmd(user.toBase64(), {334});
            SendCmd(password.toBase64(), {235});
        }
    }
    // Reached for atNone too, so deliver never calls SmtpAuthenticate again on this connection.
    m_authenticated = true;
}

void SmtpClient::checkAddress(const QString& address) const {
    // A line break or angle bracket would let an address smuggle in another command.
    for (const QChar c : address)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('<') ||
            c == QLatin1Char('>') || c.unicode() == 0)
            throw Error(QStringLiteral("The mail address \"%1\" holds characters that are not "
                                       "allowed.")
                            .arg(QString(address)
                                     .replace(QLatin1Char('\r'), QLatin1Char(' '))
                                     .replace(QLatin1Char('\n'), QLatin1Char(' '))));
}

// Example: "a\n.b" becomes "a\r\n..b\r\n.\r\n": each line is cut at its LF, a CR right before that
// LF is dropped, a leading dot is doubled, and CR LF is appended. An empty message gives only
// ".\r\n".
QByteArray SmtpClient::dataBlock(const QByteArray& message) {
    QByteArray out;
    out.reserve(message.size() + message.size() / 32 + 8);
    qsizetype start = 0;
    const qsizetype size = message.size();
    while (start < size) {
        qsizetype end = message.indexOf('\n', start);
        const qsizetype next = end < 0 ? size : end + 1;
        if (end < 0)
            end = size;
        qsizetype stop = end;
        // stop > start keeps an empty line from reading before its own start.
        if (stop > start && message.at(stop - 1) == '\r')
            --stop;
        if (message.at(start) == '.')
            out.append('.');
        out.append(message.constData() + start, stop - start);
        out.append("\r\n");
        start = next;
    }
    out.append(".\r\n");
    return out;
}

namespace {
// Puts "X-Mailer: agent" at the end of the header block, replacing one that is there.
QByteArray withMailer(const QByteArray& message, const QString& agent) {
    QByteArray value = agent.toUtf8();
    // Line breaks in the agent would start extra header lines, so they become spaces.
    value.replace('\r', ' ').replace('\n', ' ');
    // The header block ends at the first empty line.
    qsizetype headerEnd = -1;
    qsizetype pos = 0;
    // Example: in "A: 1\r\n\r\nbody" the first line has length 4 and the next has length 0, so
    // headerEnd is 6 and rest is "\r\nbody".
    while (pos <= message.size()) {
        qsizetype end = message.indexOf('\n', pos);
        if (end < 0)
            end = message.size();
        const qsizetype length = end - pos - (end > pos && message.at(end - 1) == '\r' ? 1 : 0);
        if (length == 0) {
            headerEnd = pos;
            break;
        }
        if (end == message.size())
            break;
        pos = end + 1;
    }
    // Without an empty line the whole message is header, and "\r\n" alone becomes the rest, so the
    // result has an empty body.
    QByteArray head = headerEnd < 0 ? message : message.left(headerEnd);
    const QByteArray rest = headerEnd < 0 ? QByteArray("\r\n") : message.mid(headerEnd);
    // The last header line must end before X-Mailer is appended after it.
    if (!head.isEmpty() && !head.endsWith('\n'))
        head.append("\r\n");
    // Drop an X-Mailer header (with its folded lines) the message may carry already.
    QByteArray kept;
    kept.reserve(head.size());
    bool skipping = false;
    // Splitting at LF keeps each line's CR, so kept lines still end in CR LF. The empty piece
    // after the final LF is skipped.
    for (const QByteArray& line : head.split('\n')) {
        if (line.isEmpty())
            continue;
        // Folded lines keep the decision made for the header they continue, so a multi-line
        // X-Mailer is dropped whole.
        const bool folded = line.startsWith(' ') || line.startsWith('\t');
        if (!folded)
            skipping = line.toLower().startsWith("x-mailer:");
        if (!skipping)
            kept.append(line).append('\n');
    }
    if (!value.isEmpty())
        kept.append("X-Mailer: " + value + "\r\n");
    return kept + rest;
}
} // namespace

void SmtpClient::deliver(const QString& from, const QStringList& recipients,
                         const QByteArray& data) {
    // Addresses and recipients are checked before the first command, so bad input sends nothing.
    checkAddress(from);
    for (const QString& to : recipients)
        checkAddress(to);
    if (recipients.isEmpty())
        throw Error(QStringLiteral("The message has no recipient."));

    SendCmd("RSET");
    if (!m_authenticated)
        SmtpAuthenticate();
    SendCmd("MAIL FROM:<" + from.toUtf8() + '>', {250});
    for (const QString& to : recipients)
        SendCmd("RCPT TO:<" + to.toUtf8() + '>', {250, 251});
    SendCmd("DATA", {354});
    // The data block already ends with ".", so the next reply is the server's verdict on the
    // message.
    m_connection.write(data);
    const MailReply reply = ReadReply();
    if (reply.code != QLatin1String("250"))
        throw ProtocolError(reply, m_connection.address());
}

void SmtpClient::SendRaw(const QString& from, const QStringList& recipients,
                         const QByteArray& message) {
    deliver(from, recipients,
            dataBlock(m_mailAgent.isEmpty() ? message : withMailer(message, m_mailAgent)));
}

void SmtpClient::Send(const MailMessage& message) {
    QStringList recipients;
    for (const auto* list : {&message.to, &message.cc, &message.bcc})
        for (const MailAddress& a : *list)
            if (!a.isEmpty())
                recipients << a.address.trimmed();
    // Working on a copy leaves the caller's message without the agent header and message id set
    // here.
    MailMessage copy = message;
    copy.setHeader("X-Mailer", m_mailAgent);
    if (copy.messageId.isEmpty())
        copy.messageId = MailMessage::newMessageId(message.from.address);
    // Build the wire form before the first command: a message that cannot be written (UU with
    // text parts) fails with nothing sent.
    const QByteArray wire = copy.toWire();
    deliver(message.from.address.trimmed(), recipients, dataBlock(wire));
}

void SmtpClient::Disconnect() noexcept {
    m_connection.closeAfter("QUIT");
    m_authenticated = false;
}

MailReply SmtpClient::Verify(const QString& name) {
    // The name goes onto the command line, so it is held to the same characters as an address.
    checkAddress(name);
    return SendCmd("VRFY " + name.toUtf8(), {250, 251});
}

MailReply SmtpClient::Expand(const QString& name) {
    checkAddress(name);
    return SendCmd("EXPN " + name.toUtf8(), {250, 251});
}
