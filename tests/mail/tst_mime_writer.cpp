/*
 * Tests how a MailMessage is written to wire bytes. Some tests compare the exact bytes, and others
 * read the result back through decodeMessage and compare fields. Each test pins the clock to kNow
 * with ScopedClock, so Date headers come out the same on every run. Expected text is built with
 * the crlf helper. Each `_data` slot supplies rows that the slot of the same name reads with
 * QFETCH. The cases cover base64 wrapping, SMTP dot stuffing, CR/LF in header values, display-name
 * quoting, encoded words, RFC 2231 file names, quoted-printable text parts, header order, UU
 * output and thrown errors.
 */
#include "TestSupport.h"
#include "core/Error.h"
#include "core/ServiceConfig.h"
#include "mail/MailMessage.h"
#include "mail/MimeCodecs.h"
#include "mail/MimeReader.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QtTest>

using namespace TestSupport;

namespace {
// 10:30 in a zone one hour ahead of UTC, whatever the machine's zone is.
const QDateTime kNow(QDate(2026, 12, 12), QTime(10, 30, 0), QTimeZone(3600));
// The writer keeps the mixed case of kPayee, so the expected To header shows it unchanged.
const QString kOwn = QStringLiteral("ada@example.com");
const QString kPayee = QStringLiteral("Bob.Payee@Example.org");

// Builds the X-Library header line that every expected message carries. The version is read from
// ServiceConfig so the tests do not fix it.
QByteArray library() {
    return "X-Library: Norvane Mail " + ServiceConfig::version().toLatin1();
}

// Ends every line with CR LF, including the last one, so an empty element becomes a blank line.
// For example, {"a", ""} gives "a\r\n\r\n".
QByteArray crlf(const QList<QByteArray>& lines) {
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + "\r\n";
    return out;
}

// The date and time in these lines match kNow (12 Dec 2026, 10:30).
QStringList feeBody() {
    return {QStringLiteral("On 12/12/2026 at 10:30 AM"), QStringLiteral("Ada Payer"),
            QStringLiteral("sent an e-check in the amount of $0.25")};
}

} // namespace

// Each private slot is run by QtTest; the rows of a `_data` slot run the slot of the same name
// once per row.
class TestMimeWriter : public QObject {
    Q_OBJECT

private slots:
    // Compares the whole message byte for byte. With an empty first argument the From header has
    // no display name. Only the last path component of the file name appears in name= and
    // filename=. The trailing blank in the subject is kept.
    void feeMailWireForm() {
        ScopedClock clock(kNow);
        // Base64 lines hold 57 input bytes (76 characters), so 60 bytes give one full line and a
        // 4-character line for the last 3 bytes.
        const QByteArray content(60, 'x'); // 57 + 3 bytes: two base64 lines
        const MailMessage m = attachmentMail(
            {}, QStringLiteral("fees@norvane.example"),
            QStringLiteral("A subject ($0.25) that ends in a blank "), feeBody(),
            QStringLiteral("/data/out/$$$ Drafton Check from Ada Payer 20261212.103000000.$$$"),
            content);
        // This fixes the header order. Reply-To repeats the own address, and Date shows +0100 from
        // kNow's 3600-second offset. Long Content-Type and Content-Disposition parameters move to
        // continuation lines indented by 8 spaces.
        const QByteArray expected = crlf({
            "From: ada@example.com",
            "Subject: A subject ($0.25) that ends in a blank ",
            "To: fees@norvane.example",
            "Content-Type: multipart/mixed; boundary=\"=_NextPart_2rfkindysadvnqw3nerasdf\"",
            "MIME-Version: 1.0",
            "Reply-To: ada@example.com",
            "Date: Sat, 12 Dec 2026 10:30:00 +0100",
            "X-Priority: 3",
            library(),
            "X-Mailer: Drafton 1.0",
            "",
            "This is a multi-part message in MIME format",
            "",
            "--=_NextPart_2rfkindysadvnqw3nerasdf",
            "Content-Type: text/plain",
            "Content-Transfer-Encoding: 7bit",
            "",
            "On 12/12/2026 at 10:30 AM",
            "Ada Payer",
            "sent an e-check in the amount of $0.25",
            "",
            "--=_NextPart_2rfkindysadvnqw3nerasdf",
            "Content-Type: application/$$$;",
            "        name=\"$$$ Drafton Check from Ada Payer 20261212.103000000.$$$\"",
            "Content-Transfer-Encoding: base64",
            "Content-Disposition: attachment;",
            "        filename=\"$$$ Drafton Check from Ada Payer 20261212.103000000.$$$\"",
            "",
            QByteArray(57, 'x').toBase64(),
            QByteArray(3, 'x').toBase64(),
            "",
            "--=_NextPart_2rfkindysadvnqw3nerasdf--",
        });
        // Both calls give the same bytes here.
        QCOMPARE(m.toWire(), expected);
        // No line starts with ".", so dot stuffing leaves the data as toWire produced it.
        QCOMPARE(m.toSmtpData(), expected); // nothing to stuff
        // The subject's last blank survives the round trip.
        QCOMPARE(decodeMessage(expected).subject, m.subject);
    }

