#include "CashelTestSupport.h"
#include "FakeMailServer.h"
#include "MailFetch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A Drafton mail with one attachment "check.$$$" holding "hello".
QStringList checkMail() {
    return {"S:+OK",
            "S:Subject: Drafton Check",
            "S:MIME-Version: 1.0",
            "S:Content-Type: multipart/mixed; boundary=\"b1\"",
            "S:",
            "S:--b1",
            "S:Content-Type: application/octet-stream; name=\"check.$$$\"",
            "S:Content-Disposition: attachment; filename=\"check.$$$\"",
            "S:Content-Transfer-Encoding: base64",
            "S:",
            "S:aGVsbG8=",
            "S:--b1--",
            "S:."};
}

QStringList header(const char* subject) {
    return {"S:+OK", QStringLiteral("S:Subject: %1").arg(QLatin1String(subject)), "S:", "S:."};
}

// One Check Mail: login, STAT, the UIDL listing given as "n id" lines (or none: the server does
// not know UIDL and lists with LIST), CAPA without PIPELINING, then `reads`: the TOP and RETR
// exchanges the client must have. The session ends with the client's QUIT, and the next one is
// on a new connection.
QStringList session(const QStringList& uidl, const QStringList& reads) {
    QStringList s =
        ScriptedPop3::login({"C:STAT", QStringLiteral("S:+OK %1 0").arg(uidl.size()), "C:UIDL"});
    if (uidl.isEmpty()) {
        s << "S:-ERR no UIDL here"
          << "C:LIST"
          << "S:+OK"
          << "S:1 100"
          << "S:2 100"
          << "S:.";
    } else {
        s << "S:+OK";
        for (const QString& line : uidl)
            s << QStringLiteral("S:") + line;
        s << "S:.";
    }
    return s + QStringList{"C:CAPA", "S:-ERR"} + reads + QStringList{"C:QUIT", "NEXT"};
}

// The sessions one after the other: no new connection is awaited after the last.
QStringList sessions(QStringList script) {
    script.removeLast();
    return script;
}

QStringList top(int n, const char* subject) {
    return QStringList{QStringLiteral("C:TOP %1 0").arg(n)} + header(subject);
}
QStringList retr(int n) {
    return QStringList{QStringLiteral("C:RETR %1").arg(n)} + checkMail();
}
} // namespace

