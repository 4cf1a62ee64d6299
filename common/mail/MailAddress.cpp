/*
 * Writes and reads mailbox headers and checks plain addresses. toHeader builds "phrase <addr>",
 * choosing encoded words, a quoted string or the bare name for the phrase. listFromHeader walks
 * the header bytes once, gathering the phrase, the bracketed text, the bare text and the comment
 * of the current mailbox, and emits one mailbox at each comma, at each semicolon and at the end.
 * plainMailboxProblem checks a text against the SMTP mailbox form and returns the first problem as
 * a sentence fragment, or empty; domainProblem judges the domain part.
 */
#include "mail/MailAddress.h"

#include "mail/MimeCodecs.h"

#include <QHostAddress>

namespace {
// Characters that cannot appear unquoted in a display name (RFC 5322 specials).
bool hasSpecials(const QString& s) {
    // The dot counts as a special, so a name like "J. Doe" is quoted.
    for (QChar c : s)
        if (QStringView(u"()<>[]:;@\\,.\"").contains(c))
            return true;
    return false;
}

// An address is written bare inside angle brackets: nothing that could end the bracket,
// start another address or break the line.
QByteArray cleanAddress(const QString& address) {
    QByteArray out;
    // Bytes of 32 and below (blank, tab, CR, LF) and DEL are dropped. UTF-8 bytes of non-ASCII
    // characters are above 32 when read as unsigned, so they stay.
    for (char c : address.trimmed().toUtf8())
        if (static_cast<unsigned char>(c) > 32 && c != '<' && c != '>' && c != ',' && c != 127)
            out.append(c);
    return out;
}
} // namespace

QByteArray MailAddress::toHeader() const {
    const QByteArray addr = cleanAddress(address);
    // oneLine runs first, so a name holding a line break cannot add header lines. A name that is
    // empty after trimming gives the bare address without brackets.
    const QString display = Mime::oneLine(name).trimmed();
    if (display.isEmpty())
        return addr;
    QByteArray phrase;
    // A non-ASCII name goes out as encoded words and is never quoted.
    if (!Mime::isPlainAscii(display)) {
        phrase = Mime::encodeWords(display);
    } else if (hasSpecials(display)) {
        phrase = "\"";
        for (QChar c : display) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                phrase.append('\\');
            // Only ASCII reaches this branch, so char(c.unicode()) loses nothing.
            phrase.append(char(c.unicode()));
        }
        phrase.append('"');
    } else {
        phrase = display.toLatin1();
    }
    return phrase + " <" + addr + ">";
}

MailAddress MailAddress::fromHeader(QByteArrayView text) {
    // Later mailboxes in the text are ignored; a text with none gives an empty MailAddress.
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
    // Emits the gathered mailbox and resets all state. The angle form wins when present: for "Ann
    // <a@b> (x)" the address is a@b, the name is Ann and the comment is dropped. Otherwise blanks
    // are removed from the bare text, so "a @ b (Ann)" gives a@b with the name Ann. Entries
    // without an address, such as the empty piece between ",,", are skipped.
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
        // Quoted text joins only the phrase, never the bare address. A backslash makes the next
        // byte literal, and an unclosed quote runs to the end of the text.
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
            // Nested parentheses are counted; only the last comment survives as the name.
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
            // Everything up to ">" is taken raw, so a comma inside brackets does not split the
            // list.
            hadAngle = true;
            ++i;
            while (i < n && text[i] != '>')
                angle.append(text[i++]);
            ++i;
        } else if (c == ',' || c == ';') {
            // A semicolon ends a group the way a comma ends a mailbox: "team: a@b, c@d;" gives a@b
            // and c@d.
            finish();
            ++i;
        } else if (c == ':') {
            // A group name: forget it, the members follow.
            phrase.clear();
            bare.clear();
            ++i;
        } else {
            // Plain bytes go to both buffers, because finish decides which one is used by whether
            // angle brackets appeared.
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
        // Empty entries are skipped, so no ", ," appears; a list of only empty entries gives an
        // empty text.
        if (a.isEmpty())
            continue;
        if (!out.isEmpty())
            out.append(", ");
        out.append(a.toHeader());
    }
    return out;
}

