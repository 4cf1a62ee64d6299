/*
 * Runs the echeck program as a child process with `receive` against temporary data folders, then
 * checks what it prints, its exit code and what ends up in Drafton.sqlite. Each test writes a
 * settings file and check files through shared helpers. It then starts echeck with an environment
 * aimed at the temporary folder, waits for it, compares standard output line by line and reads
 * columns back from the database. The cases cover named files together with the In folder, a
 * refused check, a duplicate, two concurrent intakes, a day without local midnight, output flushed
 * before a hung fetch, and trusting a mail server certificate by fingerprint.
 */
#include "CashelTestSupport.h"
#include "CheckIntake.h"
#include "TestSupport.h"
#include "mail/CertificateTrust.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace CashelTest;

namespace {
// The environment of an echeck run on the data folder `home`.
QProcessEnvironment receiverEnvironment(const QTemporaryDir& home) {
    // Callers of this helper write their settings to settings.reg inside `home` and set no
    // settings path themselves, unlike the first test, which sets both variables by hand.
    return TestSupport::homeEnvironment(home.path());
}
} // namespace

// `echeck receive`: Cashel's intake from the command line, on the same settings and data.
class TestEcheckReceive : public QObject {
    Q_OBJECT

private slots:
    // Two named files plus --inbox in one run: the good check and the waiting one are stored,
    // while the check addressed elsewhere is refused. One refusal among successes must give exit
    // code 1.
    void receivesFilesAndTheInbox() {
        QTemporaryDir home;
        QTemporaryDir attachments;
        const QString settings = home.filePath(QStringLiteral("settings.reg"));
        writeSettings(settings);
        QDir().mkpath(home.filePath(QStringLiteral("In")));
        const QDateTime sent(QDate(2026, 12, 12), QTime(10, 30));
        // Send times one second apart give each check its own stamp, so the files do not collide
        // in the same folder.
        const QString good = writeCheck(attachments.path(), sent, sampleEditor(601));
        CheckEditorValues other = sampleEditor(602);
        other.email = QStringLiteral("someone.else@example.com");
        const QString foreign = writeCheck(attachments.path(), sent.addSecs(1), other);
        const QString waiting =
            writeCheck(home.filePath(QStringLiteral("In")), sent.addSecs(2), sampleEditor(603));
        // The copy is kept because storing consumes the original. QFile::rename does not
        // overwrite, so the later rename back only succeeds if the first run really removed
        // `good`.
        QVERIFY(QFile::copy(good, attachments.filePath(QStringLiteral("copy"))));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NORVANE_HOME"), home.path());
        env.insert(QStringLiteral("NORVANE_SETTINGS_FILE"), settings);
        QProcess echeck;
        echeck.setProcessEnvironment(env);
        echeck.start(TestSupport::programPath(QStringLiteral("echeck")),
                     {QStringLiteral("receive"), good, foreign, QStringLiteral("--inbox")});
        QVERIFY(echeck.waitForFinished(60000));
        QCOMPARE(echeck.exitCode(), 1);
        // The message may hold CRLF line breaks, but echeck prints it on one line, so the expected
        // text joins and simplifies it the same way.
        const QString mismatch = CheckIntake::AddressMismatchMessage;
        // Expected order: the named files in argument order, then the inbox file after them.
        QCOMPARE(QString::fromUtf8(echeck.readAllStandardOutput()),
                 QStringLiteral("stored: %1\n%2: %3\nstored: %4\n")
                     .arg(good,
                          QString(mismatch)
                              .replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                              .simplified(),
                          foreign, waiting));
        // A refused file is left where it was, while the inbox file is removed once stored.
        QVERIFY(QFile::exists(foreign));
        QVERIFY(!QFile::exists(waiting));

        // The same check a second time is not stored again.
        QVERIFY(QFile::rename(attachments.filePath(QStringLiteral("copy")), good));
        // The QProcess is reused, so it keeps the same environment and settings path as the first
        // run.
        echeck.start(TestSupport::programPath(QStringLiteral("echeck")),
                     {QStringLiteral("receive"), good});
        QVERIFY(echeck.waitForFinished(60000));
        QCOMPARE(echeck.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(echeck.readAllStandardOutput()),
                 QStringLiteral("already stored: %1\n").arg(good));
        // Row order is not asserted, hence the sort. 602 was refused and the repeated 601 added
        // nothing, so exactly two rows remain.
        QStringList numbers = columnValues(home.filePath(QStringLiteral("Drafton.sqlite")),
                                           QStringLiteral("CheckNumber"));
        numbers.sort();
        QCOMPARE(numbers, QStringList({QStringLiteral("601"), QStringLiteral("603")}));
    }

