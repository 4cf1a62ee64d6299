/*
 * Checks that Pop3Client sends TOP and RETR in batches when CAPA lists PIPELINING and one at a
 * time otherwise, using FakeMailServer scripts in which "C:" lines are the commands the server
 * expects and "S:" lines are its answers, plus one run against a live server. Each test connects
 * and may call Capabilities(), which sets pipelining(). It then drives Listings() through run(),
 * which turns every callback into a string that can be compared. The scripted tests end with
 * server.finish(), and an empty QString from it is the pass condition.
 */
#include "FakeMailServer.h"
#include "TestSupport.h"
#include "core/Error.h"
#include "mail/Pop3Client.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QtTest>

// TOP and RETR in batches (RFC 2449 PIPELINING) when the server announces it, one by one when
// it does not; the same replies either way.
using ScriptedPop3::login;
using TestSupport::env;

class TestPop3Pipelining : public QObject {
    Q_OBJECT

    static void configure(Pop3Client& client, quint16 port) {
        ScriptedPop3::configure(client, port, 5000);
    }
    // Every reply as "number:ok:text" for comparing.
    static QStringList run(Pop3Client& client, const QByteArray& verb, const QList<int>& numbers,
                           const QByteArray& suffix = {}) {
        QStringList replies;
        // The false argument makes a -ERR reach the callback with ok false instead of throwing, as
        // the "3:0:" entry in the first test shows; errorWithRepliesOutstandingClosesTheConnection
        // passes true instead.
        client.Listings(verb, numbers, suffix, false,
                        [&replies](int number, bool ok, QByteArray&& text) {
                            // ok prints as 1 or 0, and the text keeps CRLF line ends with
                            // dot-stuffing removed, so the reply lines "one" and "..dot" become
                            // "one\r\n.dot\r\n".
                            replies << QStringLiteral("%1:%2:%3")
                                           .arg(number)
                                           .arg(ok)
                                           .arg(QString::fromLatin1(text));
                        });
        return replies;
    }

private slots:
    // Message 3 fails in the middle of the batch, yet its -ERR must still be paired with number 3
    // and the next reply with number 4, so replies are matched to commands in the order they were
    // sent.
    void commandsGoOutAheadOfTheirReplies() {
        // The server reads all three commands before it answers the first: a client waiting
        // for each reply would stall here.
        FakeMailServer server(
            login({"C:CAPA", "S:+OK", "S:TOP", "S:PIPELINING", "S:UIDL", "S:.", "C:RETR 1",
                   "C:RETR 3", "C:RETR 4", "S:+OK", "S:one", "S:..dot", "S:.",
                   "S:-ERR no such message", "S:+OK", "S:four", "S:."}));
        Pop3Client client;
        configure(client, server.port());
        client.Connect();
        QStringList capabilities;
        QVERIFY(client.Capabilities(capabilities));
        // pipelining() is true here because Capabilities() parsed a CAPA list that contains
        // PIPELINING.
        QVERIFY(client.pipelining());
        QCOMPARE(capabilities, QStringList({"TOP", "PIPELINING", "UIDL"}));
        QCOMPARE(run(client, "RETR", {1, 3, 4}),
                 QStringList({"1:1:one\r\n.dot\r\n", "3:0:", "4:1:four\r\n"}));
        client.Disconnect();
        QCOMPARE(server.finish(), QString());
    }

    // Both a CAPA list without PIPELINING and a server that rejects CAPA must leave pipelining
    // off.
    void oneByOneWithoutPipelining_data() {
        QTest::addColumn<QStringList>("capa");
        QTest::newRow("CAPA without PIPELINING") << QStringList{"S:+OK", "S:TOP", "S:."};
        QTest::newRow("CAPA unknown") << QStringList{"S:-ERR unknown command"};
    }
    void oneByOneWithoutPipelining() {
        QFETCH(QStringList, capa);
        FakeMailServer server(login(QStringList{"C:CAPA"} + capa +
                                    QStringList{"C:TOP 1 0", "S:+OK", "S:Subject: a", "S:.",
                                                "C:TOP 2 0", "S:+OK", "S:Subject: b", "S:."}));
        Pop3Client client;
        configure(client, server.port());
        client.Connect();
        QStringList capabilities;
        // Called only for its effect on pipelining(); its return value is ignored because in the
        // second row CAPA fails.
        client.Capabilities(capabilities);
        QVERIFY(!client.pipelining());
        // The " 0" suffix goes after each number and produces "TOP 1 0", which asks for the header
        // and no body lines.
        QCOMPARE(run(client, "TOP", {1, 2}, " 0"),
                 QStringList({"1:1:Subject: a\r\n", "2:1:Subject: b\r\n"}));
        client.Disconnect();
        QCOMPARE(server.finish(), QString());
    }

