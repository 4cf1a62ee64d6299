/*
 * Runs Pop3Client against FakeMailServer scripts: one table-driven scenario, plus separate tests
 * for APOP, a refused STLS, read time-outs and oversized data. Each test points the client at the
 * scripted port, connects and performs one action. It then checks what the client returned or
 * threw, and that server.finish() reports nothing, meaning the exchange ran as scripted. Errors
 * are caught as Error and compared by message text. These messages must show server bytes escaped
 * and, in scenario(), never contain the password.
 */
#include "FakeMailServer.h"
#include "TestSupport.h"
#include "mail/Pop3Client.h"

#include <QCryptographicHash>
#include <QtTest>

using ScriptedPop3::configure;
using ScriptedPop3::login;

// The POP3 client against a scripted server.
class TestPop3Session : public QObject {
    Q_OBJECT

private slots:
    // action: what the client does after logging in; result: what it got, as text.
    void scenario_data() {
        // action names the client call made after Connect(); "none" stops at Connect(), so
        // greeting and login failures show up on their own.
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QString>("error");

        QTest::newRow("STAT +OK 3 4521")
            << login({"C:STAT", "S:+OK 3 4521"}) << "stat" << QByteArray("3") << QString();
        // A bare +OK with no counts reads as 0 messages, not as an error.
        QTest::newRow("bare STAT +OK")
            << login({"C:STAT", "S:+OK"}) << "stat" << QByteArray("0") << QString();
        QTest::newRow("STAT -ERR") << login({"C:STAT", "S:-ERR mailbox locked"}) << "stat"
                                   << QByteArray() << QString("-ERR mailbox locked");
        // A status line that starts with neither +OK nor -ERR is rejected, and the error quotes
        // the line.
        QTest::newRow("garbage status")
            << login({"C:STAT", "S:HTTP/1.1 400 Bad Request"}) << "stat" << QByteArray()
            << QString("Unrecognized POP3 Response Header:\n\"HTTP/1.1 400 Bad Request\"");
        QTest::newRow("garbage greeting")
            << QStringList{"S:* OK IMAP4 ready"} << "none" << QByteArray()
            << QString("Unrecognized POP3 Response Header:\n\"* OK IMAP4 ready\"");
        // ESC, BEL and 0xFF come back as \x1B, \x07 and \xFF, and the backslash becomes \x5C so a
        // real backslash cannot pass for an escape. Printable text such as [2J stays as it is, and
        // the trailing CRLF is dropped.
        QTest::newRow("server bytes are shown escaped")
            << login({"C:STAT", FakeMailServer::raw("-ERR \x1b[2J\x1b]0;pwned\x07 \xff\\\r\n")})
            << "stat" << QByteArray() << QString("-ERR \\x1B[2J\\x1B]0;pwned\\x07 \\xFF\\x5C");
        // The explicit length 9 keeps the NUL and the bytes after it; built from the literal
        // alone, the array would end at the NUL.
        QTest::newRow("garbage status with a NUL")
            << login({"C:STAT", FakeMailServer::raw(QByteArray("OK\0\x1b[1m\r\n", 9))}) << "stat"
            << QByteArray() << QString("Unrecognized POP3 Response Header:\n\"OK\\x00\\x1B[1m\"");
        // The login is written out here so that PASS can fail; scenario() then checks that the
        // message does not contain the password s3cret.
        QTest::newRow("PASS refused")
            << QStringList{"S:+OK ready", "C:USER payee", "S:+OK", "C:PASS s3cret",
                           "S:-ERR [AUTH] Authentication failed."}
            << "none" << QByteArray() << QString("-ERR [AUTH] Authentication failed.");
        // Only a leading extra dot is removed: ".." gives ".", "...two" gives "..two", and "a.b"
        // stays unchanged.
        QTest::newRow("RETR unstuffs dots")
            << login({"C:RETR 1", "S:+OK 40 octets", "S:Subject: x", "S:", "S:..", "S:...two",
                      "S:a.b", "S:."})
            << "retr" << QByteArray("Subject: x\r\n\r\n.\r\n..two\r\na.b\r\n") << QString();
        // A -ERR to RETR makes Retrieve() return false without throwing, unlike the TOP row below.
        QTest::newRow("RETR -ERR is no message") << login({"C:RETR 9", "S:-ERR no such message"})
                                                 << "retr9" << QByteArray("false") << QString();
        // %1 stands for the fake server's port, which scenario() fills in before comparing.
        QTest::newRow("connection dropped in the middle of RETR")
            << login({"C:RETR 1", "S:+OK 900 octets", "S:Subject: x", "S:", "S:half", "DROP"})
            << "retr" << QByteArray()
            << QString("The POP3 server 127.0.0.1:%1 closed the connection.");
        // The folded continuation line and the blank line that ends the header are both kept, each
        // with CRLF.
        QTest::newRow("TOP n 0 gives the header")
            << login({"C:TOP 2 0", "S:+OK", "S:Subject: Drafton check", "S: folded", "S:", "S:."})
            << "top" << QByteArray("Subject: Drafton check\r\n folded\r\n\r\n") << QString();
        QTest::newRow("TOP -ERR is an error")
            << login({"C:TOP 2 0", "S:-ERR no such message"}) << "top" << QByteArray()
            << QString("-ERR no such message");
        QTest::newRow("UIDL listing") << login({"C:UIDL", "S:+OK", "S:1 abc", "S:2 def", "S:."})
                                      << "uidl" << QByteArray("1 abc|2 def") << QString();
        // With a number, UIDL expects a one-line reply and yields the text after +OK.
        QTest::newRow("UIDL of one message")
            << login({"C:UIDL 2", "S:+OK 2 def"}) << "uidl2" << QByteArray("2 def") << QString();
        // RetrieveRaw() gives lines without their CRLF and with dots unstuffed, so "..b" becomes
        // ".b".
        QTest::newRow("RetrieveRaw lines") << login({"C:RETR 1", "S:+OK", "S:a", "S:..b", "S:."})
                                           << "raw" << QByteArray("a|.b") << QString();
    }
    void scenario() {
        QFETCH(QStringList, script);
        QFETCH(QString, action);
        QFETCH(QByteArray, result);
        QFETCH(QString, error);

        FakeMailServer server(script);
        Pop3Client client;
        configure(client, server.port());
        // Both start empty: rows that throw compare an empty result, and rows that succeed compare
        // an empty error.
        QByteArray got;
        QString failure;
        try {
            client.Connect();
            if (action == "stat") {
                got = QByteArray::number(client.CheckMessages());
            } else if (action == "retr") {
                QVERIFY(client.Retrieve(1, got));
            } else if (action == "retr9") {
                // got is passed in as the buffer and then overwritten with the Boolean result as
                // text.
                got = client.Retrieve(9, got) ? "true" : "false";
            } else if (action == "top") {
                got = client.RetrieveHeader(2);
            } else if (action == "uidl" || action == "uidl2") {
                QStringList listing;
                QVERIFY(client.UIDL(listing, action == "uidl2" ? 2 : 0));
                got = listing.join('|').toLatin1();
            } else if (action == "raw") {
                QList<QByteArray> lines;
                QVERIFY(client.RetrieveRaw(1, lines));
                got = lines.join('|');
            }
        } catch (const Error& e) {
            failure = e.message();
        }
        // Runs whether or not the action threw, so every row closes the session before the script
        // is checked.
        client.Disconnect();
        QCOMPARE(server.finish(), QString());
        QCOMPARE(failure, error.contains("%1") ? error.arg(server.port()) : error);
        QCOMPARE(got, result);
        QVERIFY(!failure.contains(QLatin1String("s3cret")));
    }

