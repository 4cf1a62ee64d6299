/*
 * Byte-level codecs for mail text: quoted-printable, base64 and uuencode for bodies and
 * attachments, RFC 2047 encoded words for header text, RFC 2231 parameters, RFC 5322 dates and
 * SMTP dot-stuffing. Decoding is lenient: a malformed escape passes through as literal bytes,
 * bytes outside the base64 alphabet are skipped, and bytes with an unknown or absent charset are
 * read as UTF-8 when they validate and as Windows-1252 otherwise. decodeCharset is where text
 * bytes become a QString, so encoded words, parameter values and unlabelled header bytes all share
 * that fallback order. Encoders write CR LF line ends whatever the input used.
 */
#include "mail/MimeCodecs.h"

#include "core/AnsiCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimeZone>
#include <algorithm>
#include <array>
#include <vector>

namespace Mime {
namespace {
constexpr char kHex[] = "0123456789ABCDEF";

// Gives the value of one hex digit in either case, or -1; callers test both digits for -1 before
// combining them.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool equalsNoCase(QByteArrayView a, QByteArrayView b) {
    return a.size() == b.size() && QByteArrayView(a).compare(b, Qt::CaseInsensitive) == 0;
}

// Writes a quoted-printable escape with upper-case hex digits, so byte 0xE9 becomes "=E9".
void appendHex(QByteArray& out, unsigned char b) {
    out.append('=');
    out.append(kHex[b >> 4]);
    out.append(kHex[b & 15]);
}

// One input line (without its line break) as quoted-printable output lines.
void qpLine(QByteArray& out, QByteArrayView line) {
    // col counts the characters on the current output line since the last hard or soft break.
    qsizetype col = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        // Printable ASCII other than "=" stays as it is. A blank stays only when it is not last,
        // because quotedPrintableDecode strips blanks at a line end and a trailing blank would be
        // lost.
        const bool literal = (b >= 33 && b <= 126 && b != '=') || (isBlank(char(b)) && !last);
        const int width = literal ? 1 : 3;
        // Keep room for the "=" of a soft break: at most 75 characters plus "=".
        if (col + width > (last ? 76 : 75)) {
            out.append("=\r\n");
            col = 0;
        }
        if (literal)
            out.append(char(b));
        else
            appendHex(out, b);
        col += width;
    }
}

// Returns an invalid decoder for an empty name or an ASCII alias, so decodeCharset falls through
// to its own checks. Stateless makes each decode call independent of earlier ones.
QStringDecoder decoderFor(QByteArrayView charset) {
    const QByteArray name = charset.trimmed().toByteArray().toLower();
    if (name.isEmpty())
        return {};
    // ICU knows most names; these aliases it may not.
    if (name == "us-ascii" || name == "ascii" || name == "ansi_x3.4-1968")
        return {};
    return QStringDecoder(name.constData(), QStringDecoder::Flag::Stateless);
}

// Strict UTF-8 check (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        int follow = 0;
        unsigned min = 0;
        unsigned cp = 0;
        // A byte below 0x80 is a single ASCII character. A lead byte sets how many continuation
        // bytes follow, the smallest code point that length may carry, and the payload bits it
        // holds.
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            follow = 1, min = 0x80, cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            follow = 2, min = 0x800, cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            follow = 3, min = 0x10000, cp = b & 0x07;
        } else {
            // Continuation bytes (10xxxxxx) and bytes F8 to FF cannot start a sequence.
            return false;
        }
        for (int k = 1; k <= follow; ++k) {
            // A sequence cut off by the end of input is invalid.
            if (i + k >= n)
                return false;
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // The length minimum rejects overlong forms: C0 80 gives 0, which is below 0x80.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += follow + 1;
    }
    return true;
}

