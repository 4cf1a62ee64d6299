/*
 * Tests an SMTP client against a scripted local server: each test builds a script in which entries
 * marked "S:" are sent by the server and entries marked "C:" are the lines the client is expected
 * to send, then connects, sends and disconnects. The helper functions assemble the usual script
 * pieces (greeting and EHLO, one send cycle, the two AUTH exchanges), so one table-driven scenario
 * covers hello fallback, scheme parsing, authentication choice and refused replies. Other tests
 * check dot-stuffing directly, the message model, input refused before sending, read timeouts, TLS
 * trust and a closed port. Each test that drives the server ends with an empty result from finish.
 */
#include "FakeMailServer.h"
#include "TestSupport.h"
#include "mail/SmtpClient.h"

#include <QtTest>

// The SMTP client against a scripted server: what it sends, in which order, and how it fails.
class TestSmtpSession : public QObject {
    Q_OBJECT

    static QStringList greet(const QStringList& ehloReply) {
        // The script opens with the server's 220 greeting, then expects the EHLO that carries the
        // hello name set in configure; the caller supplies the server's EHLO reply lines.
        return QStringList{"S:220 fake ESMTP", "C:EHLO norvane.test"} + ehloReply;
    }
    // Each send cycle starts with RSET, and the optional auth exchange goes between RSET and MAIL
    // FROM, so the client authenticates inside its first send rather than during Connect. The
    // X-Mailer line between Subject and the blank line comes from the mail agent set in configure,
    // and the lone "." ends the data.
    static QStringList send(const QStringList& auth = {}) {
        return QStringList{"C:RSET", "S:250 2.0.0 Ok"} + auth +
               QStringList{"C:MAIL FROM:<payer@norvane.test>",
                           "S:250 2.1.0 Ok",
                           "C:RCPT TO:<payee@norvane.test>",
                           "S:250 2.1.5 Ok",
                           "C:DATA",
                           "S:354 End data with <CR><LF>.<CR><LF>",
                           "C:Subject: hello",
                           "C:X-Mailer: Drafton test",
                           "C:",
                           "C:body",
                           "C:.",
                           "S:250 2.0.0 Ok: queued"};
    }
    // The user name and password are base64-encoded here with QByteArray::toBase64, so these
    // client lines always match whatever configure sets.
    static QStringList login() {
        return {"C:AUTH LOGIN",
                "S:334 VXNlcm5hbWU6",
                "C:" + QString::fromLatin1(QByteArray("payer").toBase64()),
                "S:334 UGFzc3dvcmQ6",
                "C:" + QString::fromLatin1(QByteArray("s3cret").toBase64()),
                "S:235 2.7.0 Authentication successful"};
    }
    // The explicit length 13 is needed because the string holds NUL bytes: 1 NUL + 5 for the user
    // + 1 NUL + 6 for the password = 13; without it the QByteArray would stop at the first NUL and
    // be empty.
    static QStringList plain() {
        return {"C:AUTH PLAIN " + QString::fromLatin1(QByteArray("\0payer\0s3cret", 13).toBase64()),
                "S:235 2.7.0 Authentication successful"};
    }