    void errorWithRepliesOutstandingClosesTheConnection() {
        // After the -ERR the server says nothing more, so the expected ProtocolError has to come
        // from the first reply alone and not from waiting on the outstanding TOP 2 0.
        FakeMailServer server(login({"C:CAPA", "S:+OK", "S:PIPELINING", "S:.", "C:TOP 1 0",
                                     "C:TOP 2 0", "S:-ERR no such message", "SILENT"}));
        Pop3Client client;
        configure(client, server.port());
        client.Connect();
        QStringList capabilities;
        client.Capabilities(capabilities);
        // With true as the fourth argument, a -ERR throws instead of reaching the callback.
        // Because a second reply is still pending, the client must drop the connection rather than
        // keep a stream whose replies no longer line up.
        QVERIFY_THROWS_EXCEPTION(ProtocolError, client.Listings("TOP", {1, 2}, " 0", true,
                                                                [](int, bool, QByteArray&&) {}));
        QVERIFY(!client.Connected());
    }

    // Dovecot announces PIPELINING: more messages than one batch, pipelined and one by one,
    // give the same replies.
    void realServerGivesTheSameReplies() {
        const TestSupport::Mailbox box = TestSupport::addMailbox(QStringLiteral("pop3_pipelining"));
        if (box.isNull())
            QSKIP("The test mail servers are not running (start them with ./test).");
        TestSupport::emptyMaildir(box.maildir);
        // Message i holds "line " repeated i*20 times and then ".dot line", which needs
        // dot-stuffing on the wire; message 42 therefore carries 840 repetitions, or 4200 bytes,
        // before that last line.
        constexpr int kMessages = 150;
        for (int i = 1; i <= kMessages; ++i)
            QVERIFY(TestSupport::deliverToMaildir(
                box.maildir, "From: a@example.com\nSubject: message " + QByteArray::number(i) +
                                 "\n\n" + QByteArray("line ").repeated(i * 20) + "\n.dot line\n"));
        QList<int> all;
        // Numbers 151 and 152 do not exist, so both runs must end with "151:0:" and "152:0:".
        for (int i = 1; i <= kMessages + 2; ++i) // the last two do not exist
            all << i;

        // Only the askCapa run calls Capabilities(), which switches pipelining() on; the other run
        // is the one-by-one reference that the pipelined results are compared with.
        auto fetch = [&](bool askCapa, QStringList& tops, QStringList& retrs) {
            Pop3Client client;
            client.setHost(env("NORVANE_TEST_HOST"));
            client.setPort(TestSupport::envPort("NORVANE_TEST_POP3_PORT"));
            client.setUserName(box.user);
            client.setPassword(box.password);
            client.setReadTimeout(20000);
            client.Connect();
            // Exactly 150 also shows that the maildir was emptied before delivery.
            QCOMPARE(client.CheckMessages(), kMessages);
            if (askCapa) {
                QStringList capabilities;
                QVERIFY(client.Capabilities(capabilities));
                QVERIFY(client.pipelining());
            }
            tops = run(client, "TOP", all, " 0");
            retrs = run(client, "RETR", all);
            client.Disconnect();
        };
        QStringList pipelinedTops, pipelinedRetrs, singleTops, singleRetrs;
        fetch(true, pipelinedTops, pipelinedRetrs);
        fetch(false, singleTops, singleRetrs);
        QCOMPARE(pipelinedTops.size(), kMessages + 2);
        // Index 41 holds message 42 because results keep the order of the requested numbers.
        QVERIFY(pipelinedTops[41].startsWith(QStringLiteral("42:1:")));
        QVERIFY(pipelinedTops[41].contains(QStringLiteral("Subject: message 42\r\n")));
        // The last body line comes back with its stuffed dot removed and with CRLF.
        QVERIFY(pipelinedRetrs[41].endsWith(QStringLiteral("\r\n.dot line\r\n")));
        QCOMPARE(pipelinedRetrs.last(), QStringLiteral("%1:0:").arg(kMessages + 2));
        QCOMPARE(pipelinedTops, singleTops);
        QCOMPARE(pipelinedRetrs, singleRetrs);
    }
};

QTEST_GUILESS_MAIN(TestPop3Pipelining)
#include "tst_pop3_pipelining.moc"