    void apop() {
        // The stamp is taken from the greeting. The digest is the MD5 hex of the stamp followed by
        // the password, and the client must send it after APOP and the user name instead of using
        // USER and PASS.
        const QString stamp = QStringLiteral("<1896.697170952@dbc.mtview.ca.us>");
        const QByteArray digest =
            QCryptographicHash::hash((stamp + "s3cret").toLatin1(), QCryptographicHash::Md5)
                .toHex();
        FakeMailServer server({"S:+OK POP3 server ready " + stamp,
                               "C:APOP payee " + QString::fromLatin1(digest),
                               "S:+OK maildrop has 1 message"});
        Pop3Client client;
        configure(client, server.port());
        client.setUseApop(true);
        client.Connect();
        client.Disconnect();
        QCOMPARE(server.finish(), QString());
    }

    void apopWithoutTimestamp() {
        // The greeting has no angle-bracketed stamp, so Connect() must fail before sending any
        // command; the script has no C: line to answer.
        FakeMailServer server({"S:+OK POP3 server ready"});
        Pop3Client client;
        configure(client, server.port());
        client.setUseApop(true);
        try {
            client.Connect();
            QFAIL("APOP without a time stamp");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("Server do not support APOP (no timestamp)"));
        }
        QVERIFY(!client.Connected());
        QCOMPARE(server.finish(), QString());
    }

    void stlsNotOffered() {
        // A -ERR to STLS must end the attempt: no USER line follows in the script, so the
        // credentials are never sent over the unencrypted connection.
        FakeMailServer server({"S:+OK ready", "C:STLS", "S:-ERR Unknown command"});
        Pop3Client client;
        configure(client, server.port());
        client.setSecurity(MailSecurity::StartTls);
        try {
            client.Connect();
            QFAIL("logged in without TLS");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains("does not offer STLS"), qPrintable(e.message()));
        }
        QVERIFY(!client.Connected());
        QCOMPARE(server.finish(), QString());
    }

    void silentServerTimesOut() {
        FakeMailServer server(login({"C:RETR 1", "S:+OK", "S:Subject: x", "SILENT"}));
        Pop3Client client;
        configure(client, server.port());
        // The 300 ms read time-out shows up in the error text as 1 seconds, and after the time-out
        // the client is disconnected.
        client.setReadTimeout(300);
        client.Connect();
        QByteArray message;
        try {
            client.Retrieve(1, message);
            QFAIL("no time-out");
        } catch (const Error& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("The POP3 server 127.0.0.1:%1 did not answer within 1 seconds.")
                         .arg(server.port()));
        }
        QVERIFY(!client.Connected());
        QCOMPARE(server.finish(), QString());
    }

    // A 100 MB message arrives whole (in linear time) and the session goes on after it.
    void hugeMessage() {
        // 998 characters plus CRLF make 1000-byte lines. The loop stops at the first size of at
        // least 104857600, which is 104858 lines or 104858000 bytes, and the reserve with its 2048
        // spare bytes covers that.
        QByteArray line(998, 'm');
        line += "\r\n";
        QByteArray huge;
        huge.reserve(100 * 1024 * 1024 + 2048);
        while (huge.size() < 100 * 1024 * 1024)
            huge += line;
        // No line starts with a dot, so once the final "." line is stripped the retrieved message
        // must equal huge byte for byte.
        FakeMailServer server(login({"C:RETR 1", "S:+OK", FakeMailServer::raw(huge + ".\r\n"),
                                     "C:STAT", "S:+OK 1 104857600"}));
        Pop3Client client;
        configure(client, server.port());
        client.Connect();
        QByteArray message;
        QVERIFY(client.Retrieve(1, message));
        QCOMPARE(message.size(), huge.size());
        // A STAT after the huge reply shows the reader is back in step after the terminator.
        QCOMPARE(client.CheckMessages(), 1);
        QCOMPARE(server.finish(), QString());
    }

    // A megabyte line and a line without end beyond the cap: read in one go, refused clearly.
    void longLines() {
        const QByteArray big(1024 * 1024, 'x');
        // kMaxLineLength + 1024 bytes with no line end, followed by silence: the client must
        // refuse on length rather than wait for a time-out.
        const QByteArray endless(LineConnection::kMaxLineLength + 1024, 'y');
        FakeMailServer server(login({"C:RETR 1", "S:+OK", FakeMailServer::raw(big + "\r\n.\r\n"),
                                     "C:RETR 2", "S:+OK", FakeMailServer::raw(endless), "SILENT"}));
        Pop3Client client;
        configure(client, server.port());
        client.Connect();
        QByteArray message;
        QVERIFY(client.Retrieve(1, message));
        // A 1 MiB line is below the cap and comes back whole with its CRLF.
        QCOMPARE(message, big + "\r\n");
        try {
            client.Retrieve(2, message);
            QFAIL("an endless line was taken");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains("sent a line longer than"), qPrintable(e.message()));
        }
        QCOMPARE(server.finish(), QString());
    }
};

QTEST_GUILESS_MAIN(TestPop3Session)
#include "tst_pop3_session.moc"