// Decodes one encoded word's payload; false when it is not one.
bool decodeWordPayload(char enc, QByteArrayView text, QByteArray& out) {
    // Any encoding letter other than B or Q means this is not an encoded word, and the caller
    // keeps its text unchanged.
    if (enc == 'B' || enc == 'b') {
        out.append(QByteArray::fromBase64(text.toByteArray()));
        return true;
    }
    if (enc == 'Q' || enc == 'q') {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // In Q encoding an underscore stands for a space and "=XX" for one byte; an "="
            // without two hex digits after it is kept literally.
            if (c == '_') {
                out.append(' ');
            } else if (c == '=' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                       hexValue(text[i + 2]) >= 0) {
                out.append(char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
                i += 2;
            } else {
                out.append(c);
            }
        }
        return true;
    }
    return false;
}

// Finds an encoded word starting at from: sets its charset, encoding, payload and end.
bool matchWord(QByteArrayView s, qsizetype from, QByteArrayView& charset, char& enc,
               QByteArrayView& payload, qsizetype& end) {
    // An encoded word has the form =?charset?e?payload?= with a one-letter encoding e; each check
    // below rejects one way of falling short of that form.
    if (from + 1 >= s.size() || s[from] != '=' || s[from + 1] != '?')
        return false;
    // Words are short; looking no further than this keeps a header full of stray "=?" linear.
    s = s.first(std::min<qsizetype>(s.size(), from + 1024));
    const qsizetype q1 = s.indexOf('?', from + 2);
    // The encoding must be a single character, so the third "?" must sit at q1 + 2.
    if (q1 < 0 || q1 + 2 >= s.size() || s[q1 + 2] != '?')
        return false;
    const qsizetype q3 = s.indexOf("?=", q1 + 3);
    if (q3 < 0)
        return false;
    charset = s.sliced(from + 2, q1 - from - 2);
    const qsizetype star = charset.indexOf('*'); // RFC 2231 language suffix
    if (star >= 0)
        charset = charset.first(star);
    // An empty charset, or one holding blanks or line breaks, means this is not a word; "UTF-8*en"
    // has already been cut to "UTF-8".
    if (charset.isEmpty())
        return false;
    for (char c : charset)
        if (isBlank(c) || c == '\r' || c == '\n')
            return false;
    enc = s[q1 + 1];
    payload = s.sliced(q1 + 3, q3 - q1 - 3);
    // A payload holding a space or line break is plain text that only looks like a word, since Q
    // encoding writes spaces as underscores.
    for (char c : payload)
        if (c == ' ' || c == '\r' || c == '\n')
            return false;
    // end is the index just past "?=", where the caller resumes.
    end = q3 + 2;
    return true;
}

// Pure ASCII maps byte for byte through Latin-1. Any high byte sends the whole span through
// decodeCharset with no charset: UTF-8 when it validates, otherwise Windows-1252.
QString bytesAsText(QByteArrayView bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return decodeCharset(bytes, {});
    return QString::fromLatin1(bytes);
}

constexpr std::array<const char*, 7> kDays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
} // namespace

// 57 input bytes encode to exactly 76 base64 characters, so each line with its CR LF stays within
// 78. The last line is shorter and padded, and empty content gives no lines.
QByteArray base64Lines(QByteArrayView content) {
    QByteArray out;
    out.reserve((content.size() / 57 + 1) * 78);
    for (qsizetype pos = 0; pos < content.size(); pos += 57) {
        out.append(content.sliced(pos, std::min<qsizetype>(57, content.size() - pos))
                       .toByteArray()
                       .toBase64());
        out.append("\r\n");
    }
    return out;
}

