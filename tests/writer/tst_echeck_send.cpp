// "echeck send": the dispatch of a check without the window, as scripts use it.
#include "TDataModule1.h"
#include "TestSupport.h"
#include "core/DataFolder.h"
#include "settings/ProgramSettings.h"

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

// Runs the echeck program as a child process against a fresh data folder. Each test then checks
// the exit code, stdout, stderr and the check table that the run leaves behind.
class TestEcheckSend : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Every test gets its own temporary home, and useHome points the data folder and settings
        // there, so tables, the Out folder and settings start empty each time.
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        TestSupport::useHome(m_home->path());
        // Posts a payer name and routing code on the source account before any send runs, so every
        // test starts from the same payer.
        TDataModule1 data(DataFolder::databasePath());
        data.tblSourceAccount().editFieldValue(QStringLiteral("AccountName1"),
                                               QStringLiteral("Ada Payer"));
        data.tblSourceAccount().editFieldValue(QStringLiteral("RouteCode"),
                                               QStringLiteral("123456780"));
        data.tblSourceAccount().post();
    }
    // Resetting the pointer deletes the QTemporaryDir, which removes the folder with every table
    // and file the run wrote.
    void cleanup() { m_home.reset(); }

    void sends() {
        const TestSupport::Mailbox box = TestSupport::addMailbox(QStringLiteral("echeck_send"));
        // addMailbox gives a null mailbox when the mail servers are down, and the test is then
        // skipped rather than failed.
        if (box.isNull())
            QSKIP("the test mail servers are not running (./test starts them)");
        writeSettings(qEnvironmentVariableIntValue("NORVANE_TEST_SMTP_NOTLS_PORT"));
        const QString payee = box.address;
        // Structured binding over the ProgramRun result: exit code, captured stdout, captured
        // stderr.
        const auto [code, out, err] = run({"send", "--payee", "Bob", "--email", payee, "--amount",
                                           "7.25", "--memo", "Books", "--date", "2026-12-03"});
        QVERIFY2(code == 0, qPrintable(err));
        // A send prints one line for the check and one for its fee. Each line is "check N PATH" or
        // "fee N PATH", and section(' ', 2) takes every field from the third on, so a path with
        // blanks stays whole: "check 101 /t/Out/a b" gives "/t/Out/a b".
        const QStringList lines = out.trimmed().split(u'\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).startsWith(QLatin1String("check 101 ")));
        QVERIFY(lines.at(1).startsWith(QLatin1String("fee 102 ")));
        QVERIFY(QFileInfo::exists(lines.at(0).section(u' ', 2)));
        QVERIFY(QFileInfo::exists(lines.at(1).section(u' ', 2)));
        TDataModule1 data(DataFolder::databasePath());
        const auto rows = data.checkRows();
        QCOMPARE(rows.size(), 2);
        // The check and its fee share check number 101, and both carry Status 1 after a successful
        // mail. An amount of 7.25 is stored as 72500, ten thousand units per whole unit.
        for (const auto& row : rows) {
            QCOMPARE(row.Status, 1);
            QCOMPARE(row.CheckNumber, 101);
            QCOMPARE(row.Amount, qint64(72500));
            QCOMPARE(row.CheckDate, QDate(2026, 12, 3));
            QCOMPARE(row.Memo1, QStringLiteral("Books"));
        }
        // The next send skips the fee's number; an address typed with blanks around it is
        // used trimmed.
        const auto second =
            run({"send", "--payee", "Carl", "--email", " " + payee + " \t", "--amount", "1.00"});
        QVERIFY2(second.code == 0, qPrintable(second.err));
        const QStringList more = second.out.trimmed().split(u'\n');
        QVERIFY2(more.value(0).startsWith(QLatin1String("check 103 ")), qPrintable(second.out));
        QVERIFY(more.value(1).startsWith(QLatin1String("fee 104 ")));
        TDataModule1 after(DataFolder::databasePath());
        // PayeeEmail of the last row equals the bare address, so the blanks and tab around the
        // typed one were dropped before storing.
        QCOMPARE(after.checkRows().last().PayeeEmail, payee);
        QCOMPARE(after.NextCheckNumber(), 105);
    }

    // A check that cannot go (an address that is not one plain mailbox, a zero amount) stops the
    // send before anything is written or any connection is made.
    void refusesABadCheck_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QStringList>("says");
        // Builds the two fragments stderr must contain for a refused address: the fixed prefix
        // quoting the address as typed, and the reason.
        const auto address = [](const QString& email, const QString& why) {
            return QStringList{
                QStringLiteral("The email address \"%1\" cannot be used: ").arg(email), why};
        };
        QTest::newRow("display name")
            << "Charles <payee@example.org>"
            << "3" << address("Charles <payee@example.org>", "a name or angle brackets");
        QTest::newRow("no dot in domain") << "payee@example"
                                          << "3" << address("payee@example", "at least one dot");
        QTest::newRow("two addresses")
            << "a@example.org, b@example.org"
            << "3" << address("a@example.org, b@example.org", "one address only");
        QTest::newRow("zero amount") << "bob@x"
                                     << "0" << QStringList{"The check amount is ZERO."};
    }
    void refusesABadCheck() {
        QFETCH(QString, email);
        QFETCH(QString, amount);
        QFETCH(QStringList, says);
        // The settings get this listening port as SMTP. waitForNewConnection(0) below is false
        // only if no client connected, so a refusal happened before any dial.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        writeSettings(server.serverPort());
        const auto [code, out, err] =
            run({"send", "--payee", "Bob", "--email", email, "--amount", amount});
        // Exit code 2 is the refusal, and each expected fragment must appear somewhere in stderr.
        QCOMPARE(code, 2);
        for (const QString& part : says)
            QVERIFY2(err.contains(part), qPrintable(err));
        QVERIFY(!server.waitForNewConnection(0));
        QVERIFY(QDir(DataFolder::outFolder()).entryList(QDir::Files).isEmpty());
        TDataModule1 data(DataFolder::databasePath());
        QVERIFY(data.checkRows().isEmpty());
    }

    void failedMailIsNotRecordedAsSent() {
        // Listening and then closing yields a local port that nothing listens on any more, so the
        // mail connection fails.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const int port = closed.serverPort();
        closed.close();
        writeSettings(port);
        const auto [code, out, err] =
            run({"send", "--payee", "Bob", "--email", "bob@x.example", "--amount", "3"});
        QCOMPARE(code, 2);
        QVERIFY2(err.contains(QLatin1String("Neither the fee mail nor the check mail")),
                 qPrintable(err));
        TDataModule1 data(DataFolder::databasePath());
        const auto rows = data.checkRows();
        // Both rows are still written after the failed mail, but with Status 0 rather than the 1 a
        // delivered send leaves.
        QCOMPARE(rows.size(), 2);
        for (const auto& row : rows)
            QCOMPARE(row.Status, 0);
    }

private:
    static TestSupport::ProgramRun run(const QStringList& args) {
        return TestSupport::runProgram(QStringLiteral("echeck"), args);
    }

    // Loads the current writer settings first, so only the SMTP host, port and sender address
    // change. The incomplete flag is not looked at.
    void writeSettings(int port) {
        SettingsStore store;
        TSettingsRecord s;
        bool incomplete = false;
        LoadWriterSettings(store, s, incomplete);
        s.SMTP = QStringLiteral("127.0.0.1");
        s.SMTPPort = port;
        s.EmailAddress = QStringLiteral("payer@norvane.example");
        SaveWriterSettings(store, s);
    }

    std::unique_ptr<QTemporaryDir> m_home;
};

QTEST_GUILESS_MAIN(TestEcheckSend)
#include "tst_echeck_send.moc"
