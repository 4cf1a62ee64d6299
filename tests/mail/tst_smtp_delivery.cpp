/*
 * Checks mail end to end against live servers. Each test sends with SmtpClient or a Python smtplib
 * script, waits for the POP3 message count to rise, finds its own message by a unique Message-ID
 * or X-Test-Id tag, and reads it back with Pop3Client. All helpers share the mailbox in s_box,
 * which initTestCase() creates before any test runs. configurePop3() and configureSmtp() point
 * clients at that mailbox with the test CA and the ports from the environment. Retrieved bytes are
 * cross-checked against what was sent, the file on disk, the TOP and UIDL answers and Python's
 * email parser, and the remaining tests check that wrong passwords, a missing STARTTLS and an
 * untrusted certificate are refused.
 */
#include "TestSupport.h"
#include "mail/MimeReader.h"
#include "mail/Pop3Client.h"
#include "mail/SmtpClient.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// Round trips through the real servers that scripts/test-servers.sh starts: our SMTP client
// sends, Postfix delivers into the maildir, Dovecot serves it, our POP3 client reads it back.
using TestSupport::env;
using TestSupport::envPort;

class TestSmtpDelivery : public QObject {
    Q_OBJECT

    static QList<QSslCertificate> testCa() {
        // Loads the CA certificates from the file path given in the environment; the last test
        // replaces this list with an empty one to leave trust to the system store.
        return QSslCertificate::fromPath(env("NORVANE_TEST_CA"));
    }
    // This program's own mailbox, so that parallel test programs do not count each other's mail;
    // it signs in to send, too.
    inline static TestSupport::Mailbox s_box;

    static void configurePop3(Pop3Client& pop3, MailSecurity security, bool apop = false) {
        pop3.setHost(env("NORVANE_TEST_HOST"));
        // Only implicit TLS uses the POP3S port; StartTls connects to the plain port and upgrades
        // after STLS.
        pop3.setPort(security == MailSecurity::Tls ? envPort("NORVANE_TEST_POP3S_PORT")
                                                   : envPort("NORVANE_TEST_POP3_PORT"));
        pop3.setSecurity(security);
        pop3.setUserName(s_box.user);
        pop3.setPassword(s_box.password);
        pop3.setUseApop(apop);
        pop3.setCaCertificates(testCa());
        pop3.setReadTimeout(10000);
    }
    static void configureSmtp(SmtpClient& smtp, const QString& portName, MailSecurity security,
                              TAuthenticationType auth) {
        smtp.setHost(env("NORVANE_TEST_HOST"));
        // envPort takes a C string, so the variable name is first converted to Latin-1 bytes.
        smtp.setPort(envPort(portName.toLatin1().constData()));
        smtp.setSecurity(security);
        smtp.setAuthType(auth);
        smtp.setUserName(s_box.user);
        smtp.setPassword(s_box.password);
        smtp.setHelloName(QStringLiteral("client.norvane.example"));
        // This agent string is what the tests below expect to find as the X-Mailer header of the
        // stored message.
        smtp.setMailAgent(QStringLiteral("Drafton delivery test"));
        smtp.setCaCertificates(testCa());
        smtp.setReadTimeout(10000);
    }
    static int messageCount() {
        // Opens and closes its own plain session on every call, so it can be polled again and
        // again between sends.
        Pop3Client pop3;
        configurePop3(pop3, MailSecurity::None);
        pop3.Connect();
        const int count = pop3.CheckMessages();
        pop3.Disconnect();
        return count;
    }
    // Delivery is asynchronous: wait until the mailbox holds more than before.
    static bool waitForCount(int count) {
        // Uses >=, so a target of before+1 is met as soon as any new message has arrived; callers
        // still search for their own message by Message-ID or tag, because other mail may have
        // come in meanwhile.
        return TestSupport::waitUntil([count] { return messageCount() >= count; });
    }
    // The delivered file, found by its Message-ID, with its LF line ends as POP3 sends them.
    // The POP3 server moves messages from new/ to cur/ as a session ends: look until found.
    static QByteArray maildirFile(const QByteArray& messageId) {
        QByteArray data;
        // Polls until a matching file is found or the limit passes, and returns an empty array if
        // none shows up.
        TestSupport::waitUntil(
            [&] {
                data = maildirFileOnce(messageId);
                return !data.isEmpty();
            },
            5000);
        return data;
    }
    static QByteArray maildirFileOnce(const QByteArray& messageId) {
        const QString root = s_box.maildir;
        // new/ is searched before cur/, and a file that cannot be opened is skipped rather than
        // ending the search.
        for (const char* sub : {"new", "cur"}) {
            QDir dir(root + '/' + sub);
            for (const QString& name : dir.entryList(QDir::Files)) {
                QFile file(dir.filePath(name));
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                QByteArray data = file.readAll();
                // Matches on the "Message-ID: " line. Every LF then becomes CRLF, which assumes
                // the stored file uses bare LF, because the result is compared byte for byte with
                // what POP3 returned.
                if (data.contains("Message-ID: " + messageId))
                    return data.replace("\n", "\r\n");
            }
        }
        return {};
    }