// Calls f(line, hasBreak) for each line of a text ending in CR LF or LF (the break not included);
// a last line without a break is given with hasBreak false.
template <typename F>
void forEachLine(QByteArrayView text, F&& f) {
    // Empty text never calls f. Text that ends in a break gives no empty last line, because start
    // then equals the size. "a" CR LF "b" gives ("a", true) and then ("b", false).
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype nl = text.indexOf('\n', start);
        const bool hasBreak = nl >= 0;
        if (!hasBreak)
            nl = text.size();
        qsizetype end = nl;
        // Only a CR right before the LF is dropped; a lone CR elsewhere stays in the line.
        if (hasBreak && end > start && text[end - 1] == '\r')
            --end;
        f(text.sliced(start, end - start), hasBreak);
        start = nl + 1;
    }
}

QByteArray quotedPrintableEncode(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size() + text.size() / 8 + 16);
    // Each line is encoded on its own and its break written as CR LF, so input with LF-only ends
    // comes out with CR LF ends.
    forEachLine(text, [&out](QByteArrayView line, bool hasBreak) {
        qpLine(out, line);
        if (hasBreak)
            out.append("\r\n");
    });
    return out;
}

QByteArray base64Decode(QByteArrayView text) {
    // Built once on first use. It maps each alphabet letter to its 6-bit value and every other
    // byte, "=" padding included, to -1, so those bytes are skipped.
    static const std::array<signed char, 256> table = [] {
        std::array<signed char, 256> t{};
        t.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
        return t;
    }();
    // Every four input letters give at most three bytes, and the extra 3 covers a trailing partial
    // group; the buffer is cut to its real size at the end.
    QByteArray out(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    char* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    quint32 bits = 0;
    int count = 0;
    while (p < end) {
        // Four letters of the alphabet in a row, on a byte boundary, make three bytes at once.
        if (count == 0 && end - p >= 4) {
            const int a = table[p[0]], b = table[p[1]], c = table[p[2]], d = table[p[3]];
            if ((a | b | c | d) >= 0) {
                const quint32 v =
                    quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
                o[0] = static_cast<char>(v >> 16);
                o[1] = static_cast<char>(v >> 8);
                o[2] = static_cast<char>(v);
                o += 3;
                p += 4;
                continue;
            }
        }
        // Slow path: skips non-letters such as line breaks and padding, collects 6 bits per letter
        // and emits a byte whenever 8 are held, keeping the leftover bits.
        const int d = table[*p++];
        if (d < 0)
            continue;
        bits = bits << 6 | quint32(d);
        count += 6;
        if (count >= 8) {
            count -= 8;
            *o++ = static_cast<char>(bits >> count);
            bits &= (1u << count) - 1;
        }
    }
    // Fewer than eight leftover bits, as remain before padding, are dropped.
    out.truncate(o - out.constData());
    return out;
}

QByteArray quotedPrintableDecode(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size());
    forEachLine(text, [&out](QByteArrayView line, bool hasBreak) {
        // Blanks at the end of an encoded line were added in transport.
        qsizetype end = line.size();
        while (end > 0 && isBlank(line[end - 1]))
            --end;
        // soft marks a line ending in "=": its break is not real, so the next line joins this one.
        bool soft = false;
        // "=XX" with two hex digits becomes one byte; an "=" that is neither last nor followed by
        // two hex digits is kept as a literal "=".
        for (qsizetype i = 0; i < end; ++i) {
            const char c = line[i];
            if (c != '=') {
                out.append(c);
            } else if (i + 1 == end) {
                soft = true;
            } else if (i + 2 < end && hexValue(line[i + 1]) >= 0 && hexValue(line[i + 2]) >= 0) {
                out.append(char(hexValue(line[i + 1]) * 16 + hexValue(line[i + 2])));
                i += 2;
            } else {
                out.append(c);
            }
        }
        // A hard break comes back as CR LF, and a last line without a break gets none.
        if (hasBreak && !soft)
            out.append("\r\n");
    });
    return out;
}