    // Both processes start on a folder with no database yet, so they may also race to create it.
    // Check numbers 1000, 1002, … 1398 make 200 distinct checks.
    void twoIntakesAtOnceStoreEachCheckOnce() {
        // A new data folder (no database yet) with 200 checks waiting, and two intakes
        // started together.
        QTemporaryDir home;
        writeSettings(home.filePath(QStringLiteral("settings.reg")));
        const QString in = home.filePath(QStringLiteral("In"));
        QDir().mkpath(in);
        const QDateTime sent(QDate(2026, 12, 12), QTime(10, 30));
        for (int i = 0; i < 200; ++i)
            writeCheck(in, sent.addSecs(i), sampleEditor(1000 + 2 * i));

        QProcess first;
        QProcess second;
        // Both are started before either is awaited, so the two intakes run concurrently.
        for (QProcess* p : {&first, &second}) {
            p->setProcessEnvironment(receiverEnvironment(home));
            p->start(TestSupport::programPath(QStringLiteral("echeck")),
                     {QStringLiteral("receive"), QStringLiteral("--inbox")});
        }
        int stored = 0;
        for (QProcess* p : {&first, &second}) {
            QVERIFY(p->waitForFinished(120000));
            const QString err = QString::fromUtf8(p->readAllStandardError());
            // On failure the child's standard error is shown as the reason.
            QVERIFY2(p->exitCode() == 0, qPrintable(err));
            for (const QString& line : QString::fromUtf8(p->readAllStandardOutput())
                                           .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                QVERIFY2(line.startsWith(QLatin1String("stored: ")) ||
                             line.startsWith(QLatin1String("already stored: ")),
                         qPrintable(line));
                // Every line is either a store or a duplicate. The "stored" counts from both runs
                // must add up to exactly 200, so each check is stored by exactly one process.
                stored += line.startsWith(QLatin1String("stored: ")) ? 1 : 0;
            }
        }
        QCOMPARE(stored, 200);
        const QStringList guids =
            columnValues(home.filePath(QStringLiteral("Drafton.sqlite")), QStringLiteral("GUID"));
        // Both the row count and the count of distinct GUIDs must be 200: no check is missing and
        // none is stored twice.
        QCOMPARE(guids.size(), 200);
        QCOMPARE(QSet<QString>(guids.cbegin(), guids.cend()).size(), 200);
        QVERIFY(QDir(in).entryList(QDir::Files).isEmpty());
    }

