/*
 * Tests the mail reader and codecs: decodeMessage and decodeHeaders turning raw mail into a
 * MailMessage, Mime::decodeWords and encodeWords for header words, quoted-printable coding,
 * dot-unstuffing and MailPart::safeFileName. Cases are written as byte strings with "\n";
 * attachments and textPartsAndCharsets run each one a second time through withCrLf, so both
 * line-end forms must decode alike. largeMessage writes a message with toSmtpData and reads it
 * back, and feeds megabyte-sized inputs to the codecs.
 */
#include "mail/MailMessage.h"
#include "mail/MimeCodecs.h"
#include "mail/MimeReader.h"

#include <QtTest>

namespace {
// Test messages are written with "\n"; most rows also run with CR LF.
QByteArray withCrLf(QByteArray lf) {
    // Works on the copy taken by value. Input that already holds CR LF would get CR CR LF, so rows
    // are written with "\n" only.
    return lf.replace("\n", "\r\n");
}

struct Expected {
    QString fileName;
    QByteArray content;
};
} // namespace

// Lets QList<QByteArray> serve as a QTest column type.
Q_DECLARE_METATYPE(QList<QByteArray>)

class TestMimeReader : public QObject {
    Q_OBJECT

private slots:
    // Which parts are attachments and what they are called.
    void attachments_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QByteArray>>("contents");