    static void configure(SmtpClient& client, quint16 port, TAuthenticationType auth) {
        client.setHost(QStringLiteral("127.0.0.1"));
        client.setPort(port);
        client.setHelloName(QStringLiteral("norvane.test"));
        client.setAuthType(auth);
        client.setUserName(QStringLiteral("payer"));
        client.setPassword(QStringLiteral("s3cret"));
        client.setMailAgent(QStringLiteral("Drafton test"));
        client.setReadTimeout(10000);
    }
    // Sends one raw message with CRLF line ends; its expected wire form is the data half of
    // send().
    static void sendOne(SmtpClient& client) {
        client.SendRaw(QStringLiteral("payer@norvane.test"), {QStringLiteral("payee@norvane.test")},
                       "Subject: hello\r\n\r\nbody\r\n");
    }

private slots:
    // The auth column holds a TAuthenticationType as int and is cast back in scenario; sends is
    // how many times sendOne runs after Connect; schemes is what authSchemes must report after
    // Connect; an empty error means the whole run must succeed.
    void scenario_data() {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("auth");
        QTest::addColumn<int>("sends");
        QTest::addColumn<QStringList>("schemes");
        QTest::addColumn<QString>("error");

        // A 502 to EHLO makes the client retry with HELO, and such a server yields no auth
        // schemes.
        QTest::newRow("EHLO answered 502 falls back to HELO")
            << QStringList{"S:220 fake", "C:EHLO norvane.test",
                           "S:502 5.5.2 Error: command not recognized", "C:HELO norvane.test",
                           "S:250 fake"} +
                   send()
            << int(atNone) << 1 << QStringList() << QString();
        // LOGIN is announced twice, once in the "AUTH=" form and once in "AUTH LOGIN PLAIN", yet
        // the scheme list keeps each name only once, in first-seen order.
        QTest::newRow("AUTH lines give LOGIN, PLAIN once each")
            << greet({"S:250-fake", "S:250-AUTH=LOGIN", "S:250 AUTH LOGIN PLAIN"}) + send(login())
            << int(atLogin) << 1 << QStringList{"LOGIN", "PLAIN"} << QString();
        // atLogin with only PLAIN and CRAM-MD5 announced makes the client use PLAIN; CRAM-MD5 is
        // listed but not used.
        QTest::newRow("PLAIN when LOGIN is not announced")
            << greet({"S:250-fake", "S:250 AUTH PLAIN CRAM-MD5"}) + send(plain()) << int(atLogin)
            << 1 << QStringList{"PLAIN", "CRAM-MD5"} << QString();
        // With no AUTH line at all, atLogin still runs AUTH LOGIN.
        QTest::newRow("LOGIN when nothing is announced")
            << greet({"S:250 fake"}) + send(login()) << int(atLogin) << 1 << QStringList()
            << QString();
        // atNone skips authentication even though the server offers schemes.
        QTest::newRow("atNone sends no AUTH although announced")
            << greet({"S:250-fake", "S:250 AUTH LOGIN PLAIN"}) + send() << int(atNone) << 1
            << QStringList{"LOGIN", "PLAIN"} << QString();
        // Two send cycles share one connection; only the first carries the login, so the client
        // remembers it is authenticated.
        QTest::newRow("second Send does not authenticate again")
            << greet({"S:250-fake", "S:250 AUTH LOGIN"}) + send(login()) + send() << int(atLogin)
            << 2 << QStringList{"LOGIN"} << QString();
        // replaceInStrings swaps only the RCPT reply, since "250 2.1.5 Ok" occurs nowhere else in
        // send(); a 251 must count as success.
        QTest::newRow("RCPT answered 251 is accepted")
            << QStringList(greet({"S:250 fake"}) + send())
                   .replaceInStrings("S:250 2.1.5 Ok", "S:251 2.1.5 forwarded")
            << int(atNone) << 1 << QStringList() << QString();
        // The script stops at the 550, so the client must not send DATA; the expected error is the
        // server's reply line without the "S:" marker.
        QTest::newRow("RCPT refused carries the server's text")
            << greet({"S:250 fake"}) +
                   QStringList{"C:RSET",
                               "S:250 Ok",
                               "C:MAIL FROM:<payer@norvane.test>",
                               "S:250 Ok",
                               "C:RCPT TO:<payee@norvane.test>",
                               "S:550 5.1.1 <payee@norvane.test>: Recipient address rejected"}
            << int(atNone) << 1 << QStringList()
            << QString("550 5.1.1 <payee@norvane.test>: Recipient address rejected");
        // A 554 to DATA must end the send before any message line goes out.
        QTest::newRow("DATA refused carries the server's text")
            << greet({"S:250 fake"}) + QStringList{"C:RSET",
                                                   "S:250 Ok",
                                                   "C:MAIL FROM:<payer@norvane.test>",
                                                   "S:250 Ok",
                                                   "C:RCPT TO:<payee@norvane.test>",
                                                   "S:250 Ok",
                                                   "C:DATA",
                                                   "S:554 5.5.1 Error: no valid recipients"}
            << int(atNone) << 1 << QStringList() << QString("554 5.5.1 Error: no valid recipients");
        // Only the final reply after the terminating "." is swapped, so the refusal arrives after
        // the whole message was sent.
        QTest::newRow("message refused after its data")
            << QStringList(greet({"S:250 fake"}) + send())
                   .replaceInStrings("S:250 2.0.0 Ok: queued", "S:552 5.3.4 Message too big")
            << int(atNone) << 1 << QStringList() << QString("552 5.3.4 Message too big");
        // The refusal comes after the password line; scenario also checks that the error text
        // never contains the password.
        QTest::newRow("AUTH refused")
            << greet({"S:250 AUTH LOGIN"}) +
                   QStringList{"C:RSET",       "S:250 Ok",
                               "C:AUTH LOGIN", "S:334 VXNlcm5hbWU6",
                               "C:cGF5ZXI=",   "S:334 UGFzc3dvcmQ6",
                               "C:czNjcmV0",   "S:535 5.7.8 Error: authentication failed"}
            << int(atLogin) << 1 << QStringList{"LOGIN"}
            << QString("535 5.7.8 Error: authentication failed");
        // A greeting other than 220 makes Connect itself throw, so sends is 0 and no EHLO is
        // expected.
        QTest::newRow("greeting not 220") << QStringList{"S:554 5.3.2 go away"} << int(atNone) << 0
                                          << QStringList() << QString("554 5.3.2 go away");
        // When the HELO fallback is also refused, Connect fails with that reply.
        QTest::newRow("HELO refused")
            << QStringList{"S:220 fake", "C:EHLO norvane.test", "S:502 no", "C:HELO norvane.test",
                           "S:501 bad name"}
            << int(atNone) << 0 << QStringList() << QString("501 bad name");
    }
    // Disconnect runs after a thrown Error too, so finish checks that the client followed the
    // script up to its end in both the success and failure rows; failure stays empty unless an
    // Error was caught.
    void scenario() {
        QFETCH(QStringList, script);
        QFETCH(int, auth);
        QFETCH(int, sends);
        QFETCH(QStringList, schemes);
        QFETCH(QString, error);

        FakeMailServer server(script);
        SmtpClient client;
        configure(client, server.port(), TAuthenticationType(auth));
        QString failure;
        try {
            client.Connect();
            QCOMPARE(client.authSchemes(), schemes);
            for (int i = 0; i < sends; ++i)
                sendOne(client);
        } catch (const Error& e) {
            failure = e.message();
        }
        client.Disconnect();
        QCOMPARE(server.finish(), QString());
        QCOMPARE(failure, error);
        // The error text must never leak the configured password, whichever step failed.
        QVERIFY(!failure.contains(QLatin1String("s3cret")));
    }

