#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QMap>
#include <QString>

// The small encodings Internet mail is made of. All work in one pass over their input.
namespace Mime {
// Any run of control characters (CR and LF above all) becomes one blank, so a header value can
// never start a header line of its own.
QString oneLine(const QString& s);

// Base64 in lines of 76 characters: 57 input bytes per line, each line ended by CR LF.
QByteArray base64Lines(QByteArrayView content);

// Quoted-printable (RFC 2045). Line breaks in the input (CR LF or LF) stay hard line breaks
// (written as CR LF); longer lines get soft breaks so no output line exceeds 76 characters.
QByteArray quotedPrintableEncode(QByteArrayView text);
// Soft breaks are removed, "=XX" becomes its byte; a malformed "=" is kept as it is.
QByteArray quotedPrintableDecode(QByteArrayView text);
// Base64 as QByteArray::fromBase64 reads it (characters outside the alphabet, "=" among them,
// are skipped), several times faster: attachments are most of what a fetch decodes.
QByteArray base64Decode(QByteArrayView text);

// Classic uuencode of one file ("begin 644 name" ... "end"), CR LF lines.
QByteArray uuEncode(QByteArrayView content, const QString& fileName);

// True when every character is printable ASCII or a blank/TAB.
bool isPlainAscii(const QString& text);

// RFC 2047: text as one or more UTF-8 encoded words separated by CR LF + blank (folding).
// Plain ASCII text comes back unchanged.
QByteArray encodeWords(const QString& text);
// Decodes every encoded word in a header text (any charset, B or Q); blanks between two
// adjacent encoded words are dropped. Bytes outside ASCII are read as UTF-8 when they form
// valid UTF-8 and as Windows-1252 otherwise.
QString decodeWords(QByteArrayView headerText);

// Bytes in a named character set. Unknown or empty names: UTF-8 when valid, else Windows-1252.
QString decodeCharset(QByteArrayView bytes, QByteArrayView charset);

// A structured header value split into its leading value (lower case, e.g. "attachment" or
// "text/plain") and its parameters (names lower case). RFC 2231 continuations and charsets
// ("filename*0*=utf-8''a%20b") and RFC 2047 words inside values are decoded.
struct HeaderParams {
    QByteArray value;
    QMap<QByteArray, QString> params;
    QString param(const char* name) const { return params.value(QByteArray(name)); }
};
HeaderParams parseParams(QByteArrayView headerValue);

// "Sat, 12 Dec 2026 10:30:00 +0100" with English names and the time's own offset from UTC.
QByteArray formatDate(const QDateTime& time);
// Reads an RFC 5322 date (lenient: day name optional, "GMT"/"UT"/obsolete zones); invalid
// QDateTime when unreadable.
QDateTime parseDate(QByteArrayView text);

// Dot-stuffing of an SMTP data stream / POP3 multi-line answer: a line that begins with "."
// gets a second "." in front. Lines end in CR LF (a lone LF is also taken as line end).
QByteArray dotStuff(QByteArrayView wire);
// The reverse: a leading doubled "." becomes one.
QByteArray dotUnstuff(QByteArrayView wire);

} // namespace Mime