    // Waits for delivery and finds the message whose header holds the tag; returns its number.
    static int findDelivered(Pop3Client& pop3, int before, const QByteArray& tag) {
        // Returns 0 when no new message arrives within the wait and also when none of the new
        // headers holds the tag.
        if (!waitForCount(before + 1))
            return 0;
        pop3.Connect();
        const int count = pop3.CheckMessages();
        // Scans from the newest message down to before+1, since this run's message is normally the
        // last one.
        for (int n = count; n > before; --n)
            if (pop3.RetrieveHeader(n).contains(tag))
                return n;
        return 0;
    }
    static QByteArray runPython(const QString& script, const QStringList& args,
                                const QByteArray& input = {}) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), QStringList{"-c", script} + args);
        // The input goes to stdin and the channel is then closed, so a script that reads stdin
        // sees the end of input.
        python.write(input);
        python.closeWriteChannel();
        // On a time-out or nonzero exit, the error output is returned with a prefix, so the
        // caller's comparison shows Python's error text instead of passing on empty output.
        if (!python.waitForFinished(30000) || python.exitCode() != 0)
            return "python failed: " + python.readAllStandardError();
        return python.readAllStandardOutput();
    }

private slots:
    void initTestCase() {
        // A QSKIP here skips every test in the program, since they all need this mailbox.
        s_box = TestSupport::addMailbox(QStringLiteral("smtp_delivery"));
        if (s_box.isNull())
            QSKIP("The test mail servers are not running (start them with ./test).");
    }

    void delivery_data() {
        QTest::addColumn<QString>("smtpPort");
        // The enums are stored as int so the columns need no extra meta-type registration;
        // delivery() casts them back.
        QTest::addColumn<int>("smtpSecurity");
        QTest::addColumn<int>("auth");
        QTest::addColumn<int>("pop3Security");
        QTest::addColumn<bool>("apop");
        // The expected keyword in the Received trace line is ESMTP, plus S when the SMTP leg used
        // TLS and A when it authenticated: STARTTLS without AUTH gives ESMTPS, and STARTTLS with
        // AUTH gives ESMTPSA.
        QTest::addColumn<QByteArray>("receivedWith");

        QTest::newRow("plain, no AUTH; POP3 plain")
            << "NORVANE_TEST_SMTP_NOTLS_PORT" << int(MailSecurity::None) << int(atNone)
            << int(MailSecurity::None) << false << QByteArray("with ESMTP id");
        QTest::newRow("plain with AUTH; POP3 STLS")
            << "NORVANE_TEST_SMTP_PORT" << int(MailSecurity::None) << int(atLogin)
            << int(MailSecurity::StartTls) << false << QByteArray("with ESMTPA id");
        QTest::newRow("STARTTLS, no AUTH; POP3 STLS")
            << "NORVANE_TEST_SMTP_PORT" << int(MailSecurity::StartTls) << int(atNone)
            << int(MailSecurity::StartTls) << false << QByteArray("with ESMTPS id");
        QTest::newRow("STARTTLS with AUTH; POP3S")
            << "NORVANE_TEST_SMTP_PORT" << int(MailSecurity::StartTls) << int(atLogin)
            << int(MailSecurity::Tls) << false << QByteArray("with ESMTPSA id");
        QTest::newRow("SMTPS with AUTH; POP3S with APOP")
            << "NORVANE_TEST_SMTPS_PORT" << int(MailSecurity::Tls) << int(atLogin)
            << int(MailSecurity::Tls) << true << QByteArray("with ESMTPSA id");
    }
    void delivery() {
        QFETCH(QString, smtpPort);
        QFETCH(int, smtpSecurity);
        QFETCH(int, auth);
        QFETCH(int, pop3Security);
        QFETCH(bool, apop);
        QFETCH(QByteArray, receivedWith);

        // Counted before sending, so the wait below knows when at least one new message exists.
        const int before = messageCount();
        // A fresh UUID makes the Message-ID unique, so both the POP3 search and the maildir lookup
        // find this run's message and no earlier one.
        const QByteArray id =
            "<" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@norvane.test>";
        const QByteArray address = s_box.address.toLatin1();
        // Written as it will come back: with the client's X-Mailer last among the headers.
        const QByteArray message = "From: Payer <payer@norvane.example>\r\n"
                                   "To: " +
                                   address +
                                   "\r\n"
                                   "Subject: Drafton delivery " +
                                   QByteArray(QTest::currentDataTag()) +
                                   "\r\n"
                                   "Date: Sat, 12 Dec 2026 10:00:00 +0100\r\n"
                                   "Message-ID: " +
                                   id +
                                   "\r\n"
                                   "X-Mailer: Drafton delivery test\r\n"
                                   "\r\n"
                                   "first line\r\n"
                                   ".\r\n"
                                   "..two dots\r\n"
                                   ".leading dot\r\n"
                                   "\r\n"
                                   "last line " +
                                   QByteArray(900, 'z') + "\r\n";

        // The body lines ".", "..two dots" and ".leading dot" must be stuffed on the way out and
        // unstuffed on the way in, and "last line" plus 900 z characters makes a 910-byte line;
        // endsWith(message) below checks both.
        SmtpClient smtp;
        configureSmtp(smtp, smtpPort, MailSecurity(smtpSecurity), TAuthenticationType(auth));
        smtp.Connect();
        // isEncrypted() must agree with the chosen security for STARTTLS and for implicit TLS
        // alike.
        QCOMPARE(smtp.isEncrypted(), MailSecurity(smtpSecurity) != MailSecurity::None);
        // The mailbox address is both the envelope sender and the only recipient.
        smtp.SendRaw(s_box.address, {QString::fromLatin1(address)}, message);
        smtp.Disconnect();
        QVERIFY2(waitForCount(before + 1), "the message was not delivered");

        Pop3Client pop3;
        configurePop3(pop3, MailSecurity(pop3Security), apop);
        pop3.Connect();
        // Checked for STLS and for POP3S alike; the plain row must report no encryption.
        QCOMPARE(pop3.isEncrypted(), MailSecurity(pop3Security) != MailSecurity::None);
        const int count = pop3.CheckMessages();
        QVERIFY(count > before);
        // Find ours among what arrived meanwhile (normally the last one).
        int number = 0;
        QByteArray header;
        // Stops at the first match, and header keeps that message's TOP reply for the comparison
        // further down.
        for (int n = count; n > before && number == 0; --n) {
            header = pop3.RetrieveHeader(n);
            if (header.contains("Message-ID: " + id))
                number = n;
        }
        QVERIFY(number > 0);

        QStringList listing;
        QVERIFY(pop3.UIDL(listing));
        // UIDL without a number lists every message, one entry each, so the list length equals the
        // STAT count.
        QCOMPARE(listing.size(), count);
        QStringList one;
        QVERIFY(pop3.UIDL(one, number));
        // Messages are numbered from 1 but the listing from 0, hence number - 1; the
        // single-message UIDL must give exactly that entry.
        QCOMPARE(one, QStringList{listing.at(number - 1)});

        QByteArray retrieved;
        QVERIFY(pop3.Retrieve(number, retrieved));
        QList<QByteArray> lines;
        QVERIFY(pop3.RetrieveRaw(number, lines));
        pop3.Disconnect();

        // What Postfix stored is what we sent, below the trace headers it puts on top.
        QVERIFY2(retrieved.endsWith(message), retrieved.constData());
        QVERIFY(retrieved.contains(receivedWith));
        // The bytes from RETR must match the stored file after its LF line ends become CRLF.
        QCOMPARE(retrieved, maildirFile(id));
        // The TOP n 0 header must equal the RETR bytes up to and including the blank line: indexOf
        // finds the first CRLF CRLF, and + 4 keeps it.
        QCOMPARE(header, retrieved.left(retrieved.indexOf("\r\n\r\n") + 4));
        // RetrieveRaw lines carry no line ends, so joining them with CRLF and adding a final CRLF
        // rebuilds the full message.
        QCOMPARE(lines.join("\r\n") + "\r\n", retrieved);

        // An independent reader: Python's email package sees the same headers and body.
        QTemporaryDir dir;
        QFile file(dir.filePath("message.eml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(retrieved);
        file.close();
        QProcess python;
        // The script reads the file written above and prints Subject, Message-ID and X-Mailer
        // joined by "|", followed by the decoded body.
        python.start("/usr/bin/python3",
                     {"-c",
                      "import email,sys\n"
                      "m=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
                      "sys.stdout.buffer.write((m['Subject']+'|'+m['Message-ID']+'|'+m['X-Mailer']+"
                      "'|').encode()+m.get_payload(decode=True))",
                      file.fileName()});
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        // The email package hands out text with LF line ends.
        const QByteArray body = message.mid(message.indexOf("\r\n\r\n") + 4).replace("\r\n", "\n");
        QCOMPARE(python.readAllStandardOutput(), "Drafton delivery " +
                                                     QByteArray(QTest::currentDataTag()) + "|" +
                                                     id + "|Drafton delivery test|" + body);
    }

    // A check-like message through the model: sent, delivered, decoded back, and read by
    // Python's email package as well.
    void messageRoundTrip() {
        const int before = messageCount();
        const QByteArray tag = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        const QByteArray content = QByteArray::fromHex(
            "00ff2e0d0a2e2e0a0d0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f2021"
            "22232425262728292a2b2c2d2e2f3031");
        // The size check catches a wrong length in the hex literal before anything is sent.
        QCOMPARE(content.size(), 58);
        const QString fileName =
            QStringLiteral("$$$ Drafton Check from Jane Payer 20261212.100000000.$$$");

        MailMessage message;
        // The display name contains a comma and non-ASCII letters, so it needs quoting and
        // encoding; both readers must decode it back unchanged.
        message.from = MailAddress(s_box.address, QStringLiteral("Payer, Jürgen"));
        message.replyTo = {MailAddress(s_box.address)};
        message.to = {MailAddress(s_box.address)};
        // The non-ASCII subject must survive encoding on sending and decoding in both readers.
        message.subject = QStringLiteral("You've got a message (tm) with a file! Grüße");
        // The lines ".", " " and "..end" test dot-stuffing and a line holding only a space; the
        // check further down expects them joined with CRLF.
        message.body =
            QStringList{QStringLiteral("A Drafton (tm) Check is attached."), QStringLiteral("."),
                        QStringLiteral(" "), QStringLiteral("..end")};
        // An empty text part followed by one binary attachment with its own file name and content
        // type, both checked after decoding.
        message.parts = {
            MailPart::text({}),
            MailPart::attachment(fileName, content, QStringLiteral("application/$$$"))};
        // findDelivered() looks for this tag in each new header.
        message.setHeader("X-Test-Id", QString::fromLatin1(tag));

        SmtpClient smtp;
        configureSmtp(smtp, "NORVANE_TEST_SMTP_PORT", MailSecurity::StartTls, atLogin);
        smtp.Connect();
        smtp.Send(message);
        smtp.Disconnect();

        Pop3Client pop3;
        // Reads back over implicit TLS, while sending used STARTTLS.
        configurePop3(pop3, MailSecurity::Tls);
        const int number = findDelivered(pop3, before, tag);
        QVERIFY(number > 0);
        MailMessage header;
        // This overload fills a MailMessage from the header alone, whose subject must already
        // decode to the original.
        pop3.RetrieveHeader(number, header);
        QCOMPARE(header.subject, message.subject);
        MailMessage got;
        QVERIFY(pop3.Retrieve(number, got));
        QByteArray raw;
        // A second retrieval of the same message as raw bytes, which is fed to Python below.
        QVERIFY(pop3.Retrieve(number, raw));
        pop3.Disconnect();

        QCOMPARE(got.subject, message.subject);
        QCOMPARE(got.from, message.from);
        QCOMPARE(got.extraHeaders.value("X-Mailer"), QStringLiteral("Drafton delivery test"));
        const QList<MailPart> files = got.attachments();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().fileName, fileName);
        QCOMPARE(files.first().content, content);
        QString text;
        // All text parts are joined before the body lines are searched for, so the check does not
        // depend on which part holds them.
        for (const MailPart& part : got.parts)
            if (part.kind == MailPart::Kind::Text)
                text += part.text();
        QVERIFY2(text.contains(QStringLiteral("attached.\r\n.\r\n \r\n..end")), qPrintable(text));

        // The default policy gives decoded headers and attachment helpers. The script prints
        // subject, sender display name, file name, content type and content as lowercase hex,
        // joined by "|", to match QByteArray::toHex() below.
        const QByteArray python =
            runPython("import email,sys\n"
                      "from email import policy\n"
                      "m=email.message_from_bytes(sys.stdin.buffer.read(),policy=policy.default)\n"
                      "a=[p for p in m.iter_attachments()]\n"
                      "out=m['subject']+'|'+str(m['from'].addresses[0].display_name)+'|'+a[0].get_"
                      "filename()+'|'+a[0].get_content_type()+'|'+a[0].get_content().hex()\n"
                      "sys.stdout.buffer.write(out.encode('utf-8'))",
                      {}, raw);
        QCOMPARE(QString::fromUtf8(python), message.subject + "|Payer, Jürgen|" + fileName +
                                                "|application/$$$|" +
                                                QString::fromLatin1(content.toHex()));
    }

    // Mail as another program writes it (Python's email package: nested multipart,
    // quoted-printable UTF-8, RFC 2231 file name, encoded-word subject), decoded by our reader.
    void pythonComposedMessage() {
        const int before = messageCount();
        const QByteArray tag = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        // The script sends through the no-TLS port without login. Its argv gives host, port, From
        // address, To address and tag in that order, and it prints "sent" only after quitting the
        // SMTP session.
        const QByteArray sent = runPython(
            "import smtplib,sys\n"
            "from email.message import EmailMessage\n"
            "import email.charset\n"
            "m=EmailMessage()\n"
            "m['Subject']='Grüße – Drafton check'\n"
            "m['From']='Zoë Payer <'+sys.argv[3]+'>'\n"
            "m['To']=sys.argv[4]\n"
            "m['X-Test-Id']=sys.argv[5]\n"
            "m.set_content('Grüße aus Köln\\n.\\nzweite Zeile\\n', cte='quoted-printable')\n"
            "m.add_alternative('<p>Grüße</p>\\n', subtype='html')\n"
            "m.add_attachment(bytes(range(256)), maintype='application', subtype='$$$', "
            "filename='Prüfung €.$$$')\n"
            "s=smtplib.SMTP(sys.argv[1],int(sys.argv[2]))\n"
            "s.send_message(m)\n"
            "s.quit()\n"
            "print('sent')",
            {env("NORVANE_TEST_HOST"), env("NORVANE_TEST_SMTP_NOTLS_PORT"), s_box.address,
             s_box.address, QString::fromLatin1(tag)});
        // print adds the LF, so any other output, such as the "python failed:" text from
        // runPython(), fails here.
        QCOMPARE(sent, QByteArray("sent\n"));

        Pop3Client pop3;
        // Reads back through STLS on the plain POP3 port.
        configurePop3(pop3, MailSecurity::StartTls);
        const int number = findDelivered(pop3, before, tag);
        QVERIFY(number > 0);
        MailMessage got;
        QVERIFY(pop3.Retrieve(number, got));
        pop3.Disconnect();

        QCOMPARE(got.subject, QStringLiteral("Grüße – Drafton check"));
        QCOMPARE(got.from.name, QStringLiteral("Zoë Payer"));
        const QList<MailPart> files = got.attachments();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().fileName, QStringLiteral("Prüfung €.$$$"));
        // The attachment was bytes(range(256)), every byte value from 0 to 255 in order.
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        QCOMPARE(files.first().content, all);
        QStringList texts;
        for (const MailPart& part : got.parts)
            if (part.kind == MailPart::Kind::Text)
                texts << part.text();
        // Two text parts are expected: the plain text and its HTML alternative.
        QCOMPARE(texts.size(), 2);
        // The quoted-printable plain part must decode to UTF-8 with CRLF line ends, including the
        // line that holds only a dot.
        QVERIFY2(texts.first().startsWith(QStringLiteral("Grüße aus Köln\r\n.\r\nzweite Zeile")),
                 qPrintable(texts.first()));
    }

    void wrongPasswords() {
        SmtpClient smtp;
        configureSmtp(smtp, "NORVANE_TEST_SMTP_PORT", MailSecurity::StartTls, atLogin);
        smtp.setPassword(QStringLiteral("not-the-password"));
        // Connect() is outside the try: the wrong password fails only at SendRaw(), where the
        // server answers 535.
        smtp.Connect();
        try {
            smtp.SendRaw(s_box.address, {s_box.address}, "x\r\n");
            QFAIL("sent with a wrong password");
        } catch (const ProtocolError& e) {
            QCOMPARE(e.reply().code, QStringLiteral("535"));
            // The error text must not echo the password.
            QVERIFY(!e.message().contains("not-the-password"));
        }
        smtp.Disconnect();

        Pop3Client pop3;
        configurePop3(pop3, MailSecurity::Tls);
        pop3.setPassword(QStringLiteral("not-the-password"));
        try {
            // For POP3 the wrong password fails inside Connect() with a -ERR reply code, and the
            // client ends up disconnected.
            pop3.Connect();
            QFAIL("logged in with a wrong password");
        } catch (const ProtocolError& e) {
            QCOMPARE(e.reply().code, QStringLiteral("-ERR"));
            QVERIFY(!e.message().contains("not-the-password"));
        }
        QVERIFY(!pop3.Connected());
    }

    void startTlsNotOffered() {
        SmtpClient smtp;
        // Requiring STARTTLS on the port that does not offer it must make Connect() throw instead
        // of going on without encryption.
        configureSmtp(smtp, "NORVANE_TEST_SMTP_NOTLS_PORT", MailSecurity::StartTls, atNone);
        try {
            smtp.Connect();
            QFAIL("connected without TLS");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains("does not offer STARTTLS"), qPrintable(e.message()));
        }
        QVERIFY(!smtp.Connected());
    }

    // Without the test CA the servers' certificate is not trusted: the system store decides.
    void systemStoreDoesNotKnowTheTestCa_data() {
        QTest::addColumn<bool>("pop3");
        QTest::newRow("SMTPS") << false;
        QTest::newRow("POP3S") << true;
    }
    void systemStoreDoesNotKnowTheTestCa() {
        QFETCH(bool, pop3);
        try {
            if (pop3) {
                Pop3Client client;
                configurePop3(client, MailSecurity::Tls);
                // Clearing the CA list after configuring removes the test CA, so the handshake
                // must fail and Connect() must throw.
                client.setCaCertificates({});
                client.Connect();
            } else {
                SmtpClient client;
                configureSmtp(client, "NORVANE_TEST_SMTPS_PORT", MailSecurity::Tls, atNone);
                client.setCaCertificates({});
                client.Connect();
            }
            QFAIL("an unknown CA was trusted");
        } catch (const Error& e) {
            // The message must start with the prefix naming POP3 or SMTP, which shows which secure
            // connection failed.
            QVERIFY2(
                e.message().startsWith(QStringLiteral("The secure connection to the %1 server ")
                                           .arg(pop3 ? "POP3" : "SMTP")),
                qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestSmtpDelivery)
#include "tst_smtp_delivery.moc"