    // Checks only the fixed head, up to the attachment's boundary, and the tail. The fields then
    // get a full round trip through decodeMessage.
    void checkMailWireForm() {
        ScopedClock clock(kNow);
        QStringList body = {
            QStringLiteral("A Drafton (tm) Check is attached and ready to print on your printer!"),
            QStringLiteral(" "),
            QStringLiteral("On 12/12/2026 at 10:30 AM"),
            QStringLiteral("Ada Payer"),
            QStringLiteral("sent you an e-check in the amount of $12.50"),
            QStringLiteral(" "),
            QStringLiteral("the software itself.  Go to www.norvane.example for")};
        const MailMessage m = attachmentMail(
            QStringLiteral("Ada Payer"), kPayee,
            QStringLiteral("You've got a message (tm) with a file!"), body,
            QStringLiteral("$$$ Drafton Check from Ada Payer 20261212.103000000.$$$"),
            QByteArray(57, '\xff'));
        const QByteArray wire = m.toWire();
        const QByteArray head = crlf({
            "From: Ada Payer <ada@example.com>",
            "Subject: You've got a message (tm) with a file!",
            "To: Bob.Payee@Example.org",
            "Content-Type: multipart/mixed; boundary=\"=_NextPart_2rfkindysadvnqw3nerasdf\"",
            "MIME-Version: 1.0",
            "Reply-To: ada@example.com",
            "Date: Sat, 12 Dec 2026 10:30:00 +0100",
            "X-Priority: 3",
            library(),
            "X-Mailer: Drafton 1.0",
            "",
            "This is a multi-part message in MIME format",
            "",
            "--=_NextPart_2rfkindysadvnqw3nerasdf",
            "Content-Type: text/plain",
            "Content-Transfer-Encoding: 7bit",
            "",
            "A Drafton (tm) Check is attached and ready to print on your printer!",
            " ",
            "On 12/12/2026 at 10:30 AM",
            "Ada Payer",
            "sent you an e-check in the amount of $12.50",
            " ",
            "the software itself.  Go to www.norvane.example for",
            "",
            "--=_NextPart_2rfkindysadvnqw3nerasdf",
        });
        // On failure, the whole wire text is printed.
        QVERIFY2(wire.startsWith(head), wire.constData());
        QVERIFY(wire.endsWith(crlf({"", QByteArray(57, '\xff').toBase64(), "",
                                    "--=_NextPart_2rfkindysadvnqw3nerasdf--"})));

        const MailMessage back = decodeMessage(wire);
        QCOMPARE(back.subject, m.subject);
        QCOMPARE(back.from, m.from);
        QCOMPARE(back.to, m.to);
        // The decoded Date must be the same instant as the pinned clock.
        QCOMPARE(back.date, kNow);
        QCOMPARE(back.extraHeaders.value("x-mailer"), QStringLiteral("Drafton 1.0"));
        QCOMPARE(back.attachmentCount(), 1);
        // Part 0 is the text built from the body, so the attachment is part 1.
        QCOMPARE(back.attachments()[0].fileName, m.parts[1].fileName);
        QCOMPARE(back.attachments()[0].content, QByteArray(57, '\xff'));
        QCOMPARE(back.parts[0].lines, body);
    }

