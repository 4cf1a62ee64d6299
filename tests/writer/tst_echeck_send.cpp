// "echeck send": the dispatch of a check without the window, as scripts use it.
#include "TDataModule1.h"
#include "TestSupport.h"
#include "core/DataFolder.h"
#include "settings/ProgramSettings.h"

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

class TestEcheckSend : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        qputenv("NORVANE_HOME", m_home->path().toLocal8Bit());
        qputenv("NORVANE_SETTINGS_FILE",
                m_home->filePath(QStringLiteral("settings.reg")).toLocal8Bit());
        TDataModule1 data(DataFolder::databasePath());
        data.tblSourceAccount().editFieldValue(QStringLiteral("AccountName1"),
                                               QStringLiteral("Ada Payer"));
        data.tblSourceAccount().editFieldValue(QStringLiteral("RouteCode"),
                                               QStringLiteral("123456780"));
        data.tblSourceAccount().Post();
    }
    void cleanup() { m_home.reset(); }

    void sends() {
        if (qEnvironmentVariableIsEmpty("NORVANE_TEST_HOST"))
            QSKIP("the test mail servers are not running (./test starts them)");
        writeSettings(qEnvironmentVariableIntValue("NORVANE_TEST_SMTP_NOTLS_PORT"));
        const QString payee = QStringLiteral("box3@") + qEnvironmentVariable("NORVANE_TEST_DOMAIN");
        const auto [code, out, err] = run({"send", "--payee", "Bob", "--email", payee, "--amount",
                                           "7.25", "--memo", "Books", "--date", "2026-12-03"});
        QVERIFY2(code == 0, qPrintable(err));
        const QStringList lines = out.trimmed().split(u'\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).startsWith(QLatin1String("check 101 ")));
        QVERIFY(lines.at(1).startsWith(QLatin1String("fee 102 ")));
        QVERIFY(QFileInfo::exists(lines.at(0).section(u' ', 2)));
        QVERIFY(QFileInfo::exists(lines.at(1).section(u' ', 2)));
        TDataModule1 data(DataFolder::databasePath());
        const auto rows = data.checkRows();
        QCOMPARE(rows.size(), 2);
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
        QCOMPARE(after.checkRows().last().PayeeEmail, payee);
        QCOMPARE(after.NextCheckNumber(), 105);
    }

    // An address that is not one plain mailbox stops the send before anything is written or
    // any connection is made.
    void refusesABadAddress_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("says");
        QTest::newRow("display name") << "Charles <payee@example.org>"
                                      << "a name or angle brackets";
        QTest::newRow("no dot in domain") << "payee@example"
                                          << "at least one dot";
        QTest::newRow("two addresses") << "a@example.org, b@example.org"
                                       << "one address only";
    }
    void refusesABadAddress() {
        QFETCH(QString, email);
        QFETCH(QString, says);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        writeSettings(server.serverPort());
        const auto [code, out, err] =
            run({"send", "--payee", "Bob", "--email", email, "--amount", "3"});
        QCOMPARE(code, 2);
        QVERIFY2(
            err.contains(QStringLiteral("The email address \"%1\" cannot be used: ").arg(email)) &&
                err.contains(says),
            qPrintable(err));
        QVERIFY(!server.waitForNewConnection(0));
        QVERIFY(QDir(DataFolder::outFolder()).entryList(QDir::Files).isEmpty());
        TDataModule1 data(DataFolder::databasePath());
        QVERIFY(data.checkRows().isEmpty());
    }

    void refusesAnInvalidCheck() {
        writeSettings(25);
        const auto [code, out, err] =
            run({"send", "--payee", "Bob", "--email", "bob@x", "--amount", "0"});
        QCOMPARE(code, 2);
        QVERIFY2(err.contains(QLatin1String("The check amount is ZERO.")), qPrintable(err));
        TDataModule1 data(DataFolder::databasePath());
        QVERIFY(data.checkRows().isEmpty());
    }

    void failedMailIsNotRecordedAsSent() {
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
        QCOMPARE(rows.size(), 2);
        for (const auto& row : rows)
            QCOMPARE(row.Status, 0);
    }

private:
    struct Result {
        int code;
        QString out;
        QString err;
    };
    Result run(const QStringList& args) {
        QProcess p;
        p.start(TestSupport::programPath(QStringLiteral("echeck")), args);
        if (!p.waitForFinished(120000))
            return {-1, {}, QStringLiteral("echeck did not finish")};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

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
