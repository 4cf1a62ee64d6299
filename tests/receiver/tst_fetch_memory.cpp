#include "../mail/FakeMailServer.h"
#include "MailFetch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
Pop3Account account(quint16 port) {
    Pop3Account a;
    a.host = QStringLiteral("127.0.0.1");
    a.port = port;
    a.userName = QStringLiteral("payee");
    a.password = QStringLiteral("s3cret");
    a.timeoutMs = 20000;
    return a;
}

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
    QStringList s{"S:+OK fake ready",
                  "C:USER payee",
                  "S:+OK",
                  "C:PASS s3cret",
                  "S:+OK",
                  "C:STAT",
                  QStringLiteral("S:+OK %1 0").arg(uidl.size()),
                  "C:UIDL"};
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

// A Check Mail after one that listed `last` messages: STAT, then "UIDL n" for the last and the
// first of them, and each one after, as `box` ("n id" lines) answers. `more` stands between the
// login and CAPA where the client falls back to a whole listing.
QStringList quick(const QStringList& box, int last, const QStringList& reads,
                  const QStringList& more = {}) {
    QStringList s{"S:+OK fake ready",
                  "C:USER payee",
                  "S:+OK",
                  "C:PASS s3cret",
                  "S:+OK",
                  "C:STAT",
                  QStringLiteral("S:+OK %1 0").arg(box.size())};
    QList<int> asked{last};
    if (last > 1)
        asked << 1;
    for (int n = last + 1; n <= box.size(); ++n)
        asked << n;
    for (int n : asked)
        s << QStringLiteral("C:UIDL %1").arg(n) << QStringLiteral("S:+OK ") + box.value(n - 1);
    return s + more + QStringList{"C:CAPA", "S:-ERR"} + reads + QStringList{"C:QUIT", "NEXT"};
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
        // sends neither TOP nor RETR, nor lists the mailbox again; a message added after it is
        // read, and only that one.
        const QStringList first{"1 a", "2 b"};
        const QStringList third{"1 a", "2 b", "3 c"};
        FakeMailServer server(
            sessions(session(first, top(1, "Drafton Check") + top(2, "Lunch") + retr(1)) +
                     quick(first, 2, {}) + quick(third, 2, top(3, "Drafton Check") + retr(3))));
        QCOMPARE(fetch(server.port()), 1);
        QCOMPARE(fetch(server.port()), 0);
        QCOMPARE(fetch(server.port()), 1);
        QCOMPARE(server.finish(), QString());
        QCOMPARE(m_opened, QStringList(2, m_in->filePath(QStringLiteral("check.$$$"))));
        QCOMPARE(keptIds(), QByteArray("+ a\n+ b\n+ c\n"));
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
                                       quick(box, 1, top(1, "Drafton Check") + retr(1)) +
                                       quick(box, 1, {})));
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
        FakeMailServer server(sessions(session(box, all) + session(box, all) + quick(box, 2, {})));
        QCOMPARE(fetch(server.port()), 1);
        QCOMPARE(fetch(server.port(), true), 1);
        QCOMPARE(fetch(server.port()), 0);
        QCOMPARE(server.finish(), QString());
    }

    void messagesGoneFromTheServerAreForgotten() {
        // "a" is deleted between the first two fetches, so what is kept no longer names it: the
        // same id listed again later is a message to read.
        // Fewer messages than last time: the whole mailbox is listed again.
        FakeMailServer server(sessions(
            session({"1 a", "2 b"}, top(1, "Drafton Check") + top(2, "Lunch") + retr(1)) +
            session({"1 b"}, {}) + quick({"1 b", "2 a"}, 1, top(2, "Drafton Check") + retr(2))));
        QCOMPARE(fetch(server.port()), 1);
        QCOMPARE(fetch(server.port()), 0);
        QCOMPARE(keptIds(), QByteArray("+ b\n"));
        QCOMPARE(fetch(server.port()), 1);
        QCOMPARE(server.finish(), QString());
        QCOMPARE(keptIds(), QByteArray("+ b\n+ a\n"));
    }

    void changedMailboxIsListedWhole_data() {
        QTest::addColumn<QStringList>("fallBack");
        QTest::addColumn<QStringList>("box");
        QTest::addColumn<QList<int>>("read");
        // The last message of the earlier listing now has another id.
        QTest::newRow("last message changed")
            << QStringList{"C:UIDL 2", "S:+OK 2 c"} << QStringList{"1 a", "2 c"} << QList<int>{2};
        // The same last message, but the first is another: something was removed before it.
        QTest::newRow("first message changed")
            << QStringList{"C:UIDL 2", "S:+OK 2 b", "C:UIDL 1", "S:+OK 1 x"}
            << QStringList{"1 x", "2 b"} << QList<int>{1};
        // A new message with an id already in the mailbox: in the whole listing neither of the
        // two is recognised, so both are read.
        QTest::newRow("new message repeats an id")
            << QStringList{"C:UIDL 2",  "S:+OK 2 b", "C:UIDL 1",
                           "S:+OK 1 a", "C:UIDL 3",  "S:+OK 3 a"}
            << QStringList{"1 a", "2 b", "3 a"} << QList<int>{1, 3};
        QTest::newRow("no UIDL n") << QStringList{"C:UIDL 2", "S:-ERR not here"}
                                   << QStringList{"1 a", "2 b"} << QList<int>{};
        QTest::newRow("reply for another number")
            << QStringList{"C:UIDL 2", "S:+OK 1 b"} << QStringList{"1 a", "2 b"} << QList<int>{};
    }
    void changedMailboxIsListedWhole() {
        // When the kept listing cannot be confirmed, the whole mailbox is listed and what is
        // read follows from that listing alone.
        QFETCH(QStringList, fallBack);
        QFETCH(QStringList, box);
        QFETCH(QList<int>, read);
        QStringList reads;
        for (int n : read)
            reads += top(n, "Drafton Check");
        for (int n : read)
            reads += retr(n);
        QStringList second = session(box, reads);
        const qsizetype at = second.indexOf(QStringLiteral("C:UIDL"));
        for (qsizetype i = 0; i < fallBack.size(); ++i)
            second.insert(at + i, fallBack.at(i));
        FakeMailServer server(sessions(
            session({"1 a", "2 b"}, top(1, "Drafton Check") + top(2, "Lunch") + retr(1)) + second));
        QCOMPARE(fetch(server.port()), 1);
        QCOMPARE(fetch(server.port()), int(read.size()));
        QCOMPARE(server.finish(), QString());
    }

    void keptFileCutShort() {
        // The machine stopped while the file was written: what it still names is not read
        // again, and the rest of the mailbox is listed whole.
        const QStringList box{"1 a", "2 b"};
        FakeMailServer server(
            sessions(session(box, top(1, "Drafton Check") + top(2, "Lunch") + retr(1)) +
                     session(box, top(2, "Lunch")) + quick(box, 2, {})));
        QCOMPARE(fetch(server.port()), 1);
        QCOMPARE(keptIds(), QByteArray("+ a\n+ b\n"));
        QFile kept(QDir(m_memory->path())
                       .filePath(QDir(m_memory->path()).entryList(QDir::Files).value(0)));
        QVERIFY(kept.resize(6)); // "+ a\n+ "
        QCOMPARE(fetch(server.port()), 0);
        QCOMPARE(fetch(server.port()), 0);
        QCOMPARE(server.finish(), QString());
    }

    void manyNewMessagesAreListedWhole() {
        // Past a few dozen new messages one listing is cheaper than a command for each.
        const QStringList first{"1 a"};
        QStringList box = first;
        for (int n = 2; n <= 70; ++n)
            box << QStringLiteral("%1 id%1").arg(n);
        QStringList reads;
        for (int n = 2; n <= 70; ++n)
            reads += top(n, "Lunch");
        FakeMailServer server(
            sessions(session(first, top(1, "Lunch")) + session(box, reads) + quick(box, 70, {})));
        QCOMPARE(fetch(server.port()), 0);
        QCOMPARE(fetch(server.port()), 0);
        QCOMPARE(fetch(server.port()), 0);
        QCOMPARE(server.finish(), QString());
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
        return fetch.FetchMail(account(port), m_in->path(), [this](const QString& path) {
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
