/*
 * Turns a MailMessage into the bytes sent as mail. toWire sorts the parts into text alternatives
 * and attachments and picks the top-level form: a plain body, a multipart/alternative of the
 * texts, or a multipart/mixed with the body or the alternatives first and the attachments after.
 * It then writes the header block and the body, and writeTextPart and writeAttachment each write
 * one part with its own headers. Values reach a header only through oneLine, token, quotedParam or
 * encodeWords, so a line break in a value cannot start a new field. The effective* methods of
 * MailPart give defaults for blank fields, and toSmtpData dot-stuffs the result.
 */
#include "mail/MailMessage.h"

#include "core/Clock.h"
#include "core/Error.h"
#include "core/ServiceConfig.h"
#include "mail/MimeCodecs.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <array>

namespace {
// Every message uses the same boundaries; text lines starting with their shared prefix are encoded
// rather than written as they are (see mentionsBoundary).
const QByteArray kBoundary = "=_NextPart_2rfkindysadvnqw3nerasdf";
const QByteArray kAltBoundary = "=_NextPart_2altrfkindysadvnqw3nerasdf";
const QByteArray kPreamble = "This is a multi-part message in MIME format";
// Eight blanks that start the continuation lines of parameters.
const QByteArray kIndent = "        ";

// Header fields the writer produces itself; extra headers of these names are not written.
constexpr std::array<const char*, 19> kOwnFields{"From",         "Message-ID",
                                                 "Subject",      "To",
                                                 "Cc",           "Bcc",
                                                 "Newsgroups",   "Content-Type",
                                                 "MIME-Version", "Content-Transfer-Encoding",
                                                 "Sender",       "Reply-To",
                                                 "Organization", "Disposition-Notification-To",
                                                 "References",   "Date",
                                                 "X-Priority",   "X-Library",
                                                 "Return-Path"};

// Matching ignores case, so an extra "content-type" field is dropped too.
bool isOwnField(const QByteArray& name) {
    for (const char* own : kOwnFields)
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A header field name keeps only the characters RFC 5322 allows (printable, no colon).
QByteArray cleanFieldName(const QByteArray& name) {
    // Keeps printable ASCII except the colon; a name made only of other characters comes out
    // empty, and toWire skips such names.
    QByteArray out;
    for (char c : name)
        if (c > 32 && c < 127 && c != ':')
            out.append(c);
    return out;
}

// Free text for a header: one line, encoded words when it is not plain ASCII.
QByteArray unstructured(const QString& s) {
    // oneLine runs before encoding, so the result holds no line break.
    return Mime::encodeWords(Mime::oneLine(s));
}

// A parameter value inside quotation marks (name="..."): one line, quotes escaped, one
// encoded word when not ASCII (what mail programs read in file names).
QByteArray quotedParam(const QString& s) {
    const QString line = Mime::oneLine(s);
    QByteArray out;
    if (!Mime::isPlainAscii(line)) {
        // A non-ASCII value becomes a single base64 encoded word, however long it is.
        out = "=?UTF-8?B?" + line.toUtf8().toBase64() + "?=";
    } else {
        for (QChar c : line) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                out.append('\\');
            out.append(char(c.unicode()));
        }
    }
    return out;
}

// A type or encoding token: one line, no ";" that would start a parameter of our own making.
QByteArray token(const QString& s) {
    return Mime::oneLine(s).trimmed().toUtf8();
}

void addHeader(QByteArray& out, const QByteArray& name, const QByteArray& value) {
    // An empty value drops the whole field, which keeps unset optional fields such as Cc or Sender
    // out of the header.
    if (value.isEmpty())
        return;
    out.append(name);
    out.append(": ");
    out.append(value);
    out.append("\r\n");
}

// Body lines with embedded line breaks are split; the result is one text per line.
QStringList splitLines(const QStringList& lines) {
    QStringList out;
    out.reserve(lines.size());
    for (const QString& line : lines) {
        // Lines without breaks are copied; the others are normalised so that CR LF, a lone CR and
        // a lone LF each end one line: "a\r\nb\rc" gives a, b and c.
        if (!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r'))) {
            out.append(line);
            continue;
        }
        QString normal = line;
        normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        out.append(normal.split(QLatin1Char('\n')));
    }
    return out;
}

bool linesAreAscii(const QStringList& lines) {
    for (const QString& l : lines)
        for (QChar c : l)
            if (c.unicode() >= 128)
                return false;
    return true;
}

// The lines as bytes, each ended by CR LF, in the named charset (UTF-8 when none or unknown).
QByteArray lineBytes(const QStringList& lines, const QString& charset) {
    QByteArray out;
    // An unknown charset name leaves the encoder invalid, and each line is then written as UTF-8.
    QStringEncoder named(charset.isEmpty() ? "UTF-8" : charset.toLatin1().constData());
    for (const QString& line : lines) {
        out.append(named.isValid() ? QByteArray(named.encode(line)) : line.toUtf8());
        out.append("\r\n");
    }
    return out;
}

// A line that could be taken for one of our boundaries must not go out unencoded.
bool mentionsBoundary(const QStringList& lines) {
    for (const QString& l : lines)
        if (l.startsWith(QLatin1String("--=_NextPart_2")))
            return true;
    return false;
}

// Labels that leave the bytes as they are; an empty label counts as one.
bool isIdentity(const QString& encoding) {
    const QString e = encoding.trimmed().toLower();
    return e.isEmpty() || e == QLatin1String("7bit") || e == QLatin1String("8bit") ||
           e == QLatin1String("binary");
}

// Content in its transfer encoding; unknown encodings fall back to base64 (returned label).
QByteArray encodeContent(const QByteArray& content, QString& encoding) {
    // Only quoted-printable and the identity labels are kept; any other label is written as
    // base64, and the label is updated through the reference.
    const QString e = encoding.trimmed().toLower();
    if (e == QLatin1String("quoted-printable"))
        return Mime::quotedPrintableEncode(content);
    if (isIdentity(e)) {
        QByteArray raw = content;
        // Raw content without a final LF gets CR LF, so the boundary line after it starts a line
        // of its own.
        if (!raw.isEmpty() && !raw.endsWith('\n'))
            raw.append("\r\n");
        return raw;
    }
    encoding = QStringLiteral("base64");
    return Mime::base64Lines(content);
}

void writeTextPart(QByteArray& out, const MailPart& part) {
    const QStringList lines = splitLines(part.lines);
    QString charset = part.charset;
    QString encoding = part.effectiveTransferEncoding();
    const bool ascii = linesAreAscii(lines);
    // Non-ASCII lines without a charset are labelled utf-8, and lineBytes then encodes them as
    // UTF-8.
    if (!ascii && charset.isEmpty())
        charset = QStringLiteral("utf-8");
    // 7bit cannot carry non-ASCII, and a raw body holding a line that looks like a boundary could
    // end the multipart early, so both cases switch to quoted-printable; 8bit and binary still
    // carry non-ASCII unchanged.
    if ((!ascii && encoding.compare(QLatin1String("7bit"), Qt::CaseInsensitive) == 0) ||
        (isIdentity(encoding) && mentionsBoundary(lines)))
        encoding = QStringLiteral("quoted-printable");
    QByteArray type = token(part.effectiveContentType());
    if (!charset.isEmpty())
        type += "; charset=\"" + quotedParam(charset) + "\"";
    const QByteArray bytes = lineBytes(lines, charset);
    // Only quoted-printable and base64 transform the bytes; any other label is written as given
    // and its bytes pass unchanged.
    const QString e = encoding.trimmed().toLower();
    QByteArray encoded;
    if (e == QLatin1String("quoted-printable"))
        encoded = Mime::quotedPrintableEncode(bytes);
    else if (e == QLatin1String("base64"))
        encoded = Mime::base64Lines(bytes);
    else
        encoded = bytes;
    addHeader(out, "Content-Type", type);
    addHeader(out, "Content-Transfer-Encoding", token(encoding));
    for (const auto& f : part.extraHeaders.fields())
        addHeader(out, cleanFieldName(f.name), unstructured(f.value));
    out.append("\r\n");
    out.append(encoded);
    out.append("\r\n");
}

// Cuts at the last slash or backslash, so "C:\dir/a.txt" gives "a.txt"; with neither, cut is -1
// and the whole name stays.
QString baseName(const QString& fileName) {
    const qsizetype cut =
        std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    return fileName.mid(cut + 1);
}

// An RFC 2231 extended parameter (name*=utf-8''%XX...), cut into numbered sections so no line
// grows past 78 characters; a %XX triple is never split.
QByteArray extendedParam(const QByteArray& name, const QString& value) {
    // Each UTF-8 byte outside letters, digits and these marks is percent-encoded in upper-case
    // hex: "é" (bytes C3 A9) becomes "%C3%A9".
    static constexpr QByteArrayView kAttributeChars = "!#$&+-.^_`|~";
    QList<QByteArray> pieces; // one character of the value each, percent-encoded as needed
    for (char c : value.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            kAttributeChars.contains(c))
            pieces.append(QByteArray(1, c));
        else
            pieces.append("%" + QByteArray::number(u, 16).toUpper().rightJustified(2, '0'));
    }
    // A section grows to at most 50 bytes and a piece is never split, so a %XX triple stays whole;
    // the first section starts with the prefix "utf-8''".
    constexpr qsizetype kSection = 50;
    QList<QByteArray> sections{QByteArray("utf-8''")};
    for (const QByteArray& piece : pieces) {
        if (sections.last().size() + piece.size() > kSection)
            sections.append(QByteArray());
        sections.last().append(piece);
    }
    // A value that fits one section gets the plain "filename*=" form; longer ones become
    // filename*0*=, filename*1*= and so on, joined by ";" and a line break.
    if (sections.size() == 1)
        return kIndent + name + "*=" + sections.first();
    QByteArray out;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (i > 0)
            out.append(";\r\n");
        out.append(kIndent + name + "*" + QByteArray::number(i) + "*=" + sections.at(i));
    }
    return out;
}