    // The "NEXT" entry separates the scripts of two successive connections; each must contain a
    // full login, since Disconnect clears the authenticated state, as checked just below.
    void reconnectAuthenticatesAgain() {
        const QStringList once = greet({"S:250 AUTH LOGIN"}) + send(login());
        FakeMailServer server(once + QStringList{"NEXT"} + once);
        SmtpClient client;
        configure(client, server.port(), atLogin);
        client.Connect();
        sendOne(client);
        QVERIFY(client.isAuthenticated());
        client.Disconnect();
        QVERIFY(!client.isAuthenticated());
        client.Connect();
        sendOne(client);
        client.Disconnect();
        QCOMPARE(server.finish(), QString());
    }

    // Lines beginning with "." get a second one; bare LF and a missing last line end are mended.
    void dotStuffing_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("dot line") << QByteArray("a\r\n.\r\nb\r\n")
                                  << QByteArray("a\r\n..\r\nb\r\n.\r\n");
        QTest::newRow("leading dots")
            << QByteArray(".x\r\n..y\r\n") << QByteArray("..x\r\n...y\r\n.\r\n");
        QTest::newRow("LF only") << QByteArray("a\n.\nb") << QByteArray("a\r\n..\r\nb\r\n.\r\n");
        QTest::newRow("inner dot") << QByteArray("a.b\r\n") << QByteArray("a.b\r\n.\r\n");
        QTest::newRow("empty") << QByteArray() << QByteArray(".\r\n");
    }
    void dotStuffing() {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, wire);
        // dataBlock is static, so the stuffing and terminator are checked without any connection.
        QCOMPARE(SmtpClient::dataBlock(message), wire);
    }

    // Two recipients produce two RCPT commands in list order; clearing the mail agent removes the
    // X-Mailer line; the body's "." and "..hidden" must arrive as ".." and "...hidden".
    void dotStuffedOnTheWire() {
        FakeMailServer server(greet({"S:250 fake"}) +
                              QStringList{"C:RSET", "S:250 Ok", "C:MAIL FROM:<payer@norvane.test>",
                                          "S:250 Ok", "C:RCPT TO:<payee@norvane.test>", "S:250 Ok",
                                          "C:RCPT TO:<cc@norvane.test>", "S:250 Ok", "C:DATA",
                                          "S:354 go", "C:Subject: dots", "C:", "C:..",
                                          "C:...hidden", "C:.", "S:250 Ok"});
        SmtpClient client;
        configure(client, server.port(), atNone);
        client.setMailAgent(QString());
        client.Connect();
        client.SendRaw(QStringLiteral("payer@norvane.test"),
                       {QStringLiteral("payee@norvane.test"), QStringLiteral("cc@norvane.test")},
                       "Subject: dots\r\n\r\n.\r\n..hidden\r\n");
        client.Disconnect();
        QCOMPARE(server.finish(), QString());
    }

    // The message model: every To, Cc and Bcc address gets its RCPT; Bcc stays off the headers;
    // the client's agent becomes X-Mailer.
    void sendMessage() {
        FakeMailServer server(greet({"S:250 fake"}) +
                              QStringList{"C:RSET", "S:250 Ok", "C:MAIL FROM:<payer@norvane.test>",
                                          "S:250 Ok", "C:RCPT TO:<payee@norvane.test>", "S:250 Ok",
                                          "C:RCPT TO:<cc@norvane.test>", "S:250 Ok",
                                          "C:RCPT TO:<bcc@norvane.test>", "S:251 Ok", "C:DATA",
                                          "S:354 go", "DATA", "S:250 Ok"});
        SmtpClient client;
        configure(client, server.port(), atNone);
        client.Connect();
        MailMessage message;
        message.from = MailAddress(QStringLiteral("payer@norvane.test"), QStringLiteral("Payer"));
        message.to = {MailAddress(QStringLiteral("payee@norvane.test"))};
        message.cc = {MailAddress(QStringLiteral("cc@norvane.test"))};
        message.bcc = {MailAddress(QStringLiteral("bcc@norvane.test"))};
        message.subject = QStringLiteral("hello");
        // The first body line is a lone ".", which must appear stuffed as "..".
        message.body = QStringList{QStringLiteral("."), QStringLiteral("body")};
        // The client's mail agent must replace this header rather than add a second X-Mailer.
        message.setHeader("X-Mailer", QStringLiteral("old agent"));
        client.Send(message);
        client.Disconnect();
        QCOMPARE(server.finish(), QString());
        const QList<QByteArray> lines = server.received();
        const qsizetype data = lines.indexOf("DATA");
        QVERIFY(data > 0);
        const QList<QByteArray> wire = lines.mid(data + 1);
        QVERIFY(wire.contains("X-Mailer: Drafton test"));
        QVERIFY(!wire.contains("X-Mailer: old agent"));
        QVERIFY(!wire.join('\n').contains("bcc@"));
        QVERIFY(wire.contains(".."));
        QVERIFY(wire.contains("body"));
    }

    // A message that cannot be written fails before any command goes out.
    void unwritableMessageSendsNothing() {
        FakeMailServer server(greet({"S:250 fake"}));
        SmtpClient client;
        configure(client, server.port(), atNone);
        client.Connect();
        MailMessage message;
        message.from = MailAddress(QStringLiteral("payer@norvane.test"));
        message.to = {MailAddress(QStringLiteral("payee@norvane.test"))};
        message.encoding = MessageEncoding::UU;
        message.parts = {MailPart::text({QStringLiteral("text")})};
        try {
            client.Send(message);
            QFAIL("UU with a text part was sent");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QString::fromLatin1(MailTexts::kInvalidUuEncoding));
        }
        client.Disconnect();
        QCOMPARE(server.finish(), QString());
    }

    // A recipient with an embedded CRLF must throw before anything is sent; as above, the script
    // ends after the greeting.
    void addressWithLineBreakIsRefused() {
        FakeMailServer server(greet({"S:250 fake"}));
        SmtpClient client;
        configure(client, server.port(), atNone);
        client.Connect();
        QVERIFY_THROWS_EXCEPTION(Error, client.SendRaw(QStringLiteral("payer@norvane.test"),
                                                       {QStringLiteral("a@b>\r\nRCPT TO:<evil@x")},
                                                       "x\r\n"));
        client.Disconnect();
        QCOMPARE(server.finish(), QString());
    }

    void timeOutIsNeverEndless() {
        SmtpClient client;
        // A read timeout of 0 is replaced by 60000 ms, so a read cannot wait endlessly.
        client.setReadTimeout(0);
        QCOMPARE(client.readTimeout(), 60000);
    }

    // A server that says nothing, or does not offer the STARTTLS the account asks for: no
    // connection, and the error says why.
    void connectFails_data() {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("auth");
        QTest::addColumn<int>("security");
        QTest::addColumn<int>("timeoutMs"); // 0: as configured
        QTest::addColumn<QString>("says");  // %1: the server's port
        QTest::newRow("silent server")
            << QStringList{"SILENT"} << int(atNone) << int(MailSecurity::None) << 300
            << "SMTP server 127.0.0.1:%1 did not answer";
        // The account asks for StartTls, but the EHLO reply does not list STARTTLS, so Connect
        // must refuse.
        QTest::newRow("STARTTLS not offered")
            << greet({"S:250-fake", "S:250 AUTH LOGIN"}) << int(atLogin)
            << int(MailSecurity::StartTls) << 0 << "does not offer STARTTLS";
    }
    void connectFails() {
        QFETCH(QStringList, script);
        QFETCH(int, auth);
        QFETCH(int, security);
        QFETCH(int, timeoutMs);
        QFETCH(QString, says);
        FakeMailServer server(script);
        SmtpClient client;
        configure(client, server.port(), TAuthenticationType(auth));
        client.setSecurity(MailSecurity(security));
        if (timeoutMs > 0)
            client.setReadTimeout(timeoutMs);
        try {
            client.Connect();
            QFAIL("connected");
        } catch (const Error& e) {
            // replace fills %1 in the fetched copy with the port; the error only has to contain
            // the expected text, and the full message is shown if it does not.
            QVERIFY2(e.message().contains(
                         says.replace(QStringLiteral("%1"), QString::number(server.port()))),
                     qPrintable(e.message()));
        }
        QVERIFY(!client.Connected());
        QCOMPARE(server.finish(), QString());
    }

    // STARTTLS with a certificate from a CA the client was told to trust; hello again after it.
    void startTlsWithTrustedCa() {
        FakeMailServer server(
            greet({"S:250-fake", "S:250 STARTTLS"}) +
                QStringList{"C:STARTTLS", "S:220 2.0.0 Ready to start TLS", "TLS",
                            "C:EHLO norvane.test", "S:250-fake", "S:250 AUTH PLAIN"} +
                send(plain()),
            {TestSupport::dataPath("mail/server.crt"), TestSupport::dataPath("mail/server.key")});
        SmtpClient client;
        configure(client, server.port(), atLogin);
        client.setSecurity(MailSecurity::StartTls);
        client.setCaCertificates(QSslCertificate::fromPath(TestSupport::dataPath("mail/ca.crt")));
        client.Connect();
        QVERIFY(client.isEncrypted());
        QCOMPARE(client.authSchemes(), QStringList{"PLAIN"});
        sendOne(client);
        client.Disconnect();
        QCOMPARE(server.finish(), QString());
    }

    // Both rows must fail: a self-signed certificate is refused even with the fixture CA trusted,
    // and a CA-signed certificate is refused when that CA is not trusted.
    void untrustedCertificateIsRefused_data() {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<bool>("trustFixtureCa");
        QTest::newRow("self-signed") << QString("selfsigned") << true;
        QTest::newRow("CA not trusted") << QString("server") << false;
    }
    // With MailSecurity::Tls the handshake starts at connect, so the empty script has no SMTP
    // lines; the error must start with the refusal text including the port.
    void untrustedCertificateIsRefused() {
        QFETCH(QString, certificate);
        QFETCH(bool, trustFixtureCa);
        FakeMailServer server({}, {TestSupport::dataPath("mail/" + certificate + ".crt"),
                                   TestSupport::dataPath("mail/" + certificate + ".key"), true});
        SmtpClient client;
        configure(client, server.port(), atNone);
        client.setSecurity(MailSecurity::Tls);
        if (trustFixtureCa)
            client.setCaCertificates(
                QSslCertificate::fromPath(TestSupport::dataPath("mail/ca.crt")));
        try {
            client.Connect();
            QFAIL("an untrusted certificate was accepted");
        } catch (const Error& e) {
            QVERIFY2(e.message().startsWith(
                         QStringLiteral(
                             "The secure connection to the SMTP server 127.0.0.1:%1 was refused: ")
                             .arg(server.port())),
                     qPrintable(e.message()));
        }
        QVERIFY(!client.Connected());
        server.finish();
    }

    // Listening on port 0 lets the system pick a free port; the probe closes at the end of the
    // block, so nothing listens there when the client connects, and Connect must fail with the
    // port in its message.
    void connectionRefused() {
        quint16 port = 0;
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        SmtpClient client;
        configure(client, port, atNone);
        try {
            client.Connect();
            QFAIL("connected to a closed port");
        } catch (const Error& e) {
            QVERIFY2(
                e.message().startsWith(
                    QStringLiteral("Cannot connect to the SMTP server 127.0.0.1:%1: ").arg(port)),
                qPrintable(e.message()));
        }
    }
};

// Runs every private slot as a test without creating a GUI application.
QTEST_GUILESS_MAIN(TestSmtpSession)
#include "tst_smtp_session.moc"