// Check Mail reads only what it has not taken in yet (UIDL), against a scripted server that
// checks every command the client sends.
class TestFetchMemory : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_in = std::make_unique<QTemporaryDir>();
        m_memory = std::make_unique<QTemporaryDir>();
    }

    void onlyWhatIsNewIsRead() {
        // Message 1 is a check, 2 is other mail. The second Check Mail over the same mailbox
        // sends neither TOP nor RETR; a message added after it is read, and only that one.
        const QStringList first{"1 a", "2 b"};
        const QStringList third{"1 a", "2 b", "3 c"};
        FakeMailServer server(
            sessions(session(first, top(1, "Drafton Check") + top(2, "Lunch") + retr(1)) +
                     session(first, {}) + session(third, top(3, "Drafton Check") + retr(3))));
        QCOMPARE(fetch(server.port()), 1);
        QCOMPARE(fetch(server.port()), 0);
        QCOMPARE(fetch(server.port()), 1);
        QCOMPARE(server.finish(), QString());
        QCOMPARE(m_opened, QStringList(2, m_in->filePath(QStringLiteral("check.$$$"))));
    }

    void notTakenInIsReadAgain_data() {
        QTest::addColumn<bool>("saved");
        QTest::newRow("attachment could not be saved") << false;
        QTest::newRow("check did not open, waits in In/") << true;
    }
    void notTakenInIsReadAgain() {
        QFETCH(bool, saved);
        const QStringList box{"1 a"};
        // An attachment that cannot be saved is read once more at the end of the same fetch.
        const QStringList again = saved ? QStringList() : retr(1);
        FakeMailServer server(sessions(session(box, top(1, "Drafton Check") + retr(1) + again) +
                                       session(box, top(1, "Drafton Check") + retr(1)) +
                                       session(box, {})));
        const QString path = m_in->filePath(QStringLiteral("check.$$$"));
        if (!saved)
            QVERIFY(QDir().mkdir(path)); // a folder in the way: the file cannot be written
        m_intakeFails = saved;
        QCOMPARE(fetch(server.port()), 1);
        QVERIFY(QFileInfo(path).isDir() != saved);
        QVERIFY(saved ? QFile::remove(path) : QDir().rmdir(path));
        m_intakeFails = false;
        QCOMPARE(fetch(server.port()), 1);
        QCOMPARE(fetch(server.port()), 0);
        QCOMPARE(server.finish(), QString());
    }

    void readAllReadsEverything() {
        const QStringList box{"1 a", "2 b"};
        const QStringList all = top(1, "Drafton Check") + top(2, "Lunch") + retr(1);
        FakeMailServer server(sessions(session(box, all) + session(box, all) + session(box, {})));
        QCOMPARE(fetch(server.port()), 1);
        QCOMPARE(fetch(server.port(), true), 1);
        QCOMPARE(fetch(server.port()), 0);
        QCOMPARE(server.finish(), QString());
    }

    void messagesGoneFromTheServerAreForgotten() {
        // "a" is deleted between the first two fetches, so what is kept no longer names it: the
        // same id listed again later is a message to read.
        FakeMailServer server(sessions(
            session({"1 a", "2 b"}, top(1, "Drafton Check") + top(2, "Lunch") + retr(1)) +
            session({"1 b"}, {}) + session({"1 b", "2 a"}, top(2, "Drafton Check") + retr(2))));
        QCOMPARE(fetch(server.port()), 1);
        QCOMPARE(fetch(server.port()), 0);
        QCOMPARE(keptIds(), QByteArray("b\n"));
        QCOMPARE(fetch(server.port()), 1);
        QCOMPARE(server.finish(), QString());
        QCOMPARE(keptIds(), QByteArray("b\na\n"));
    }

    void unusableIdsAndServersWithoutUidl() {
        // Without UIDL every fetch reads everything (numbers from LIST); an id shared by two
        // messages, or over 70 characters, never hides a message either.
        const QString longId = QStringLiteral("2 ") + QString(71, QLatin1Char('x'));
        const QStringList both =
            top(1, "Drafton Check") + top(2, "Drafton Check") + retr(1) + retr(2);
        FakeMailServer server(
            sessions(session({}, both) + session({}, both) + session({"1 same", "2 same"}, both) +
                     session({"1 same", "2 same"}, both) + session({"1 a", longId}, both) +
                     session({"1 a", longId}, top(2, "Drafton Check") + retr(2))));
        for (int i = 0; i < 6; ++i)
            QCOMPARE(fetch(server.port()), 2 - i / 5);
        QCOMPARE(server.finish(), QString());
    }

private:
    // One Check Mail; the opener stands in for intake, which moves what it takes in out of In/.
    int fetch(quint16 port, bool all = false) {
        MailFetch fetch;
        fetch.setMemoryFolder(m_memory->path());
        fetch.setReadAll(all);
        return fetch.FetchMail(CashelTest::scriptedPop3Account(port), m_in->path(),
                               [this](const QString& path) {
                                   m_opened << path;
                                   if (!m_intakeFails)
                                       QFile::remove(path);
                               });
    }
    QByteArray keptIds() const {
        const QStringList files = QDir(m_memory->path()).entryList(QDir::Files);
        if (files.size() != 1)
            return "files: " + files.join(QLatin1Char(' ')).toUtf8();
        QFile f(QDir(m_memory->path()).filePath(files.first()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::unique_ptr<QTemporaryDir> m_in;
    std::unique_ptr<QTemporaryDir> m_memory;
    QStringList m_opened;
    bool m_intakeFails = false;
};

QTEST_GUILESS_MAIN(TestFetchMemory)
#include "tst_fetch_memory.moc"