        // Shared start: a multipart/mixed head with boundary XYZ and a preamble line, which must
        // not turn into a part.
        const QByteArray head = "From: a@b.c\nSubject: Drafton\nMIME-Version: 1.0\n"
                                "Content-Type: multipart/mixed; boundary=\"XYZ\"\n\npreamble\n";
        // The text/plain part is not a file, so only x.$$$ is expected; "QUJD" is expected to read
        // as "ABC".
        QTest::newRow("Attachment; in capitals")
            << head + "--XYZ\nContent-Type: text/plain\n\nhi\n--XYZ\n"
                      "Content-Type: application/$$$\nContent-Transfer-Encoding: base64\n"
                      "Content-Disposition: Attachment; filename=x.$$$\n\nQUJD\n--XYZ--\n"
            << QStringList{QStringLiteral("x.$$$")} << QList<QByteArray>{"ABC"};
        // Without Content-Disposition, a name on Content-Type is enough to make the part a file.
        QTest::newRow("name only in Content-Type")
            << head + "--XYZ\nContent-Type: application/$$$; name=\"a.$$$\"\n"
                      "Content-Transfer-Encoding: base64\n\nQUJD\n--XYZ--\n"
            << QStringList{QStringLiteral("a.$$$")} << QList<QByteArray>{"ABC"};
        // Upper-case header names, values and parameters, folded with a tab and with blanks; the
        // disposition's filename is expected over the type's name.
        QTest::newRow("folded parameters, upper case names")
            << head + "--XYZ\nCONTENT-TYPE: APPLICATION/OCTET-STREAM;\n\tNAME=\"n.bin\"\n"
                      "CONTENT-TRANSFER-ENCODING: BASE64\nCONTENT-DISPOSITION: ATTACHMENT;\n"
                      "        FILENAME=\"f.bin\"\n\nQUJD\n--XYZ--\n"
            << QStringList{QStringLiteral("f.bin")} << QList<QByteArray>{"ABC"};
        // A nameless attachment gives an empty file name, and with no transfer encoding the
        // content is the body as is.
        QTest::newRow("disposition attachment without a name")
            << head + "--XYZ\nContent-Type: application/pdf\n"
                      "Content-Disposition: attachment\n\nraw\n--XYZ--\n"
            << QStringList{QString()} << QList<QByteArray>{"raw"};
        QTest::newRow("inline with filename is saved too")
            << head + "--XYZ\nContent-Type: image/png\nContent-Transfer-Encoding: base64\n"
                      "Content-Disposition: inline; filename=\"p.png\"\n\nQUJD\n--XYZ--\n"
            << QStringList{QStringLiteral("p.png")} << QList<QByteArray>{"ABC"};
        QTest::newRow("RFC 2231 filename*")
            << head + "--XYZ\nContent-Type: application/octet-stream\n"
                      "Content-Disposition: attachment; "
                      "filename*=UTF-8''Gr%C3%BC%C3%9Fe%20%E2%82%AC.$$$\n"
                      "\nabc\n--XYZ--\n"
            << QStringList{QStringLiteral("Grüße €.$$$")} << QList<QByteArray>{"abc"};
        // Pieces 0 to 2 are joined in order, mixing percent-encoded pieces (with "*") and a quoted
        // one; the charset named in piece 0 decodes the later encoded piece too.
        QTest::newRow("RFC 2231 continuations")
            << head + "--XYZ\nContent-Type: application/octet-stream\n"
                      "Content-Disposition: attachment;\n filename*0*=iso-8859-1'de'%FCber;\n"
                      " filename*1=\" lange Namen\";\n filename*2*=%20%E4.txt\n\nabc\n--XYZ--\n"
            << QStringList{QStringLiteral("über lange Namen ä.txt")} << QList<QByteArray>{"abc"};
        // Encoded words inside quoted parameter values; in the third name two adjacent words join,
        // and "_" in Q encoding is a blank.
        QTest::newRow("RFC 2047 names")
            << head + "--XYZ\nContent-Type: application/octet-stream;\n"
                      " name=\"=?ISO-8859-1?Q?=FCber.txt?=\"\n\nabc\n--XYZ\n"
                      "Content-Type: application/octet-stream\nContent-Disposition: attachment;\n"
                      " filename=\"=?windows-1252?B?gCBib29rLnR4dA==?=\"\n\ndef\n--XYZ\n"
                      "Content-Type: application/octet-stream\nContent-Disposition: attachment;\n"
                      " filename=\"=?utf-8?q?caf=C3=A9?= =?utf-8?q?_menu.pdf?=\"\n\nghi\n--XYZ--\n"
            << QStringList{QStringLiteral("über.txt"), QStringLiteral("€ book.txt"),
                           QStringLiteral("café menu.pdf")}
            << QList<QByteArray>{"abc", "def", "ghi"};
        // Without a closing boundary the part runs to the end of the message, and both base64
        // lines join into "ABCDEF".
        QTest::newRow("missing closing boundary")
            << head + "--XYZ\nContent-Type: application/x; name=a\n"
                      "Content-Transfer-Encoding: base64\n\nQUJD\nREVG\n"
            << QStringList{QStringLiteral("a")} << QList<QByteArray>{"ABCDEF"};
        // Files are found at any depth in document order; the text/plain and text/html parts in
        // between are not files.
        QTest::newRow("nested multiparts")
            << head +
                   "--XYZ\nContent-Type: multipart/alternative; boundary=inner\n\n"
                   "--inner\nContent-Type: text/plain\n\nplain\n--inner\n"
                   "Content-Type: multipart/related; boundary=\"deep\"\n\n--deep\n"
                   "Content-Type: text/html\n\n<p>\n--deep\nContent-Type: image/gif; name=i.gif\n"
                   "Content-Transfer-Encoding: base64\n\nR0lG\n--deep--\n--inner--\n"
                   "--XYZ\nContent-Type: application/$$$; name=\"b.$$$\"\n"
                   "Content-Transfer-Encoding: base64\n\nQUJD\n--XYZ--\nepilogue\n"
            << QStringList{QStringLiteral("i.gif"), QStringLiteral("b.$$$")}
            << QList<QByteArray>{"GIF", "ABC"};
        // In q.csv "=3D" becomes "=", the soft break joins "a=b;" with "c", the blank after "d"
        // goes, and the decoded line break is expected as CR LF. r.csv is 8bit and kept byte for
        // byte, empty line included.
        QTest::newRow("quoted-printable and unchanged attachments")
            << head + "--XYZ\nContent-Type: text/csv; name=q.csv\n"
                      "Content-Transfer-Encoding: quoted-printable\n\na=3Db;=\nc\nd \n--XYZ\n"
                      "Content-Type: text/csv; name=r.csv\nContent-Transfer-Encoding: 8bit\n\n"
                      "line1\n\nline3\n--XYZ--\n"
            << QStringList{QStringLiteral("q.csv"), QStringLiteral("r.csv")}
            << QList<QByteArray>{"a=b;c\r\nd", "line1\n\nline3"};
        // A message with no multipart whose own Content-Type carries a name counts as one file.
        QTest::newRow("a whole message that is one file")
            << QByteArray("Subject: x\nContent-Type: application/pdf; name=\"s.pdf\"\n"
                          "Content-Transfer-Encoding: base64\n\nQUJD\nREVG\n")
            << QStringList{QStringLiteral("s.pdf")} << QList<QByteArray>{"ABCDEF"};
        // The boundary holds quotes, brackets, "+", ":" and "?" and is followed by blanks on its
        // delimiter line; "Multipart/Mixed" must match regardless of case.
        QTest::newRow("boundary with odd characters and blanks after it")
            << QByteArray("Content-Type: Multipart/Mixed;\n boundary=\"----=_Part_1.2'(x)+:?\"\n\n"
                          "------=_Part_1.2'(x)+:?   \nContent-Type: application/x; name=a\n"
                          "Content-Transfer-Encoding: base64\n\nQUJD\n------=_Part_1.2'(x)+:?--\n")
            << QStringList{QStringLiteral("a")} << QList<QByteArray>{"ABC"};
    }
    void attachments() {
        QFETCH(QByteArray, message);
        QFETCH(QStringList, names);
        QFETCH(QList<QByteArray>, contents);
        for (const QByteArray& form : {message, withCrLf(message)}) {
            const MailMessage m = decodeMessage(form);
            const QList<MailPart> files = m.attachments();
            QStringList gotNames;
            for (const MailPart& p : files)
                gotNames.append(p.fileName);
            QCOMPARE(gotNames, names);
            for (qsizetype i = 0; i < files.size(); ++i) {
                // 8bit content keeps the message's line ends, so in the CR LF form
                // "line1\n\nline3" is expected with CR LF; quoted-printable content gives the same
                // CR LF in both forms.
                QByteArray expected = contents[i];
                // Unchanged content keeps the message's own line ends.
                if (form != message && files[i].transferEncoding == QLatin1String("8bit"))
                    expected.replace("\n", "\r\n");
                QCOMPARE(files[i].content, expected);
            }
        }
    }

    void textPartsAndCharsets() {
        // The subject mixes encoded words in four charsets, folded with blanks and a tab, plain
        // text in between, and an unknown charset that is still expected to give "ü". The parts
        // cover quoted-printable with a soft break, 8bit without a charset, windows-1252 bytes and
        // base64 named in capitals.
        const QByteArray msg =
            "Subject: =?ISO-8859-2?B?vw==?= und =?utf-8?Q?Gr=C3=BC=C3=9Fe?=\n"
            "  =?utf-8?Q?_aus?=\n\t=?windows-1254?Q?_=DD=F0?= plain =?x-unknown?Q?=FC?=\n"
            "Content-Type: multipart/alternative; boundary=b\n\n"
            "--b\nContent-Type: text/plain; charset=iso-8859-15\n"
            "Content-Transfer-Encoding: quoted-printable\n\n=A4 5\nline two=\n joined\n\n"
            "--b\nContent-Type: text/plain\nContent-Transfer-Encoding: 8bit\n\nGrüße\n"
            "--b\nContent-Type: text/plain; charset=\"windows-1252\"\n\n\x80 \xfc\n"
            "--b\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: BASE64\n\n"
            "4oKsIDE=\n--b--\n";
        for (const QByteArray& form : {msg, withCrLf(msg)}) {
            const MailMessage m = decodeMessage(form);
            QCOMPARE(m.subject, QStringLiteral("ż und Grüße aus İğ plain ü"));
            QCOMPARE(m.parts.size(), 4);
            QCOMPARE(m.parts[0].lines,
                     (QStringList{QStringLiteral("€ 5"), QStringLiteral("line two joined")}));
            QCOMPARE(m.parts[0].charset, QStringLiteral("iso-8859-15"));
            QCOMPARE(m.parts[1].lines, QStringList{QStringLiteral("Grüße")});
            QCOMPARE(m.parts[2].lines, QStringList{QStringLiteral("€ ü")});
            QCOMPARE(m.parts[3].lines, QStringList{QStringLiteral("€ 1")});
            for (const MailPart& p : m.parts)
                QCOMPARE(p.kind, MailPart::Kind::Text);
        }
    }

    // Each row is decoded, then re-encoded with encodeWords and decoded again, so the writer must
    // read back to the same text.
    void encodedWords_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("Hello world") << QStringLiteral("Hello world");
        QTest::newRow("Q utf-8") << QByteArray("=?UTF-8?Q?Caf=C3=A9_au_lait?=")
                                 << QStringLiteral("Café au lait");
        QTest::newRow("B iso-8859-1") << QByteArray("=?iso-8859-1?b?5Q==?=") << QStringLiteral("å");
        QTest::newRow("text around words")
            << QByteArray("Re: =?utf-8?B?w6k=?= x") << QStringLiteral("Re: é x");
        // Blanks and tabs between two encoded words are dropped.
        QTest::newRow("adjacent words join")
            << QByteArray("=?utf-8?q?a?= \t =?utf-8?q?b?=") << QStringLiteral("ab");
        // The bytes of one character are split over two words, so the words' bytes must be joined
        // before decoding.
        QTest::newRow("character split between words")
            << QByteArray("=?UTF-8?B?4oI=?= =?UTF-8?B?rA==?=") << QStringLiteral("€");
        QTest::newRow("language suffix") << QByteArray("=?UTF-8*en?Q?hi?=") << QStringLiteral("hi");
        // Malformed words are kept as literal text.
        QTest::newRow("not a word")
            << QByteArray("=?bad word?= =?x?") << QStringLiteral("=?bad word?= =?x?");
        // The literal is split because a hex escape takes every hex digit that follows, and "e" is
        // one. The two rows expect valid UTF-8 to read as UTF-8 and the other bytes as Latin-1.
        QTest::newRow("raw utf-8") << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                                 "e")
                                   << QStringLiteral("Grüße");
        QTest::newRow("raw latin-1") << QByteArray("Gr\xfc\xdf"
                                                   "e")
                                     << QStringLiteral("Grüße");
        QTest::newRow("windows-1250")
            << QByteArray("=?windows-1250?Q?=9Ale=9Ey?=") << QStringLiteral("šležy");
        QTest::newRow("koi8-r") << QByteArray("=?koi8-r?B?8NLJ18XU?=") << QStringLiteral("Привет");
    }
    void encodedWords() {
        QFETCH(QByteArray, raw);
        QFETCH(QString, text);
        QCOMPARE(Mime::decodeWords(raw), text);
        // And the writer's encoding reads back the same.
        QCOMPARE(Mime::decodeWords(Mime::encodeWords(text)), text);
    }

    // The answer to "TOP n 0": header lines only, folded subject, as a list of lines.
    void headersOnly() {
        // Lines without line ends, as the header-only reader takes them; the tab-led line
        // continues Subject, and "from:" and "TO:" must match regardless of case.
        const QList<QByteArray> lines{
            "Return-Path: <a@b.c>",        "Subject: Your",
            "\t=?utf-8?q?Drafton?= check", "from: \"Payer, Ada\" <ADA@Example.COM>",
            "TO: x@y.z, \"Q\" <q@r.s>",    "Date: Sat, 12 Dec 2026 10:30:00 GMT",
            "X-Priority: 5 (Lowest)",      "Message-ID: <1@b.c>"};
        const MailMessage m = decodeHeaders(lines);
        QCOMPARE(m.subject, QStringLiteral("Your Drafton check"));
        QVERIFY(m.subject.contains(QLatin1String("Drafton")));
        QCOMPARE(m.from,
                 MailAddress(QStringLiteral("ADA@Example.COM"), QStringLiteral("Payer, Ada")));
        QCOMPARE(m.to.size(), 2);
        QCOMPARE(m.to[1], MailAddress(QStringLiteral("q@r.s"), QStringLiteral("Q")));
        QCOMPARE(m.date.toUTC(), QDateTime(QDate(2026, 12, 12), QTime(10, 30), Qt::UTC));
        QCOMPARE(m.priority, MailPriority::Lowest);
        // Headers without a field of their own are kept, looked up by lower-case name.
        QCOMPARE(m.extraHeaders.value("message-id"), QStringLiteral("<1@b.c>"));
        QVERIFY(m.parts.isEmpty());
        QVERIFY(m.body.isEmpty());
    }

    // RETR as lines after dot-unstuffing: a "." line in the body comes back as ".".
    void retrievedLines() {
        // Each line starting with "." carries one extra dot on the wire: ".." becomes "." and
        // "...x" becomes "..x".
        QByteArray stuffed = "Subject: s\r\n\r\n..\r\n...x\r\nend\r\n";
        const QByteArray plain = Mime::dotUnstuff(stuffed);
        QCOMPARE(plain, QByteArray("Subject: s\r\n\r\n.\r\n..x\r\nend\r\n"));
        // The split leaves an empty last piece after the final "\n", which is dropped; chop(1)
        // then removes each CR, giving lines with no line ends.
        QList<QByteArray> lines = plain.split('\n');
        lines.removeLast();
        for (QByteArray& l : lines)
            l.chop(1);
        const MailMessage m = decodeMessage(lines);
        // The empty line ends the header, so the body is the three lines after it.
        QCOMPARE(m.body,
                 (QStringList{QStringLiteral("."), QStringLiteral("..x"), QStringLiteral("end")}));
    }

    void topLevelEncodedBody() {
        const MailMessage b = decodeMessage(QByteArray(
            "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n"
            "bGluZSAxCuKCrAo=\n"));
        // The decoded text ends with a line break that adds no empty line.
        QCOMPARE(b.body, (QStringList{QStringLiteral("line 1"), QStringLiteral("€")}));
        const MailMessage q = decodeMessage(
            QByteArray("Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: "
                       "quoted-printable\n\nS=FC=\npper\n\n"));
        // "=\n" is a soft break joining "S" + ü with "pper"; the blank line after it is kept as an
        // empty last line.
        QCOMPARE(q.body, (QStringList{QStringLiteral("Süpper"), QString()}));
        QVERIFY(q.parts.isEmpty());
    }

    // Megabytes in one pass: a 6 MB attachment and a 2 MB line of text.
    void largeMessage() {
        QByteArray content(6 * 1024 * 1024, 0);
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(i * 131 + (i >> 9));
        MailMessage m;
        m.from = MailAddress(QStringLiteral("a@b.c"));
        const QString longLine(2 * 1024 * 1024, QLatin1Char('w'));
        m.body = {longLine};
        m.parts.append(MailPart::attachment(QStringLiteral("big.bin"), content));
        // An empty text part after the file; read back, parts[0] is expected to hold the long body
        // line.
        m.parts.append(MailPart::text({}));
        const QByteArray wire = m.toSmtpData();
        const MailMessage back = decodeMessage(Mime::dotUnstuff(wire));
        QCOMPARE(back.attachmentCount(), 1);
        QVERIFY(back.attachments()[0].content == content);
        QCOMPARE(back.parts[0].lines, QStringList{longLine});

        // A megabyte header of stray "=?" and a long folded header.
        const QByteArray stray = QByteArray("=?a?Q").repeated(200000);
        QCOMPARE(Mime::decodeWords(stray).size(), stray.size());
        const MailMessage folded =
            decodeHeaders("Subject: a" + QByteArray("\r\n b").repeated(300000) + "\r\n\r\n");
        QCOMPARE(folded.subject.size(), 1 + 2 * 300000);

        // The same text as one quoted-printable body of long lines.
        const QByteArray qp = Mime::quotedPrintableEncode(QByteArray(3 * 1024 * 1024, '='));
        QCOMPARE(Mime::quotedPrintableDecode(qp), QByteArray(3 * 1024 * 1024, '='));
    }

    void quotedPrintable_data() {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("equals") << QByteArray("a=b") << QByteArray("a=3Db");
        // A blank or tab before a line break or at the very end is encoded, while the CR LF stays
        // a hard break.
        QTest::newRow("trailing blank") << QByteArray("a \r\nb\t") << QByteArray("a=20\r\nb=09");
        QTest::newRow("8bit") << QByteArray("\xfc") << QByteArray("=FC");
        QTest::newRow("76 exactly") << QByteArray(76, 'a') << QByteArray(76, 'a');
        // With the soft "=" a line holds at most 76 characters: 77 a's give 75 a's, "=" and a
        // break, then the last two.
        QTest::newRow("77 soft break") << QByteArray(77, 'a') << QByteArray(75, 'a') + "=\r\naa";
        QTest::newRow("hex not split")
            << QByteArray(74, 'a') + "==" << QByteArray(74, 'a') + "=\r\n=3D=3D";
    }
    void quotedPrintable() {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, encoded);
        QCOMPARE(Mime::quotedPrintableEncode(plain), encoded);
        QCOMPARE(Mime::quotedPrintableDecode(encoded), plain);
    }

    void safeFileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << QStringLiteral("a.$$$") << QStringLiteral("a.$$$");
        QTest::newRow("unix folders")
            << QStringLiteral("../../etc/passwd") << QStringLiteral("passwd");
        QTest::newRow("windows folders")
            << QStringLiteral("C:\\x\\..\\y.$$$") << QStringLiteral("y.$$$");
        // A name that is only "..", or empty, is expected as "attachment".
        QTest::newRow("dot dot") << QStringLiteral("..") << QStringLiteral("attachment");
        QTest::newRow("empty") << QString() << QStringLiteral("attachment");
        // Control characters, line breaks included, are removed: "a\nb\x01.txt" gives "ab.txt".
        QTest::newRow("control") << QStringLiteral("a\nb\x01.txt") << QStringLiteral("ab.txt");
    }
    void safeFileNames() {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        MailPart p = MailPart::attachment(name, {});
        QCOMPARE(p.safeFileName(), safe);
    }
};

QTEST_GUILESS_MAIN(TestMimeReader)
#include "tst_mime_reader.moc"