namespace {
// RFC 5321 atext: what a dot-string local part is made of.
bool isAtext(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           QStringView(u"!#$%&'*+-/=?^_`{|}~").contains(c);
}

bool isLetDig(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

QString quoted(QChar c) {
    return QStringLiteral("\"%1\"").arg(c);
}

// Returns the first problem with the text after the last @, or empty. A bracketed literal must
// parse as an address of the stated family, and an IPv4 literal must also hold exactly three dots,
// which refuses forms with fewer parts.
QString domainProblem(const QString& domain) {
    if (domain.isEmpty())
        return QStringLiteral("nothing stands after the @");
    if (domain.startsWith(u'[')) {
        if (!domain.endsWith(u']'))
            return QStringLiteral("the address literal after the @ lacks its closing \"]\"");
        QString literal = domain.mid(1, domain.size() - 2);
        const bool v6 = literal.startsWith(QLatin1String("IPv6:"), Qt::CaseInsensitive);
        if (v6)
            literal = literal.mid(5);
        QHostAddress ip;
        const bool ok =
            ip.setAddress(literal) &&
            ip.protocol() == (v6 ? QAbstractSocket::IPv6Protocol : QAbstractSocket::IPv4Protocol) &&
            (v6 || literal.count(u'.') == 3);
        if (!ok)
            return QStringLiteral("\"%1\" is not an IP address").arg(domain);
        return {};
    }
    // split keeps empty parts, so "a..b" and a trailing dot as in "example.org." both fail as
    // empty labels, and "localhost" fails for lacking a dot.
    const QStringList labels = domain.split(u'.');
    if (labels.size() < 2)
        return QStringLiteral("the domain after the @ needs at least one dot, as in "
                              "example.org");
    for (const QString& label : labels) {
        if (label.isEmpty())
            return QStringLiteral("the domain after the @ has an empty part between dots");
        for (QChar c : label)
            if (!isLetDig(c) && c != u'-')
                return QStringLiteral("the domain after the @ holds the character %1")
                    .arg(quoted(c));
        if (label.startsWith(u'-') || label.endsWith(u'-'))
            return QStringLiteral("a part of the domain begins or ends with a hyphen");
        if (label.size() > 63)
            return QStringLiteral("a part of the domain is longer than 63 characters");
    }
    return {};
}
} // namespace

// Checks go from faults of the whole text to the local part and then the domain, and the first one
// found is returned.
QString MailAddress::plainMailboxProblem(const QString& address) {
    if (address.isEmpty())
        return QStringLiteral("it is empty");
    if (address.contains(u'<') || address.contains(u'>'))
        return QStringLiteral("it holds a name or angle brackets; enter the address alone, as "
                              "in name@example.org");
    // These checks on each character run before the text is split at the @, so blanks, separators
    // and non-ASCII are refused anywhere in the text.
    for (QChar c : address) {
        if (c == u',' || c == u';')
            return QStringLiteral("it holds %1; enter one address only").arg(quoted(c));
        if (c.unicode() <= 32 || c.unicode() == 127)
            return QStringLiteral("it holds a blank or a control character");
        if (c.unicode() > 127)
            return QStringLiteral("it holds %1, which a mail address cannot carry").arg(quoted(c));
    }
    const qsizetype at = address.lastIndexOf(u'@');
    if (at < 0)
        return QStringLiteral("it has no @");
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    if (local.isEmpty())
        return QStringLiteral("nothing stands before the @");
    if (local.contains(u'@'))
        return QStringLiteral("it holds more than one @");
    // Lengths count UTF-16 units, which equal bytes here because non-ASCII was already refused.
    if (local.size() > 64)
        return QStringLiteral("the part before the @ is longer than 64 characters");
    if (local.startsWith(u'.') || local.endsWith(u'.') || local.contains(QLatin1String("..")))
        return QStringLiteral("the part before the @ has a dot at its start, at its end or "
                              "next to another dot");
    for (QChar c : local)
        if (!isAtext(c) && c != u'.')
            return QStringLiteral("the part before the @ holds the character %1").arg(quoted(c));
    // The total length is tested after the local part, so an overlong local part reports its own
    // limit first.
    if (address.size() > 254)
        return QStringLiteral("it is longer than 254 characters");
    return domainProblem(domain);
}