    // Each row gives an input size and the expected length of each encoded line, without its CR
    // LF.
    void base64LineLengths_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("lineLengths");
        QTest::newRow("empty") << 0 << QList<int>{};
        QTest::newRow("1") << 1 << QList<int>{4};
        QTest::newRow("57") << 57 << QList<int>{76};
        // 58 bytes are one full 57-byte line plus one leftover byte, which encodes to 4 characters
        // with padding.
        QTest::newRow("58") << 58 << QList<int>{76, 4};
        QTest::newRow("114") << 114 << QList<int>{76, 76};
    }
    void base64LineLengths() {
        QFETCH(int, size);
        QFETCH(QList<int>, lineLengths);
        // The bytes are i*7 cut to a char, so they include control bytes and high bytes.
        QByteArray content(size, 0);
        for (int i = 0; i < size; ++i)
            content[i] = char(i * 7);
        const QByteArray encoded = Mime::base64Lines(content);
        QList<int> lengths;
        // Splitting on LF leaves an empty piece after the last CR LF, and that piece is skipped.
        // Every other piece must end in CR.
        for (const QByteArray& l : encoded.split('\n'))
            if (!l.isEmpty()) {
                QVERIFY(l.endsWith('\r'));
                lengths.append(int(l.size() - 1));
            }
        QCOMPARE(lengths, lineLengths);
        // One leftover byte encodes as two characters plus "==".
        if (size == 58)
            QVERIFY(encoded.endsWith("==\r\n"));
        // Decoding the whole encoded text, line breaks included, must give back the input.
        QCOMPARE(QByteArray::fromBase64(encoded), content);
    }

    // A body line "." goes out as ".." and comes back as ".".
    void dotStuffing() {
        ScopedClock clock(kNow);
        MailMessage m;
        m.from = MailAddress(kOwn);
        m.to = {MailAddress(kPayee)};
        // Only a leading "." is doubled: "." becomes "..", ".hidden" becomes "..hidden", ".."
        // becomes "...", and "a.b" is left as it is.
        m.body = {QStringLiteral("."), QStringLiteral(".hidden"), QStringLiteral("a.b"),
                  QStringLiteral("..")};
        const QByteArray data = m.toSmtpData();
        // The body follows the blank line that ends the headers, because a message without parts
        // has a plain body.
        QVERIFY(data.endsWith("\r\n\r\n..\r\n..hidden\r\na.b\r\n...\r\n"));
        QVERIFY(!data.contains("\r\n.\r\n")); // the end-of-data line never appears early
        // dotUnstuff must undo the stuffing exactly, giving back the toWire bytes.
        QCOMPARE(Mime::dotUnstuff(data), m.toWire());
        QCOMPARE(decodeMessage(Mime::dotUnstuff(data)).body, m.body);
    }

    // A value can never start a header line of its own.
    void headerInjection_data() {
        // The rows cover CR LF, a lone LF, a lone CR, an empty line, and a non-ASCII value that
        // must also be encoded.
        QTest::addColumn<QString>("evil");
        QTest::newRow("crlf") << QStringLiteral("Hi\r\nBcc: victim@example.com");
        QTest::newRow("lf") << QStringLiteral("Hi\nBcc: victim@example.com");
        QTest::newRow("cr") << QStringLiteral("Hi\rBcc: victim@example.com");
        QTest::newRow("blank line") << QStringLiteral("Hi\r\n\r\nBcc: victim@example.com");
        QTest::newRow("non-ascii") << QStringLiteral("Grüße\r\nBcc: victim@example.com");
    }
    void headerInjection() {
        QFETCH(QString, evil);
        ScopedClock clock(kNow);
        MailMessage m;
        // The address itself carries CR LF as well as the display name.
        m.from = MailAddress(QStringLiteral("ada@example.com\r\nBcc: victim@example.com"), evil);
        m.to = {MailAddress(kPayee, evil)};
        m.subject = evil;
        m.organization = evil;
        m.setHeader("X-Mailer", evil);
        // The header name also holds a line break.
        m.setHeader("X-Evil\r\nBcc", evil);
        m.parts.append(MailPart::attachment(evil, "data"));
        const QByteArray wire = m.toWire();
        // Takes the header block up to and including the CR LF of its last line.
        const QByteArray headers = wire.left(wire.indexOf("\r\n\r\n") + 2);
        // No line may start with Bcc, and a CR may appear only as the last byte of a line.
        for (const QByteArray& line : headers.split('\n')) {
            QVERIFY2(!line.startsWith("Bcc"), headers.constData());
            QVERIFY2(!line.contains('\r') || line.endsWith('\r'), headers.constData());
        }
        // Lone CR or LF nowhere: every line break is CR LF.
        QCOMPARE(wire.count('\n'), wire.count("\r\n"));
        // After decoding, the injected text must not have become a Bcc recipient, a second To or a
        // header of its own.
        const MailMessage back = decodeMessage(wire);
        QCOMPARE(back.to.size(), 1);
        QVERIFY(back.bcc.isEmpty());
        QVERIFY(!back.extraHeaders.contains("Bcc"));
        // Only the first two characters ("Hi" or "Gr") are checked, so the test does not fix how
        // the breaks are rewritten.
        QVERIFY(back.subject.startsWith(evil.left(2)));
        QCOMPARE(back.attachmentCount(), 1);
        QVERIFY(!back.attachments()[0].fileName.contains(QLatin1Char('\n')));
    }

    // Plain names go bare. Names with a comma or a dot are quoted. Quotes and backslashes are
    // escaped with a backslash inside the quotes. Non-ASCII names become a UTF-8 base64 encoded
    // word.
    void displayNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("plain") << QStringLiteral("Ada Payer") << QByteArray("Ada Payer <a@b.c>");
        QTest::newRow("comma") << QStringLiteral("Payer, Ada")
                               << QByteArray("\"Payer, Ada\" <a@b.c>");
        QTest::newRow("dot") << QStringLiteral("A. Payer") << QByteArray("\"A. Payer\" <a@b.c>");
        QTest::newRow("quote") << QStringLiteral("Ada \"Bee\" P\\")
                               << QByteArray("\"Ada \\\"Bee\\\" P\\\\\" <a@b.c>");
        QTest::newRow("utf-8") << QStringLiteral("Jürgen Müller")
                               << QByteArray("=?UTF-8?B?SsO8cmdlbiBNw7xsbGVy?= <a@b.c>");
    }
    void displayNames() {
        QFETCH(QString, name);
        QFETCH(QByteArray, header);
        const MailAddress a(QStringLiteral("a@b.c"), name);
        QCOMPARE(a.toHeader(), header);
        QCOMPARE(MailAddress::fromHeader(header), a);
        // A second address after the comma gives two entries. A quoted comma, as in "Payer, Ada",
        // must not split the list.
        QCOMPARE(MailAddress::listFromHeader(header + ", x@y.z").size(), 2);
    }

    // The subject mixes the euro sign, an em dash, 40 CJK characters and an emoji outside the BMP,
    // so it needs several encoded words.
    void encodedWordsOut() {
        ScopedClock clock(kNow);
        MailMessage m;
        m.from = MailAddress(kOwn);
        // Long enough for several words; each word within 75 characters.
        m.subject = QStringLiteral("Scheck über 12,50 € von Jürgen — ") +
                    QString(40, QChar(0x4E2D)) + QStringLiteral(" 😀 end");
        const QByteArray wire = m.toWire();
        const QByteArray subjectLine = wire.mid(wire.indexOf("Subject:"));
        QVERIFY(subjectLine.startsWith("Subject: =?UTF-8?B?"));
        // Each header line, counting its trailing CR, must stay within 78 bytes.
        for (const QByteArray& l : wire.left(wire.indexOf("\r\n\r\n")).split('\n'))
            QVERIFY2(l.size() <= 78, l.constData());
        // Every byte on the wire must be 7-bit ASCII.
        for (char c : wire)
            QVERIFY(static_cast<unsigned char>(c) < 128);
        QCOMPARE(decodeMessage(wire).subject, m.subject);
    }

    // A file name outside ASCII goes out as RFC 2231 filename*= (sections of short lines), with
    // name= as unquoted encoded words of at most 75 characters for older readers; both read
    // back whole, and a message has its own Message-ID when one is set.
    void nonAsciiAttachmentName_data() {
        // The long row is long enough to force the filename* parameter into sections.
        QTest::addColumn<QString>("name");
        QTest::newRow("short") << QStringLiteral("$$$ Drafton Check from J\u00fcrgen.$$$");
        QTest::newRow("long") << QStringLiteral(
            "$$$ Drafton Check from J\u00fcrgen \u00d6d\u00f6n-M\u00fcller "
            "Stra\u00dfenbahnf\u00fchrer \u20ac 20261212.103000000.$$$");
    }
    void nonAsciiAttachmentName() {
        QFETCH(QString, name);
        MailMessage m;
        m.from = MailAddress(QStringLiteral("a@example.org"));
        m.to = {MailAddress(QStringLiteral("b@example.org"))};
        // The ID has 32 hex digits, a dot, a lowercase alphanumeric run, and the domain of the
        // From address, all inside angle brackets.
        m.messageId = MailMessage::newMessageId(m.from.address);
        m.parts = {MailPart::text({}),
                   MailPart::attachment(name, "abc", QStringLiteral("application/$$$"))};
        const QByteArray wire = m.toWire();
        // Encoded words may appear, but never inside quotes.
        QVERIFY2(!wire.contains("=?UTF-8?B?") || !wire.contains("\"=?UTF-8"), wire.constData());
        // name= sits on a continuation line indented by 8 spaces, followed by an unquoted encoded
        // word.
        QVERIFY2(wire.contains("        name==?UTF-8?B?"), wire.constData());
        // Accepts either one filename*= parameter or sections starting at filename*0*=.
        QVERIFY2(wire.contains("filename*=utf-8''") || wire.contains("filename*0*=utf-8''"),
                 wire.constData());
        for (const QByteArray& line : wire.split('\n')) {
            QVERIFY2(line.size() <= 78, line.constData());
            // Trimming removes the CR, so each word holding "=?" is measured at 75 characters or
            // less.
            for (const QByteArray& word : line.split(' '))
                if (word.contains("=?"))
                    QVERIFY2(word.trimmed().size() <= 75, word.constData());
        }
        QVERIFY(wire.contains("\r\nMessage-ID: " + m.messageId.toLatin1() + "\r\n"));
        QVERIFY(QRegularExpression(QStringLiteral("^<[0-9a-f]{32}\\.[0-9a-z]+@example\\.org>$"))
                    .match(m.messageId)
                    .hasMatch());
        // Two calls for the same address must give different IDs.
        QVERIFY(m.messageId != MailMessage::newMessageId(m.from.address));
        const MailMessage back = decodeMessage(wire);
        QCOMPARE(back.attachments().value(0).fileName, name);
        // The plain name= alone, as an older reader sees it, is the same name.
        QByteArray oldReader = wire;
        // Renaming filename* hides it from the decoder, which then has only name= to read.
        oldReader.replace("filename*", "x-ignored*");
        QCOMPARE(decodeMessage(oldReader).attachments().value(0).fileName, name);
    }

    // A non-ASCII body gets charset="utf-8" and quoted-printable encoding. Once an attachment is
    // added, the wire must still be all ASCII.
    void nonAsciiBodyIsLabelled() {
        ScopedClock clock(kNow);
        MailMessage m;
        m.from = MailAddress(kOwn);
        m.body = {QStringLiteral("Betrag: 12,50 €"), QStringLiteral("Grüße")};
        QByteArray wire = m.toWire();
        QVERIFY(wire.contains("charset=\"utf-8\""));
        QVERIFY(wire.contains("Content-Transfer-Encoding: quoted-printable"));
        QCOMPARE(decodeMessage(wire).body, m.body);
        m.parts.append(MailPart::attachment(QStringLiteral("a.$$$"), "x"));
        wire = m.toWire();
        for (char c : wire)
            QVERIFY(static_cast<unsigned char>(c) < 128);
        QCOMPARE(decodeMessage(wire).parts[0].lines, m.body);
    }

    // Several text parts: multipart/alternative, quoted-printable, soft breaks, "." lines.
    void textParts() {
        ScopedClock clock(kNow);
        MailMessage m;
        m.from = MailAddress(kOwn);
        // 103 characters with "=" and a trailing space. This forces soft line breaks, escaping of
        // "=", and protection of the final space.
        const QString longLine = QString(100, QLatin1Char('a')) + QStringLiteral("=b ");
        m.parts.append(MailPart::text({longLine, QStringLiteral("."), QStringLiteral("ü")}));
        m.parts.append(MailPart::text({QStringLiteral("<p>x</p>")}, QStringLiteral("text/html")));
        // Two text parts with no attachment are written as multipart/alternative.
        const QByteArray wire = m.toWire();
        QVERIFY(wire.contains("Content-Type: multipart/alternative; "
                              "boundary=\"=_NextPart_2rfkindysadvnqw3nerasdf\""));
        QVERIFY(wire.contains("--=_NextPart_2rfkindysadvnqw3nerasdf--\r\n"));
        // After the headers, each line is at most 77 bytes: 76 characters plus the CR.
        for (const QByteArray& l : wire.mid(wire.indexOf("\r\n\r\n")).split('\n'))
            QVERIFY2(l.size() <= 77, l.constData());
        // Goes through SMTP data and dotUnstuff so that the "." line is stuffed and then restored.
        const MailMessage back = decodeMessage(Mime::dotUnstuff(m.toSmtpData()));
        QCOMPARE(back.parts.size(), 2);
        QCOMPARE(back.parts[0].lines, m.parts[0].lines);
        QCOMPARE(back.parts[1].contentType, QStringLiteral("text/html"));
        QCOMPARE(back.parts[1].lines, m.parts[1].lines);

        m.parts.append(MailPart::attachment(QStringLiteral("f.bin"), "abc"));
        const MailMessage mixed = decodeMessage(m.toWire());
        // The decoder flattens the nested alternative block, so the two text parts come first and
        // the file is part 2.
        QCOMPARE(mixed.parts.size(), 3); // nested alternative block, then the file
        QCOMPARE(mixed.parts[0].lines, m.parts[0].lines);
        QCOMPARE(mixed.parts[2].content, QByteArray("abc"));
        // An attachment given no type goes out as application/octet-stream.
        QCOMPARE(mixed.parts[2].contentType, QStringLiteral("application/octet-stream"));
    }

    void headerOrderAndOptionalFields() {
        ScopedClock clock(kNow);
        MailMessage m;
        m.from = MailAddress(kOwn, QStringLiteral("Ada"));
        m.sender = MailAddress(QStringLiteral("s@x.y"));
        m.to = {MailAddress(QStringLiteral("t1@x.y")), MailAddress(QStringLiteral("t2@x.y"))};
        m.cc = {MailAddress(QStringLiteral("c@x.y"))};
        m.bcc = {MailAddress(QStringLiteral("hidden@x.y"))};
        m.subject = QStringLiteral("S");
        m.organization = QStringLiteral("Org");
        m.receiptRecipient = MailAddress(kOwn);
        m.references = QStringLiteral("<1@x.y>");
        // With useNowForDate false, the set date is written instead of the clock.
        m.useNowForDate = false;
        // An offset of minus 5.5 hours prints as -0530.
        m.date = QDateTime(QDate(2027, 1, 4), QTime(9, 5, 7), QTimeZone(-5 * 3600 - 1800));
        m.priority = MailPriority::Highest;
        m.charset = QStringLiteral("us-ascii");
        m.contentType = QStringLiteral("text/plain");
        m.setHeader("X-Mailer", QStringLiteral("M"));
        // An empty value removes the header, so no X-Mailer line appears.
        m.setHeader("X-Mailer", QString()); // an empty value removes it
        // A setHeader for Subject is ignored; the subject field wins.
        m.setHeader("Subject", QStringLiteral("ignored"));
        const QByteArray wire = m.toWire();
        // Bcc never appears on the wire. With no parts there is no MIME-Version line, and the
        // charset goes on a tab-folded line. Priority Highest is written as X-Priority: 1. The
        // message ends with the blank line after the headers, since there is no body.
        QCOMPARE(wire,
                 crlf({"From: Ada <ada@example.com>", "Subject: S", "To: t1@x.y, t2@x.y",
                       "Cc: c@x.y", "Content-Type: text/plain;", "\tcharset=\"us-ascii\"",
                       "Sender: s@x.y", "Organization: Org",
                       "Disposition-Notification-To: ada@example.com", "References: <1@x.y>",
                       "Date: Mon, 4 Jan 2027 09:05:07 -0530", "X-Priority: 1", library(), ""}));
        const MailMessage back = decodeMessage(wire);
        QCOMPARE(back.date, m.date);
        QCOMPARE(back.priority, MailPriority::Highest);
        QCOMPARE(back.sender, m.sender);
        QCOMPARE(back.organization, m.organization);
        QCOMPARE(back.receiptRecipient, m.receiptRecipient);
        QCOMPARE(back.cc, m.cc);
    }

    // Text that looks like our boundary is quoted-printable encoded, so the framing holds.
    void bodyLineLikeBoundary() {
        ScopedClock clock(kNow);
        MailMessage m;
        m.from = MailAddress(kOwn);
        // A body line equal to the closing boundary must not end the multipart early.
        m.body = {QStringLiteral("--=_NextPart_2rfkindysadvnqw3nerasdf--"), QStringLiteral("x")};
        m.parts.append(MailPart::attachment(QStringLiteral("a.$$$"), "abc"));
        // Forcing 7bit keeps this line as it is, and it looks like the boundary of an alternative
        // block.
        MailPart text = MailPart::text({QStringLiteral("--=_NextPart_2altrfkindysadvnqw3nerasdf")});
        text.transferEncoding = QStringLiteral("7bit");
        // Decoded before the text parts are appended, so only the body and the attachment come
        // back.
        const MailMessage back = decodeMessage(m.toWire());
        QCOMPARE(back.parts.size(), 2);
        QCOMPARE(back.parts[0].lines, m.body);
        QCOMPARE(back.parts[1].content, QByteArray("abc"));
        m.parts.append(text);
        m.parts.append(MailPart::text({QStringLiteral("y")}));
        // With the two text parts appended, three parts decode. The first must be the 7bit part,
        // so a line that mimics the alternative boundary does not break the framing either.
        const MailMessage alt = decodeMessage(m.toWire());
        QCOMPARE(alt.parts.size(), 3);
        QCOMPARE(alt.parts[0].lines, text.lines);
    }

    void uuEncoding() {
        ScopedClock clock(kNow);
        MailMessage m;
        m.from = MailAddress(kOwn);
        // UU output has no MIME headers. Attachments are appended as uuencoded blocks after the
        // body.
        m.encoding = MessageEncoding::UU;
        m.body = {QStringLiteral("see file")};
        m.parts.append(MailPart::attachment(QStringLiteral("a.txt"), "Cat"));
        const QByteArray wire = m.toWire();
        QVERIFY(!wire.contains("MIME-Version"));
        // "Cat" is 3 bytes, so the length character is "#" (32+3), followed by 4 data characters,
        // the "`" empty line and "end".
        QVERIFY(wire.endsWith("see file\r\n\r\nbegin 644 a.txt\r\n#0V%T\r\n`\r\nend\r\n"));
        // A text part is not allowed under UU, so toWire must throw with this message.
        m.parts.append(MailPart::text({QStringLiteral("x")}));
        try {
            m.toWire();
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Invalid Encoding. UU only allows Body and Attachments"));
        }
    }

    void unknownPartKind() {
        MailMessage m;
        MailPart p;
        // A kind built by casting 7 must make toWire throw Error.
        p.kind = static_cast<MailPart::Kind>(7);
        m.parts.append(p);
        QVERIFY_THROWS_EXCEPTION(Error, m.toWire());
    }
};

// Builds main on QCoreApplication, with no GUI, and runs every slot of TestMimeWriter.
QTEST_GUILESS_MAIN(TestMimeWriter)
#include "tst_mime_writer.moc"