void writeAttachment(QByteArray& out, const MailPart& part) {
    const QString fileName = Mime::oneLine(baseName(part.fileName));
    QString encoding = part.effectiveTransferEncoding();
    // Encoding runs first, because encodeContent may switch the label to base64 and the header
    // must name the encoding used.
    const QByteArray encoded = encodeContent(part.content, encoding);
    const bool ascii = Mime::isPlainAscii(fileName);
    // A header with parameters ends in ";" and each parameter follows on a line indented by
    // kIndent. For a non-ASCII name, any CR LF plus blank inside the encoded words becomes CR LF
    // plus kIndent.
    out.append("Content-Type: " + token(part.effectiveContentType()) + ";\r\n");
    // Other names travel as RFC 2231 filename*=; name= keeps encoded words for older readers,
    // unquoted, since encoded words inside quotes are not decoded by conforming readers.
    if (ascii)
        out.append(kIndent + "name=\"" + quotedParam(fileName) + "\"\r\n");
    else
        out.append(kIndent + "name=" +
                   Mime::encodeWords(fileName).replace("\r\n ", "\r\n" + kIndent) + "\r\n");
    out.append("Content-Transfer-Encoding: " + token(encoding) + "\r\n");
    out.append("Content-Disposition: " + token(part.effectiveDisposition()) + ";\r\n");
    if (ascii)
        out.append(kIndent + "filename=\"" + quotedParam(fileName) + "\"\r\n");
    else
        out.append(extendedParam("filename", fileName) + "\r\n");
    for (const auto& f : part.extraHeaders.fields())
        addHeader(out, cleanFieldName(f.name), unstructured(f.value));
    out.append("\r\n");
    out.append(encoded);
    out.append("\r\n");
}
} // namespace

