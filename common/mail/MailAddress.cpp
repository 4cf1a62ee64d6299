#include "mail/MailAddress.h"

#include "mail/MimeCodecs.h"

namespace {
// Characters that cannot appear unquoted in a display name (RFC 5322 specials).
bool hasSpecials(const QString& s) {
    for (QChar c : s)
        if (QStringView(u"()<>[]:;@\\,.\"").contains(c))
            return true;
    return false;
}

// An address is written bare inside angle brackets: nothing that could end the bracket,
// start another address or break the line.
QByteArray cleanAddress(const QString& address) {
    QByteArray out;
    for (char c : address.trimmed().toUtf8())
        if (static_cast<unsigned char>(c) > 32 && c != '<' && c != '>' && c != ',' && c != 127)
            out.append(c);
    return out;
}
} // namespace

QByteArray MailAddress::toHeader() const {
    const QByteArray addr = cleanAddress(address);
    const QString display = Mime::oneLine(name).trimmed();
    if (display.isEmpty())
        return addr;
    QByteArray phrase;
    if (!Mime::isPlainAscii(display)) {
        phrase = Mime::encodeWords(display);
    } else if (hasSpecials(display)) {
        phrase = "\"";
        for (QChar c : display) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                phrase.append('\\');
            phrase.append(char(c.unicode()));
        }
        phrase.append('"');
    } else {
        phrase = display.toLatin1();
    }
    return phrase + " <" + addr + ">";
}

MailAddress MailAddress::fromHeader(QByteArrayView text) {
    const QList<MailAddress> list = listFromHeader(text);
    return list.isEmpty() ? MailAddress() : list.front();
}

QList<MailAddress> MailAddress::listFromHeader(QByteArrayView text) {
    QList<MailAddress> result;
    QByteArray phrase;  // the display name as written (encoded words still encoded)
    QByteArray angle;   // text inside <>
    QByteArray bare;    // text outside quotes/brackets/comments
    QByteArray comment; // the last comment, used as name for "a@b (Name)"
    bool hadAngle = false;
    auto finish = [&] {
        MailAddress a;
        if (hadAngle) {
            a.address = QString::fromUtf8(angle.trimmed());
            a.name = Mime::decodeWords(phrase.simplified());
        } else {
            a.address = QString::fromUtf8(bare.simplified()).remove(QLatin1Char(' '));
            a.name = Mime::decodeWords(comment.simplified());
        }
        if (!a.address.isEmpty())
            result.append(a);
        phrase.clear();
        angle.clear();
        bare.clear();
        comment.clear();
        hadAngle = false;
    };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '"') {
            ++i;
            while (i < n && text[i] != '"') {
                if (text[i] == '\\' && i + 1 < n)
                    ++i;
                phrase.append(text[i]);
                ++i;
            }
            ++i;
        } else if (c == '(') {
            int depth = 1;
            comment.clear();
            ++i;
            while (i < n && depth > 0) {
                if (text[i] == '\\' && i + 1 < n)
                    ++i;
                else if (text[i] == '(')
                    ++depth;
                else if (text[i] == ')' && --depth == 0)
                    break;
                comment.append(text[i]);
                ++i;
            }
            ++i;
        } else if (c == '<') {
            hadAngle = true;
            ++i;
            while (i < n && text[i] != '>')
                angle.append(text[i++]);
            ++i;
        } else if (c == ',' || c == ';') {
            finish();
            ++i;
        } else if (c == ':') {
            // A group name: forget it, the members follow.
            phrase.clear();
            bare.clear();
            ++i;
        } else {
            phrase.append(c);
            bare.append(c);
            ++i;
        }
    }
    finish();
    return result;
}

QByteArray MailAddress::listToHeader(const QList<MailAddress>& list) {
    QByteArray out;
    for (const MailAddress& a : list) {
        if (a.isEmpty())
            continue;
        if (!out.isEmpty())
            out.append(", ");
        out.append(a.toHeader());
    }
    return out;
}
