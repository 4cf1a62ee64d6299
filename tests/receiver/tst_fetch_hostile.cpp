/*
 * Tests that MailFetch holds up against a scripted FakeMailServer that lies about its message
 * count or sends a line too long to read. Each slot builds a script with ScriptedPop3::login, runs
 * one FetchMail into a temporary inbox, and then checks the outcome. An empty string from
 * server.finish() shows that the client sent exactly the scripted commands, in order. checkMail
 * supplies the body of a RETR reply: a check whose single attachment is saved into the inbox and
 * handed to the opener callback.
 */
#include "CashelTestSupport.h"
#include "FakeMailServer.h"
#include "MailFetch.h"
#include "core/Error.h"
#include "mail/LineReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using CashelTest::scriptedPop3Account;
using ScriptedPop3::login;

// A Drafton mail with one attachment "check.$$$" holding "hello".
QStringList checkMail() {
    // "S:" lines are sent by the fake server and "C:" lines are commands it expects. The final
    // "S:." ends the multi-line reply, so the "+OK" status line is added separately by the caller.
    return {"S:Subject: Drafton Check",
            "S:MIME-Version: 1.0",
            "S:Content-Type: multipart/mixed; boundary=\"b1\"",
            "S:",
            "S:--b1",
            "S:Content-Type: text/plain",
            "S:",
            "S:A check for you.",
            "S:--b1",
            "S:Content-Type: application/octet-stream; name=\"check.$$$\"",
            "S:Content-Disposition: attachment; filename=\"check.$$$\"",
            "S:Content-Transfer-Encoding: base64",
            "S:",
            "S:aGVsbG8=",
            "S:--b1--",
            "S:."};
}
} // namespace

// The fetch against servers that lie or send too much.
class TestFetchHostile : public QObject {
    Q_OBJECT

private slots:
    // The script has only one TOP exchange, so a client that trusted STAT's count and asked for
    // more messages would send commands the server does not expect.
    void messageCountComesFromTheListing() {
        // STAT claims two thousand million messages; LIST (for a server without UIDL) shows
        // the one there is.
        FakeMailServer server(login({"C:STAT", "S:+OK 2147483647 1", "C:UIDL", "S:-ERR", "C:LIST",
                                     "S:+OK", "S:1 120", "S:.", "C:CAPA", "S:-ERR", "C:TOP 1 0",
                                     "S:+OK", "S:Subject: hello", "S:", "S:."}));
        QTemporaryDir in;
        MailFetch fetch;
        // The result is 0 because the one message's header says "hello" rather than the check
        // subject, so no RETR is scripted.
        QCOMPARE(
            fetch.FetchMail(scriptedPop3Account(server.port()), in.path(), [](const QString&) {}),
            0);
        QCOMPARE(server.finish(), QString());
    }

    void overLongMessageIsSkipped() {
        // Message 1 has a line over the line limit; message 2 is a check. A ".part" planted as a
        // link to a file outside the inbox is never written through.
        QTemporaryDir in;
        QTemporaryDir outside;
        const QString victim = outside.filePath(QStringLiteral("victim"));
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("untouched");
        v.close();
        // This symlink sits where the ".part" file for "check.$$$" would go. The final assertions
        // prove that the victim file keeps its text and that the saved file is not a link.
        QVERIFY(QFile::link(victim, in.filePath(QStringLiteral("check.$$$.part"))));

        // The line is 1000 characters past LineReader::kMaxLineLength, so message 1 trips the line
        // limit while message 2 stays normal.
        const QString longLine =
            QStringLiteral("S:") + QString(LineReader::kMaxLineLength + 1000, QLatin1Char('x'));
        FakeMailServer server(login(QStringList{"C:STAT",
                                                "S:+OK 2 9000",
                                                "C:UIDL",
                                                "S:+OK",
                                                "S:1 a",
                                                "S:2 b",
                                                "S:.",
                                                "C:CAPA",
                                                "S:-ERR",
                                                "C:TOP 1 0",
                                                "S:+OK",
                                                "S:Subject: Drafton Check",
                                                "S:",
                                                "S:.",
                                                "C:TOP 2 0",
                                                "S:+OK",
                                                "S:Subject: Drafton Check",
                                                "S:",
                                                "S:.",
                                                "C:RETR 1",
                                                "S:+OK",
                                                "S:Subject: Drafton Check",
                                                "S:",
                                                longLine,
                                                "S:more",
                                                "S:.",
                                                "C:RETR 2",
                                                "S:+OK"} +
                                    checkMail()));
        MailFetch fetch;
        QStringList opened;
        QStringList report;
        const int matched = fetch.FetchMail(
            scriptedPop3Account(server.port()), in.path(),
            [&opened](const QString& p) { opened << p; },
            [&report](const QString& line) { report << line; });
        QCOMPARE(server.finish(), QString());
        // Both TOP headers carry the check subject, so the count of 2 includes message 1 even
        // though its body was skipped.
        QCOMPARE(matched, 2);
        // Exactly one report line is expected: only the skipped message is reported.
        QCOMPARE(report, QStringList{QStringLiteral("Message 1 was skipped: it is larger than 128 "
                                                    "MB or has a line longer than 16 MB.")});
        const QString saved = in.filePath(QStringLiteral("check.$$$"));
        // The opener is called once, with the final name rather than the ".part" one.
        QCOMPARE(opened, QStringList{saved});
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("hello"));
        QVERIFY(!QFileInfo(saved).isSymLink());
        QFile after(victim);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), QByteArray("untouched"));
    }
};

QTEST_GUILESS_MAIN(TestFetchHostile)
#include "tst_fetch_hostile.moc"