MailPart MailPart::text(const QStringList& lines, const QString& contentType) {
    MailPart p;
    p.kind = Kind::Text;
    p.lines = lines;
    p.contentType = contentType;
    return p;
}

MailPart MailPart::attachment(const QString& fileName, const QByteArray& content,
                              const QString& contentType) {
    MailPart p;
    p.kind = Kind::Attachment;
    p.fileName = fileName;
    p.content = content;
    p.contentType = contentType;
    return p;
}

MailPart MailPart::attachmentFromFile(const QString& path, const QString& contentType) {
    QFile file(path);
    // A file that cannot be opened throws; only the name part of the path is kept as fileName.
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\".").arg(path));
    return attachment(QFileInfo(path).fileName(), file.readAll(), contentType);
}

QString MailPart::effectiveContentType() const {
    // A blank type falls back to application/octet-stream for an attachment sent as base64, and to
    // text/plain for everything else, including an attachment set to another encoding.
    if (!contentType.trimmed().isEmpty())
        return contentType;
    if (kind == Kind::Attachment &&
        effectiveTransferEncoding().compare(QLatin1String("base64"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("application/octet-stream");
    return QStringLiteral("text/plain");
}

QString MailPart::effectiveTransferEncoding() const {
    if (!transferEncoding.trimmed().isEmpty())
        return transferEncoding;
    // Blank labels fall back to base64 for attachments and to quoted-printable for text.
    return kind == Kind::Attachment ? QStringLiteral("base64") : QStringLiteral("quoted-printable");
}

QString MailPart::effectiveDisposition() const {
    return disposition.trimmed().isEmpty() ? QStringLiteral("attachment") : disposition;
}

// Keeps the last path segment without control characters or DEL; an empty, "." or ".." result
// becomes "attachment", so the name can never point to a directory.
QString MailPart::safeFileName() const {
    QString name;
    for (QChar c : baseName(fileName))
        if (c.unicode() >= 32 && c.unicode() != 127)
            name.append(c);
    name = name.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("attachment");
    return name;
}

qsizetype MailMessage::attachmentCount() const {
    return std::count_if(parts.begin(), parts.end(),
                         [](const MailPart& p) { return p.kind == MailPart::Kind::Attachment; });
}

qsizetype MailMessage::textPartCount() const {
    return std::count_if(parts.begin(), parts.end(),
                         [](const MailPart& p) { return p.kind == MailPart::Kind::Text; });
}

QList<MailPart> MailMessage::attachments() const {
    QList<MailPart> out;
    for (const MailPart& p : parts)
        if (p.kind == MailPart::Kind::Attachment)
            out.append(p);
    return out;
}

QByteArray MailMessage::toWire() const {
    QList<const MailPart*> texts;
    QList<const MailPart*> files;
    // Parts keep their order within each group; a part of unknown kind aborts the whole message.
    for (const MailPart& p : parts) {
        if (p.kind == MailPart::Kind::Text)
            texts.append(&p);
        else if (p.kind == MailPart::Kind::Attachment)
            files.append(&p);
        else
            throw Error(QString::fromLatin1(MailTexts::kUnknownPartType));
    }
    const bool uu = encoding == MessageEncoding::UU;
    // In UU mode only attachments are carried, appended after the body; text alternatives have no
    // form there.
    if (uu && !texts.isEmpty())
        throw Error(QString::fromLatin1(MailTexts::kInvalidUuEncoding));
    // A lone text part without lines adds nothing; one with lines is framed like several.
    const bool framedTexts = texts.size() > 1 || (texts.size() == 1 && !texts[0]->lines.isEmpty());
    // In UU mode attachments never make the message multipart.
    const bool mimeFiles = !files.isEmpty() && !uu;

    const QStringList bodyLines = splitLines(body);
    const bool bodyAscii = linesAreAscii(bodyLines);
    QByteArray type;
    QString bodyCharset = charset;
    QString transfer = contentTransferEncoding;
    // MIME-Version goes out for any message with parts outside UU mode, and further down also for
    // a single body holding non-ASCII text.
    bool mimeVersion = !parts.isEmpty() && !uu;
    if (mimeFiles) {
        type = "multipart/mixed; boundary=\"" + kBoundary + "\"";
    } else if (framedTexts) {
        type = "multipart/alternative; boundary=\"" + kBoundary + "\"";
    } else {
        type = token(contentType);
        // Text outside ASCII is labelled, so no reader has to guess its charset.
        if (!bodyAscii && !uu) {
            if (type.isEmpty())
                type = "text/plain";
            if (bodyCharset.isEmpty())
                bodyCharset = QStringLiteral("utf-8");
            // An identity label other than 8bit (empty, 7bit or binary) becomes quoted-printable;
            // 8bit stays, so the body then goes out raw in its charset.
            if (isIdentity(transfer) &&
                transfer.compare(QLatin1String("8bit"), Qt::CaseInsensitive))
                transfer = QStringLiteral("quoted-printable");
            mimeVersion = true;
        }
    }
    // The charset parameter is added to whichever type was chosen, multipart included, once both
    // are set; in UU mode with no contentType there is no type and so no charset.
    if (!bodyCharset.isEmpty() && !type.isEmpty())
        type += ";\r\n\tcharset=\"" + quotedParam(bodyCharset) + "\"";
    const bool multipart = mimeFiles || framedTexts;
    if (multipart && !isIdentity(transfer))
        transfer.clear(); // a multipart body itself is never encoded

    QByteArray out;
    // The reservation only avoids regrowth: it assumes 80 bytes for each body line.
    out.reserve(4096 + body.size() * 80);
    addHeader(out, "From", from.toHeader());
    addHeader(out, "Subject", unstructured(subject));
    addHeader(out, "To", MailAddress::listToHeader(to));
    addHeader(out, "Cc", MailAddress::listToHeader(cc));
    addHeader(out, "Newsgroups", token(newsgroups.join(QLatin1Char(','))));
    addHeader(out, "Content-Type", type);
    if (mimeVersion)
        addHeader(out, "MIME-Version", "1.0");
    addHeader(out, "Content-Transfer-Encoding", token(transfer));
    addHeader(out, "Sender", sender.toHeader());
    addHeader(out, "Reply-To", MailAddress::listToHeader(replyTo));
    addHeader(out, "Organization", unstructured(organization));
    addHeader(out, "Disposition-Notification-To", receiptRecipient.toHeader());
    addHeader(out, "References", token(references));
    addHeader(out, "Message-ID", token(messageId));
    // The clock's time is used when asked for or when no valid date was set.
    const QDateTime when = useNowForDate || !date.isValid() ? Clock::current().now() : date;
    addHeader(out, "Date", Mime::formatDate(when));
    // The header carries the integer value of the priority enum plus one.
    addHeader(out, "X-Priority", QByteArray::number(int(priority) + 1));
    addHeader(out, "X-Library", "Norvane Mail " + ServiceConfig::version().toLatin1());
    // Extra fields come last; names empty after cleaning and names the writer produces itself are
    // skipped.
    for (const auto& f : extraHeaders.fields()) {
        const QByteArray name = cleanFieldName(f.name);
        if (!name.isEmpty() && !isOwnField(name))
            addHeader(out, name, unstructured(f.value));
    }
    out.append("\r\n");

    // The body is encoded once, in the body charset, and used both by a single-part message and by
    // the ASCII first part of a mixed one.
    const QByteArray bodyBytes = lineBytes(bodyLines, bodyCharset);
    if (!multipart) {
        const QString e = transfer.trimmed().toLower();
        if (e == QLatin1String("quoted-printable"))
            out.append(Mime::quotedPrintableEncode(bodyBytes));
        else if (e == QLatin1String("base64"))
            out.append(Mime::base64Lines(bodyBytes));
        else
            out.append(bodyBytes);
        // Each attachment follows after a blank line as a uuencoded block, named by its base name
        // with quotes and backslashes escaped.
        if (uu)
            for (const MailPart* f : files) {
                out.append("\r\n");
                out.append(Mime::uuEncode(f->content,
                                          QString::fromLatin1(quotedParam(baseName(f->fileName)))));
            }
        return out;
    }

    // MIME readers ignore the text before the first boundary; only programs without MIME support
    // show it.
    out.append(kPreamble + "\r\n\r\n");
    // Texts only: each one becomes its own part under the top-level multipart/alternative, and the
    // body field is not written in this form.
    if (!mimeFiles) {
        for (const MailPart* t : texts) {
            out.append("--" + kBoundary + "\r\n");
            writeTextPart(out, *t);
        }
        out.append("--" + kBoundary + "--\r\n");
        return out;
    }

    out.append("--" + kBoundary + "\r\n");
    // With attachments, the first part of the mixed message is either a nested
    // multipart/alternative of the texts with its own boundary, or the body as text/plain. The
    // body goes raw as 7bit when it is ASCII and holds no line that looks like a boundary;
    // otherwise it is re-encoded as UTF-8 quoted-printable, whatever its charset.
    if (framedTexts) {
        out.append("Content-Type: multipart/alternative; \r\n");
        out.append(kIndent + "boundary=\"" + kAltBoundary + "\"\r\n\r\n");
        for (const MailPart* t : texts) {
            out.append("--" + kAltBoundary + "\r\n");
            writeTextPart(out, *t);
        }
        out.append("--" + kAltBoundary + "--\r\n");
    } else if (bodyAscii && !mentionsBoundary(bodyLines)) {
        out.append("Content-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\n");
        out.append(bodyBytes);
    } else {
        out.append("Content-Type: text/plain; charset=\"utf-8\"\r\n"
                   "Content-Transfer-Encoding: quoted-printable\r\n\r\n");
        out.append(Mime::quotedPrintableEncode(lineBytes(bodyLines, QStringLiteral("utf-8"))));
    }
    // Each attachment starts on a new line after the previous part's body.
    for (const MailPart* f : files) {
        out.append("\r\n--" + kBoundary + "\r\n");
        writeAttachment(out, *f);
    }
    out.append("--" + kBoundary + "--\r\n");
    return out;
}

// Builds "<hex.time@domain>": 32 hex digits from 16 system-random bytes, the current milliseconds
// in base 36, and the domain of the given address.
QString MailMessage::newMessageId(const QString& fromAddress) {
    QString domain = fromAddress.trimmed();
    const qsizetype at = domain.lastIndexOf(QLatin1Char('@'));
    domain = at < 0 ? QString() : domain.mid(at + 1);
    // Only what a dot-atom may hold, so the header stays one valid msg-id.
    domain.removeIf([](QChar c) {
        return !(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') &&
               c != QLatin1Char('-');
    });
    // With no @, or nothing usable after it, a fixed domain is used.
    if (domain.isEmpty())
        domain = QStringLiteral("localhost.localdomain");
    std::array<quint32, 4> random{};
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    QByteArray bytes(reinterpret_cast<const char*>(random.data()),
                     static_cast<qsizetype>(sizeof random));
    return QStringLiteral("<%1.%2@%3>")
        .arg(QString::fromLatin1(bytes.toHex()))
        .arg(Clock::current().now().toMSecsSinceEpoch(), 0, 36)
        .arg(domain);
}

QByteArray MailMessage::toSmtpData() const {
    // Mime::dotStuff is applied to the whole toWire output, so toWire itself stays unstuffed.
    return Mime::dotStuff(toWire());
}