QByteArray uuEncode(QByteArrayView content, const QString& fileName) {
    // Each 6-bit value v maps to v + 32, except 0, which maps to the back-quote, so no space
    // characters appear in the encoded lines.
    auto uuChar = [](int v) { return char(v == 0 ? '`' : v + 32); };
    QByteArray out = "begin 644 " + fileName.toUtf8() + "\r\n";
    // Each line holds 45 bytes: a length character, then 60 characters for 15 groups of three. 100
    // bytes make lines of 45, 45 and 10.
    for (qsizetype pos = 0; pos < content.size(); pos += 45) {
        const qsizetype n = std::min<qsizetype>(45, content.size() - pos);
        out.append(uuChar(int(n)));
        for (qsizetype i = 0; i < n; i += 3) {
            // A short last group is padded with zero bytes; the line's length character tells how
            // many bytes are real.
            unsigned char b[3] = {0, 0, 0};
            for (qsizetype k = 0; k < 3 && i + k < n; ++k)
                b[k] = static_cast<unsigned char>(content[pos + i + k]);
            out.append(uuChar(b[0] >> 2));
            out.append(uuChar(((b[0] & 3) << 4) | (b[1] >> 4)));
            out.append(uuChar(((b[1] & 15) << 2) | (b[2] >> 6)));
            out.append(uuChar(b[2] & 63));
        }
        out.append("\r\n");
    }
    // A zero-length line and then "end" close the block.
    out.append("`\r\nend\r\n");
    return out;
}

// Only printable ASCII and tab count as plain, and an empty text is plain.
bool isPlainAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() >= 32 && c.unicode() < 127) || c.unicode() == '\t';
    });
}

QByteArray encodeWords(const QString& text) {
    // Plain text goes out as it is, with no word encoding.
    if (isPlainAscii(text))
        return text.toLatin1();
    // At most 39 UTF-8 bytes per word keep each word at 64 characters, so even the first
    // line with its field name stays within 78; characters
    // (including surrogate pairs) are never split between words.
    QByteArray out;
    QByteArray chunk;
    // Each flush closes one B-encoded word; every word after the first starts on a folded
    // continuation line (CR LF and a space).
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out.append("\r\n ");
        out.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate is taken with the next unit so the pair encodes as one 4-byte
        // character; a high surrogate at the very end is taken alone.
        qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray bytes = text.sliced(i, len).toUtf8();
        // A character that would push the chunk past 39 bytes starts a new word instead.
        if (chunk.size() + bytes.size() > 39)
            flush();
        chunk.append(bytes);
        i += len - 1;
    }
    flush();
    return out;
}

// Decodes the RFC 2047 words in a header value and keeps the text between them. Blank-only gaps
// between two adjacent words are dropped, so "=?UTF-8?Q?a?= =?UTF-8?Q?b?=" reads "ab", while "x
// =?UTF-8?Q?a?=" keeps "x ".
QString decodeWords(QByteArrayView s) {
    QString out;
    out.reserve(s.size());
    QByteArray pending;        // bytes of adjacent words in one charset, decoded together
    QByteArray pendingCharset; // so a character split between two words survives
    auto flushPending = [&] {
        if (!pending.isEmpty())
            out.append(decodeCharset(pending, pendingCharset));
        pending.clear();
        pendingCharset.clear();
    };
    qsizetype i = 0;
    qsizetype plainStart = 0;
    bool lastWasWord = false;
    while (i < s.size()) {
        const qsizetype at = s.indexOf("=?", i);
        if (at < 0)
            break;
        QByteArrayView charset, payload;
        char enc = 0;
        qsizetype end = 0;
        QByteArray bytes;
        // Text that starts like a word but fails to match or decode stays part of the plain text,
        // and the search resumes two bytes on.
        if (!matchWord(s, at, charset, enc, payload, end) ||
            !decodeWordPayload(enc, payload, bytes)) {
            i = at + 2;
            continue;
        }
        const QByteArrayView between = s.sliced(plainStart, at - plainStart);
        const bool onlyBlanks = std::all_of(between.begin(), between.end(), [](char c) {
            return isBlank(c) || c == '\r' || c == '\n';
        });
        // Text between words, or before the first word, is appended after the pending bytes are
        // flushed, so output order follows input order.
        if (!(lastWasWord && onlyBlanks)) {
            flushPending();
            out.append(bytesAsText(between));
        }
        // A change of charset ends the run of joined bytes; charset names are compared without
        // regard to case.
        if (!equalsNoCase(charset, pendingCharset))
            flushPending();
        pendingCharset = charset.toByteArray();
        pending.append(bytes);
        lastWasWord = true;
        i = plainStart = end;
    }
    flushPending();
    // The tail after the last word, or the whole value when no word matched.
    out.append(bytesAsText(s.sliced(plainStart)));
    return out;
}