    // Each row sets TZ for the child to a zone name together with the day on which that zone skips
    // midnight.
    void dayWithoutLocalMidnight_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDate>("day");
        // Daylight saving starts at 00:00 there: the day has no local midnight.
        QTest::newRow("America/Santiago") << "America/Santiago" << QDate(2026, 9, 6);
        QTest::newRow("America/Havana") << "America/Havana" << QDate(2026, 3, 8);
        QTest::newRow("Asia/Beirut") << "Asia/Beirut" << QDate(2026, 3, 29);
        QTest::newRow("Africa/Cairo") << "Africa/Cairo" << QDate(2026, 4, 24);
    }
    void dayWithoutLocalMidnight() {
        QFETCH(QString, zone);
        QFETCH(QDate, day);
        QTemporaryDir home;
        writeSettings(home.filePath(QStringLiteral("settings.reg")));
        CheckEditorValues editor = sampleEditor(701);
        editor.date = day;
        // Dated that day, and sent in its missing first hour (the stamp in the file name).
        const QString file = writeCheck(home.path(), QDateTime(day, QTime(0, 30)), editor);
        // The file name carries the day as yyyyMMdd followed by .0030, so echeck must read a stamp
        // for a nonexistent local hour.
        QVERIFY(file.contains(day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".0030")));

        QProcessEnvironment env = receiverEnvironment(home);
        // TZ is set only in the child's environment, so the test process keeps its own zone.
        env.insert(QStringLiteral("TZ"), zone);
        QProcess echeck;
        echeck.setProcessEnvironment(env);
        echeck.start(TestSupport::programPath(QStringLiteral("echeck")),
                     {QStringLiteral("receive"), file});
        QVERIFY(echeck.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(echeck.readAllStandardOutput()),
                 QStringLiteral("stored: %1\n").arg(file));
        // The stored CheckDate must stay the editor's day in ISO form, not be shifted by the
        // missing hour.
        QCOMPARE(columnValues(home.filePath(QStringLiteral("Drafton.sqlite")),
                              QStringLiteral("CheckDate")),
                 QStringList{day.toString(Qt::ISODate)});
    }

    void linesAreOutBeforeTheRunEnds() {
        // The check is stored, then the fetch waits on a server that never greets: the line
        // about the check is out already, so a kill now loses nothing printed.
        QTemporaryDir home;
        QTcpServer silent;
        // Port 0 lets the system pick a free port. The server accepts connections but never
        // writes, so a fetch hangs on the greeting.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        writeSettings(home.filePath(QStringLiteral("settings.reg")), [&](TSettingsRecord& s) {
            s.POP3 = QStringLiteral("127.0.0.1");
            s.POP3Port = silent.serverPort();
        });
        const QString file = writeCheck(home.path(), QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
        QProcess echeck;
        echeck.setProcessEnvironment(receiverEnvironment(home));
        echeck.start(TestSupport::programPath(QStringLiteral("echeck")),
                     {QStringLiteral("receive"), file, QStringLiteral("--fetch"),
                      QStringLiteral("--timeout"), QStringLiteral("60000")});
        QVERIFY(echeck.waitForStarted());
        // waitForReadyRead can return a partial line, so the loop waits, 30 s at a time, until a
        // whole line is buffered.
        while (!echeck.canReadLine())
            QVERIFY(echeck.waitForReadyRead(30000));
        QCOMPARE(QString::fromUtf8(echeck.readLine()), QStringLiteral("stored: %1\n").arg(file));
        // Killing here cannot lose the checked line; it was already read.
        echeck.kill();
        echeck.waitForFinished();
    }

    // A refused server certificate is printed with the way to trust it; trusted by its
    // fingerprint, it is pinned in the settings and the fetch goes through, then and later.
    void fetchTrustsACertificateOnPurpose() {
        const TestSupport::Mailbox box = TestSupport::addMailbox(QStringLiteral("echeck_receive"));
        // addMailbox returns a null mailbox when the test mail servers are absent, and the test is
        // skipped rather than failed.
        if (box.isNull())
            QSKIP("The test mail servers are not running (start them with ./test).");
        const auto servers = QSslCertificate::fromPath(
            QFileInfo(qEnvironmentVariable("NORVANE_TEST_CA")).dir().filePath("server.crt"));
        QVERIFY(!servers.isEmpty());
        const QString fingerprint = CertificateTrust::fingerprintText(servers.first());
        QTemporaryDir home;
        writeSettings(home.filePath(QStringLiteral("settings.reg")), [&box](TSettingsRecord& s) {
            s.POP3 = qEnvironmentVariable("NORVANE_TEST_HOST");
            s.POP3Port = qEnvironmentVariableIntValue("NORVANE_TEST_POP3S_PORT");
            s.POP3Security = QStringLiteral("tls");
            s.UserID = box.user;
            s.Password = box.password;
        });
        // Standard output and error are read together. On an unexpected exit code the text gets an
        // "exit N:" prefix, so the following contains-checks fail and show the real code.
        const auto run = [&](const QStringList& extra, int exitCode) {
            QProcess echeck;
            echeck.setProcessEnvironment(receiverEnvironment(home));
            echeck.start(TestSupport::programPath(QStringLiteral("echeck")),
                         QStringList{QStringLiteral("receive"), QStringLiteral("--fetch"),
                                     QStringLiteral("--timeout"), QStringLiteral("20000")} +
                             extra);
            if (!echeck.waitForFinished(60000))
                return QStringLiteral("echeck did not finish");
            const QString out =
                QString::fromUtf8(echeck.readAllStandardOutput() + echeck.readAllStandardError());
            return echeck.exitCode() == exitCode
                       ? out
                       : QStringLiteral("exit %1: %2").arg(echeck.exitCode()).arg(out);
        };
        // With no trust given, the fetch fails with exit code 2. The output must name the
        // fingerprint and the exact option to pass.
        QString out = run({}, 2);
        QVERIFY2(out.contains(QLatin1String("was refused")), qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("SHA-256: ") + fingerprint), qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("--trust-certificate ") + fingerprint),
                 qPrintable(out));

        // A value that is not a full SHA-256 fingerprint is rejected with exit code 2 before it
        // can be pinned.
        out = run({QStringLiteral("--trust-certificate"), QStringLiteral("12:34")}, 2);
        QVERIFY2(out.contains(QLatin1String("is not a SHA-256 fingerprint")), qPrintable(out));

        // Trusting the shown fingerprint lets the fetch succeed. "matching messages" appears only
        // once the mailbox has been read.
        out = run({QStringLiteral("--trust-certificate"), fingerprint}, 0);
        QVERIFY2(out.contains(QLatin1String("matching messages")), qPrintable(out));
        // No option this time: success shows the fingerprint was pinned in the settings file.
        out = run({}, 0);
        QVERIFY2(out.contains(QLatin1String("matching messages")), qPrintable(out));
    }
};

// QTcpServer and QProcess need only a core application, so no GUI is created.
QTEST_GUILESS_MAIN(TestEcheckReceive)
#include "tst_echeck_receive.moc"
