/*
 * Turns a received message into a MailMessage in one pass over its text. indexLines builds a table
 * of line spans once, and Reader keeps a view of the text next to that table, so every later step
 * works on line indexes and never copies lines. read takes the top-level header fields with
 * readFields, maps them onto the message in fillHeaders, then hands the body to readEntity.
 * readEntity either splits a multipart at its boundary lines, with readMultipart and readPart
 * recursing one level deeper per part, or decodes a leaf into msg.body or a MailPart. The list
 * overloads first join their lines with CR LF.
 */
#include "mail/MimeReader.h"

#include "mail/MimeCodecs.h"

#include <vector>

namespace {
// One line as offsets into the text; next - end is the length of the line break (2 for CR LF, 1
// for LF, 0 for a last line without a break).
struct Line {
    qsizetype start; // first character
    qsizetype end;   // one past the last character, line break excluded
    qsizetype next;  // start of the following line
};

struct RawField {
    QByteArray name;
    QByteArray value; // unfolded
};

// Nested multiparts deeper than this are taken as text: no real mail needs more.
constexpr int kMaxDepth = 40;

// Example: "a\r\nb" gives {0,1,3} and {3,4,4}. A text ending in a break gives no empty line after
// it, and an empty text gives no lines. The reserve is only a capacity guess of about 60 bytes per
// line.
std::vector<Line> indexLines(QByteArrayView s) {
    std::vector<Line> lines;
    lines.reserve(size_t(s.size() / 60 + 16));
    qsizetype pos = 0;
    while (pos < s.size()) {
        qsizetype nl = s.indexOf('\n', pos);
        const qsizetype next = nl < 0 ? s.size() : nl + 1;
        if (nl < 0)
            nl = s.size();
        qsizetype end = nl;
        // Only a CR right before the LF (or at the very end of the text) is dropped; a CR
        // elsewhere stays in the line.
        if (end > pos && s[end - 1] == '\r')
            --end;
        lines.push_back({pos, end, next});
        pos = next;
    }
    return lines;
}

// Skips blanks and TABs only, unlike trimmed(), which would also drop other white space.
QByteArrayView trimLeft(QByteArrayView v) {
    qsizetype i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t'))
        ++i;
    return v.sliced(i);
}

// Reads header lines from line `first`; returns the index of the first body line (after the
// empty line) or `limit` when the headers run to the end.
size_t readFields(QByteArrayView s, const std::vector<Line>& lines, size_t first, size_t limit,
                  std::vector<RawField>& fields) {
    size_t i = first;
    for (; i < limit; ++i) {
        // Header lines are compared without their break, so an empty line here is the separator
        // before the body.
        const QByteArrayView line = s.sliced(lines[i].start, lines[i].end - lines[i].start);
        if (line.isEmpty())
            return i + 1;
        // A continuation line that comes before any field has nothing to join and is dropped.
        if ((line[0] == ' ' || line[0] == '\t')) {
            if (!fields.empty()) {
                // A folded line continues the previous field, joined with one blank.
                fields.back().value.append(' ');
                fields.back().value.append(trimLeft(line));
            }
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // colon == 0 would give an empty field name, so it is skipped like a line without any
        // colon.
        if (colon <= 0)
            continue; // not a header field (an mbox "From " line, say)
        RawField f;
        // The name is trimmed on both sides, so "Subject :" still gives "Subject".
        f.name = line.first(colon).trimmed().toByteArray();
        // Trailing blanks belong to the value (a subject may end in one).
        f.value = trimLeft(line.sliced(colon + 1)).toByteArray();
        fields.push_back(std::move(f));
    }
    return limit;
}

// Case-insensitive, and the first field of that name wins; later duplicates are never seen by
// callers of this helper.
const RawField* findField(const std::vector<RawField>& fields, const char* name) {
    for (const RawField& f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// A missing field gives an empty value, which parseParams and the encoding checks then read as
// "none given".
QByteArray fieldValue(const std::vector<RawField>& fields, const char* name) {
    const RawField* f = findField(fields, name);
    return f ? f->value : QByteArray();
}

// Decoded bytes of a transfer encoding; unknown encodings are taken unchanged.
QByteArray undoTransferEncoding(QByteArrayView raw, const QByteArray& encoding) {
    // The comparison is exact, so the caller must pass the name trimmed and in lower case; "7bit",
    // "8bit" and "binary" fall through unchanged.
    if (encoding == "base64")
        return Mime::base64Decode(raw);
    if (encoding == "quoted-printable")
        return Mime::quotedPrintableDecode(raw);
    return raw.toByteArray();
}

// Splits decoded text as indexLines splits bytes: "a\r\n\r\nb\n" gives "a", "", "b" (no empty line
// after the final break), and an empty text gives an empty list.
QStringList textLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype nl = text.indexOf(QLatin1Char('\n'), start);
        if (nl < 0)
            nl = text.size();
        qsizetype end = nl;
        if (end > start && text[end - 1] == QLatin1Char('\r'))
            --end;
        lines.append(text.sliced(start, end - start));
        start = nl + 1;
    }
    return lines;
}

// These fields are kept in MailPart's own members, so readEntity leaves them out of a part's
// extraHeaders.
bool isStandardPartField(const QByteArray& name) {
    return name.compare("Content-Type", Qt::CaseInsensitive) == 0 ||
           name.compare("Content-Transfer-Encoding", Qt::CaseInsensitive) == 0 ||
           name.compare("Content-Disposition", Qt::CaseInsensitive) == 0 ||
           name.compare("MIME-Version", Qt::CaseInsensitive) == 0;
}

// Holds only a view of the text: the bytes must outlive the Reader, which the public functions
// ensure by using it within one statement.
class Reader {
public:
    explicit Reader(QByteArrayView s) : m_s(s), m_lines(indexLines(s)) {}

    MailMessage read(bool headersOnly) {
        MailMessage msg;
        msg.useNowForDate = false;
        std::vector<RawField> fields;
        // body is the index of the first line after the empty line, or m_lines.size() when the
        // text has headers only.
        const size_t body = readFields(m_s, m_lines, 0, m_lines.size(), fields);
        fillHeaders(msg, fields);
        if (!headersOnly)
            readEntity(msg, fields, body, m_lines.size(), 0, true);
        return msg;
    }

private:
    // The bytes of lines [first, last); the break after the last line is included only when
    // asked (a part's last break belongs to the boundary that follows it).
    QByteArrayView bytes(size_t first, size_t last, bool withLastBreak) const {
        // An empty range (a part whose headers take all its lines) gives an empty view rather than
        // reading m_lines[last - 1].
        if (first >= last)
            return {};
        const qsizetype from = m_lines[first].start;
        // The top-level body passes true and keeps its final break; a part passes false because
        // the CR LF before a boundary line belongs to that boundary.
        const qsizetype to = withLastBreak ? m_lines[last - 1].next : m_lines[last - 1].end;
        return m_s.sliced(from, to - from);
    }

    QByteArrayView lineAt(size_t i) const {
        return m_s.sliced(m_lines[i].start, m_lines[i].end - m_lines[i].start);
    }

    // 0: not a boundary line, 1: separator, 2: closing boundary.
    int boundaryKind(size_t i, const QByteArray& boundary) const {
        const QByteArrayView line = lineAt(i);
        if (line.size() < boundary.size() + 2 || line[0] != '-' || line[1] != '-' ||
            line.sliced(2, boundary.size()) != boundary)
            return 0;
        QByteArrayView rest = line.sliced(2 + boundary.size());
        if (rest.startsWith("--"))
            return rest.sliced(2).trimmed().isEmpty() ? 2 : 0;
        return rest.trimmed().isEmpty() ? 1 : 0;
    }

    void readEntity(MailMessage& msg, const std::vector<RawField>& fields, size_t first,
                    size_t last, int depth, bool top) {
        const Mime::HeaderParams type = Mime::parseParams(fieldValue(fields, "Content-Type"));
        const QByteArray boundary = type.param("boundary").toUtf8();
        // A multipart is split only when it names a boundary, the depth is below kMaxDepth and at
        // least one boundary line exists; otherwise it falls through and the whole range is read
        // as one leaf.
        if (type.value.startsWith("multipart/") && !boundary.isEmpty() && depth < kMaxDepth &&
            readMultipart(msg, boundary, first, last, depth))
            return;

        const QByteArray encoding =
            fieldValue(fields, "Content-Transfer-Encoding").trimmed().toLower();
        const Mime::HeaderParams disposition =
            Mime::parseParams(fieldValue(fields, "Content-Disposition"));
        QString fileName = disposition.param("filename");
        // The Content-Disposition file name wins; the Content-Type "name" parameter is used only
        // when the former is missing or empty.
        if (fileName.isEmpty())
            fileName = type.param("name");
        // Any file name makes the entity an attachment, so an "inline" part with a file name is
        // stored as one too.
        const bool attachment = disposition.value == "attachment" || !fileName.isEmpty();
        const QByteArray content = undoTransferEncoding(bytes(first, last, top), encoding);

        MailPart part;
        part.kind = attachment ? MailPart::Kind::Attachment : MailPart::Kind::Text;
        part.contentType = QString::fromLatin1(type.value);
        part.charset = type.param("charset");
        part.transferEncoding = QString::fromLatin1(encoding);
        part.disposition = QString::fromLatin1(disposition.value);
        // Top-level fields already went into msg through fillHeaders, so only parts collect their
        // other fields here.
        if (!top)
            for (const RawField& f : fields)
                if (!isStandardPartField(f.name))
                    part.extraHeaders.add(f.name, Mime::decodeWords(f.value));
        if (attachment) {
            part.fileName = fileName;
            part.content = content;
            msg.parts.append(std::move(part));
            return;
        }
        // decodeCharset falls back to UTF-8 or Windows-1252 for an empty or unknown charset, so
        // text always yields lines.
        const QStringList lines = textLines(Mime::decodeCharset(content, part.charset.toLatin1()));
        // A non-multipart message keeps its text in msg.body and never adds a part.
        if (top) {
            msg.body = lines;
            return;
        }
        part.lines = lines;
        msg.parts.append(std::move(part));
    }

    // Splits [first, last) at the boundary; false when no boundary line is there at all.
    bool readMultipart(MailMessage& msg, const QByteArray& boundary, size_t first, size_t last,
                       int depth) {
        size_t partStart = 0;
        bool inPart = false;
        bool found = false;
        for (size_t i = first; i < last; ++i) {
            const int kind = boundaryKind(i, boundary);
            if (kind == 0)
                continue;
            found = true;
            // Each separator ends the part opened by the previous boundary line and opens a new
            // one.
            if (inPart)
                readPart(msg, partStart, i, depth);
            if (kind == 2) {
                inPart = false;
                break; // the epilogue is not part of the message
            }
            inPart = true;
            partStart = i + 1;
        }
        if (inPart) // no closing boundary: the last part runs to the end
            readPart(msg, partStart, last, depth);
        return found;
    }

    // Each part has its own header block read from its first line; a part without an empty line
    // has all its lines taken as headers and no body.
    void readPart(MailMessage& msg, size_t first, size_t last, int depth) {
        std::vector<RawField> fields;
        const size_t body = readFields(m_s, m_lines, first, last, fields);
        // The min keeps the body start inside the part's range before the one-deeper readEntity.
        readEntity(msg, fields, std::min(body, last), last, depth + 1, false);
    }

    // List fields append, so repeated To, Cc, Bcc or Reply-To lines add up; single-valued fields
    // take their last occurrence.
    static void fillHeaders(MailMessage& msg, const std::vector<RawField>& fields) {
        for (const RawField& f : fields) {
            const QByteArray name = f.name.toLower();
            const QByteArray& v = f.value;
            if (name == "from")
                msg.from = MailAddress::fromHeader(v);
            else if (name == "sender")
                msg.sender = MailAddress::fromHeader(v);
            else if (name == "reply-to")
                msg.replyTo.append(MailAddress::listFromHeader(v));
            else if (name == "to")
                msg.to.append(MailAddress::listFromHeader(v));
            else if (name == "cc")
                msg.cc.append(MailAddress::listFromHeader(v));
            else if (name == "bcc")
                msg.bcc.append(MailAddress::listFromHeader(v));
            else if (name == "subject")
                msg.subject = Mime::decodeWords(v);
            else if (name == "organization")
                msg.organization = Mime::decodeWords(v);
            else if (name == "disposition-notification-to")
                msg.receiptRecipient = MailAddress::fromHeader(v);
            else if (name == "references")
                msg.references = QString::fromLatin1(v);
            else if (name == "newsgroups")
                msg.newsgroups = QString::fromLatin1(v)
                                     .remove(QLatin1Char(' '))
                                     .split(QLatin1Char(','), Qt::SkipEmptyParts);
            else if (name == "date")
                msg.date = Mime::parseDate(v);
            else if (name == "x-priority")
                msg.priority = priorityFrom(v);
            else if (name == "content-type") {
                const Mime::HeaderParams type = Mime::parseParams(v);
                msg.contentType = QString::fromLatin1(type.value);
                msg.charset = type.param("charset");
            } else if (name == "content-transfer-encoding")
                msg.contentTransferEncoding = QString::fromLatin1(v.trimmed().toLower());
            else if (name != "mime-version" && name != "x-library")
                msg.extraHeaders.add(f.name, Mime::decodeWords(v));
        }
    }

    // Only the first character counts: "1 (Highest)" gives 1, which becomes enum value 0; "3"
    // gives 2; "10" is read as 1; "0", an empty value or a non-digit gives Normal.
    static MailPriority priorityFrom(const QByteArray& v) {
        // "3", "3 (Normal)", "1 (Highest)"
        const int n = v.trimmed().left(1).toInt();
        if (n < 1 || n > 5)
            return MailPriority::Normal;
        return static_cast<MailPriority>(n - 1);
    }

    QByteArrayView m_s;
    std::vector<Line> m_lines;
};

// Every line, the last included, gets CR LF, so the Reader sees each line of the list as a
// complete line; the size is reserved exactly first.
QByteArray joinLines(const QList<QByteArray>& lines) {
    qsizetype size = 0;
    for (const QByteArray& l : lines)
        size += l.size() + 2;
    QByteArray all;
    all.reserve(size);
    for (const QByteArray& l : lines) {
        all.append(l);
        all.append("\r\n");
    }
    return all;
}
} // namespace

MailMessage decodeMessage(QByteArrayView message) {
    return Reader(message).read(false);
}

MailMessage decodeMessage(const QList<QByteArray>& lines) {
    const QByteArray all = joinLines(lines);
    return Reader(all).read(false);
}

// headersOnly makes read stop after the header block, so any body in the text is ignored.
MailMessage decodeHeaders(QByteArrayView headerText) {
    return Reader(headerText).read(true);
}

MailMessage decodeHeaders(const QList<QByteArray>& lines) {
    const QByteArray all = joinLines(lines);
    return Reader(all).read(true);
}