// A named charset goes to the system decoder first; the checks below handle names it does not
// know, and a missing name.
QString decodeCharset(QByteArrayView bytes, QByteArrayView charset) {
    QStringDecoder named = decoderFor(charset);
    if (named.isValid())
        return named.decode(bytes);
    const QByteArray name = charset.trimmed().toByteArray().toLower();
    if (name == "windows-1254" || name == "cp1254")
        return Ansi::toUnicode(bytes.toByteArray(), CodePage::Windows1254);
    if (name == "iso-8859-1" || name == "latin1" || name == "l1")
        return QString::fromLatin1(bytes);
    // Without a usable charset, bytes that form strict UTF-8 are read as UTF-8, and anything else
    // as Windows-1252.
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return Ansi::toUnicode(bytes.toByteArray(), CodePage::Windows1252);
}

// Splits a Content-Type style value into its lower-cased main value and a map from lower-cased
// parameter names to decoded values: text/plain; charset="utf-8" gives the value "text/plain" and
// charset "utf-8".
HeaderParams parseParams(QByteArrayView v) {
    HeaderParams result;
    // Tokens are split at ";" outside quotes; quoted strings may hold escaped characters.
    struct Raw {
        QByteArray name;
        QByteArray value;
        bool quoted = false;
    };
    std::vector<Raw> raws;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < v.size() && (isBlank(v[i]) || v[i] == '\r' || v[i] == '\n'))
            ++i;
    };
    skipBlanks();
    // The main value ends at the first ";", with no quote handling.
    const qsizetype firstEnd = [&] {
        qsizetype k = i;
        while (k < v.size() && v[k] != ';')
            ++k;
        return k;
    }();
    result.value = v.sliced(i, firstEnd - i).trimmed().toByteArray().toLower();
    i = firstEnd;
    while (i < v.size()) {
        ++i; // the ";"
        skipBlanks();
        const qsizetype nameStart = i;
        while (i < v.size() && v[i] != '=' && v[i] != ';')
            ++i;
        Raw raw;
        raw.name = v.sliced(nameStart, i - nameStart).trimmed().toByteArray().toLower();
        if (i < v.size() && v[i] == '=') {
            ++i;
            skipBlanks();
            if (i < v.size() && v[i] == '"') {
                raw.quoted = true;
                ++i;
                // Inside quotes a backslash makes the next byte literal; a quote that is never
                // closed runs to the end of the value.
                while (i < v.size() && v[i] != '"') {
                    if (v[i] == '\\' && i + 1 < v.size())
                        ++i;
                    raw.value.append(v[i]);
                    ++i;
                }
                if (i < v.size())
                    ++i;
                // Text after the closing quote, up to the next ";", is discarded.
                while (i < v.size() && v[i] != ';')
                    ++i;
            } else {
                const qsizetype valueStart = i;
                while (i < v.size() && v[i] != ';')
                    ++i;
                // Unquoted values are trimmed but keep their case.
                raw.value = v.sliced(valueStart, i - valueStart).trimmed().toByteArray();
            }
        }
        // Tokens without a name, as made by ";;" or a trailing ";", are dropped.
        if (!raw.name.isEmpty())
            raws.push_back(std::move(raw));
    }

    // Gather RFC 2231 sections: name*N or name*N* (continuations), name* (charset only).
    struct Section {
        int index;
        bool extended;
        QByteArray value;
    };
    QMap<QByteArray, std::vector<Section>> sections;
    for (const Raw& raw : raws) {
        QByteArray name = raw.name;
        bool extended = false;
        int index = -1;
        // A trailing "*" marks a percent-encoded section, and a numeric "*N" suffix marks a
        // continuation: "title*1*" gives the name "title", index 1 and extended; "a*b" has no
        // number and stays a plain name.
        if (name.endsWith('*')) {
            extended = true;
            name.chop(1);
        }
        const qsizetype star = name.lastIndexOf('*');
        if (star > 0) {
            bool ok = false;
            const int n = name.mid(star + 1).toInt(&ok);
            if (ok) {
                index = n;
                name.truncate(star);
            }
        }
        if (index < 0 && !extended) {
            // A plain parameter; an RFC 2231 form of the same name wins over it.
            if (!result.params.contains(name) && !sections.contains(name))
                result.params.insert(name, decodeWords(raw.value));
            continue;
        }
        // A name* without an index counts as section 0.
        sections[name].push_back({std::max(index, 0), extended, raw.value});
    }
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        auto& parts = it.value();
        // Sections are put back in index order; the stable sort keeps repeated indexes in input
        // order.
        std::stable_sort(parts.begin(), parts.end(),
                         [](const Section& a, const Section& b) { return a.index < b.index; });
        QByteArray charset;
        QByteArray bytes;
        for (size_t k = 0; k < parts.size(); ++k) {
            QByteArray value = parts[k].value;
            // Unextended sections are taken as written; extended ones are percent-decoded.
            if (!parts[k].extended) {
                bytes.append(value);
                continue;
            }
            // Only the lowest-index section may carry charset'language' before its value. Both
            // quotes must be present, otherwise the value is kept whole.
            if (k == 0) {
                const qsizetype q1 = value.indexOf('\'');
                const qsizetype q2 = q1 >= 0 ? value.indexOf('\'', q1 + 1) : -1;
                if (q2 >= 0) {
                    charset = value.left(q1);
                    value = value.mid(q2 + 1);
                }
            }
            bytes.append(QByteArray::fromPercentEncoding(value));
        }
        // insert replaces any plain value stored under the same name, so the RFC 2231 form wins
        // whichever came first. Without a charset the joined bytes still go through decodeWords.
        result.params.insert(it.key(), charset.isEmpty() ? decodeWords(bytes)
                                                         : decodeCharset(bytes, charset));
    }
    return result;
}

