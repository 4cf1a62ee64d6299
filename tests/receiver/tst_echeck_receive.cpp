#include "CashelTestSupport.h"
#include "CheckIntake.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace CashelTest;

// `echeck receive`: Cashel's intake from the command line, on the same settings and data.
class TestEcheckReceive : public QObject {
    Q_OBJECT

private slots:
    void receivesFilesAndTheInbox() {
        QTemporaryDir home;
        QTemporaryDir attachments;
        const QString settings = home.filePath(QStringLiteral("settings.reg"));
        writeSettings(settings);
        QDir().mkpath(home.filePath(QStringLiteral("In")));
        const QDateTime sent(QDate(2026, 12, 12), QTime(10, 30));
        const QString good = writeCheck(attachments.path(), sent, sampleEditor(601));
        CheckEditorValues other = sampleEditor(602);
        other.email = QStringLiteral("someone.else@example.com");
        const QString foreign = writeCheck(attachments.path(), sent.addSecs(1), other);
        const QString waiting =
            writeCheck(home.filePath(QStringLiteral("In")), sent.addSecs(2), sampleEditor(603));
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
        const QString mismatch = CheckIntake::AddressMismatchMessage;
        QCOMPARE(QString::fromUtf8(echeck.readAllStandardOutput()),
                 QStringLiteral("stored: %1\n%2: %3\nstored: %4\n")
                     .arg(good,
                          QString(mismatch)
                              .replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                              .simplified(),
                          foreign, waiting));
        QVERIFY(QFile::exists(foreign));
        QVERIFY(!QFile::exists(waiting));

        // The same check a second time is not stored again.
        QVERIFY(QFile::rename(attachments.filePath(QStringLiteral("copy")), good));
        echeck.start(TestSupport::programPath(QStringLiteral("echeck")),
                     {QStringLiteral("receive"), good});
        QVERIFY(echeck.waitForFinished(60000));
        QCOMPARE(echeck.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(echeck.readAllStandardOutput()),
                 QStringLiteral("already stored: %1\n").arg(good));
        QStringList numbers = columnValues(home.filePath(QStringLiteral("Drafton.sqlite")),
                                           QStringLiteral("CheckNumber"));
        numbers.sort();
        QCOMPARE(numbers, QStringList({QStringLiteral("601"), QStringLiteral("603")}));
    }
};

QTEST_GUILESS_MAIN(TestEcheckReceive)
#include "tst_echeck_receive.moc"