// Writes an RFC 5322 date in the time's own offset. dayOfWeek counts Monday as 1, hence the minus
// one when indexing kDays, and an offset of -300 minutes prints "-0500".
QByteArray formatDate(const QDateTime& time) {
    const QDate d = time.date();
    const QTime t = time.time();
    const int offset = time.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8%9%10")
        .arg(QLatin1String(kDays[size_t(d.dayOfWeek() - 1)]))
        .arg(d.day())
        .arg(QLatin1String(kMonths[size_t(d.month() - 1)]))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1Char(offset < 0 ? '-' : '+'))
        .arg(absOffset / 60, 2, 10, QLatin1Char('0'))
        .arg(absOffset % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

// Reads an RFC 5322 style date, lenient about commas, spacing and a missing day name; returns an
// invalid QDateTime when the day, month, year or time cannot be read.
QDateTime parseDate(QByteArrayView text) {
    QList<QByteArray> words;
    for (const QByteArray& w : text.toByteArray().simplified().replace(',', ' ').split(' '))
        if (!w.isEmpty())
            words.append(w);
    // A first word that does not start with a digit is taken as the day name.
    if (!words.isEmpty() && !words.front().isEmpty() &&
        !(words.front()[0] >= '0' && words.front()[0] <= '9'))
        words.removeFirst(); // the day name
    if (words.size() < 4)
        return {};
    bool ok = false;
    const int day = words[0].toInt(&ok);
    if (!ok)
        return {};
    int month = 0;
    // Months match on their first three letters in any case, so "June" works as well.
    for (size_t m = 0; m < kMonths.size(); ++m)
        if (equalsNoCase(words[1].left(3), kMonths[m]))
            month = int(m) + 1;
    int year = words[2].toInt(&ok);
    if (!ok || month == 0)
        return {};
    // Short years: below 50 means 20xx, otherwise 1900 is added, so "49" gives 2049 and "99" gives
    // 1999.
    if (year < 50)
        year += 2000;
    else if (year < 1000)
        year += 1900;
    const QList<QByteArray> hms = words[3].split(':');
    if (hms.size() < 2)
        return {};
    // Seconds are optional.
    const QTime time(hms[0].toInt(), hms[1].toInt(), hms.size() > 2 ? hms[2].toInt() : 0);
    int offset = 0;
    if (words.size() > 4) {
        const QByteArray zone = words[4];
        // A numeric zone reads four digits after the sign: "+0530" gives (5 * 60 + 30) * 60 =
        // 19800 seconds.
        if ((zone.startsWith('+') || zone.startsWith('-')) && zone.size() >= 5) {
            const int hhmm = zone.mid(1, 4).toInt();
            offset = (hhmm / 100 * 60 + hhmm % 100) * 60 * (zone[0] == '-' ? -1 : 1);
        } else {
            static const QMap<QByteArray, int> zones{{"EST", -5}, {"EDT", -4}, {"CST", -6},
                                                     {"CDT", -5}, {"MST", -7}, {"MDT", -6},
                                                     {"PST", -8}, {"PDT", -7}};
            // Zone names outside this table give offset 0.
            offset = zones.value(zone.toUpper(), 0) * 3600;
        }
    }
    const QDateTime result(QDate(year, month, day), time, QTimeZone(offset));
    // Out-of-range parts, such as day 31 in a 30-day month, make the result invalid.
    return result.isValid() ? result : QDateTime();
}

// Doubles a "." at the start of every line, the first byte included, so no data line can be read
// as the lone "." that ends SMTP DATA: "x" CR LF ".y" becomes "x" CR LF "..y".
QByteArray dotStuff(QByteArrayView wire) {
    QByteArray out;
    out.reserve(wire.size() + wire.size() / 64 + 2);
    bool lineStart = true;
    for (char c : wire) {
        if (lineStart && c == '.')
            out.append('.');
        out.append(c);
        lineStart = c == '\n';
    }
    return out;
}

// Drops the first of two dots at a line start; all other dots, and a lone "." line, stay.
QByteArray dotUnstuff(QByteArrayView wire) {
    QByteArray out;
    out.reserve(wire.size());
    bool lineStart = true;
    for (qsizetype i = 0; i < wire.size(); ++i) {
        const char c = wire[i];
        if (lineStart && c == '.' && i + 1 < wire.size() && wire[i + 1] == '.') {
            // lineStart turns false so the second dot, which is kept, is not taken for another
            // stuffed one.
            lineStart = false;
            continue;
        }
        out.append(c);
        lineStart = c == '\n';
    }
    return out;
}

// Replaces each run of control characters, CR and LF included, with one space, so the result holds
// no line breaks: "a" CR LF "b" becomes "a b".
QString oneLine(const QString& s) {
    QString out;
    out.reserve(s.size());
    bool lastBlank = false;
    for (QChar c : s) {
        if (c.unicode() < 32 || c.unicode() == 127) {
            if (!lastBlank)
                out.append(QLatin1Char(' '));
            lastBlank = true;
        } else {
            out.append(c);
            lastBlank = false;
        }
    }
    return out;
}

} // namespace Mime
