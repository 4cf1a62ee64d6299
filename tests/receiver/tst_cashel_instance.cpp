/*
 * Checks that when a cashel process is already running, starting a second one with a check file
 * hands that file to the running one instead of handling it itself. The first process starts with
 * no arguments, its own temporary home and settings file, and the offscreen platform. The test
 * then waits until its local server answers. The second process gets the file and must exit with
 * code zero, after which the first must hold the check's row, have removed the file, and still be
 * running.
 */
#include "CashelInstance.h"
#include "CashelTestSupport.h"
#include "TestSupport.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace CashelTest;

namespace {
// Connecting a throwaway socket to the named local server is how the test tells that the running
// instance has started listening; each try waits up to one second, and QTRY_VERIFY_WITH_TIMEOUT
// repeats it.
bool listening(const QString& name) {
    QLocalSocket probe;
    probe.connectToServer(name);
    return probe.waitForConnected(1000);
}
} // namespace

// Opening an e-check attachment runs `cashel FILE`, also while Cashel runs already.
class TestCashelInstance : public QObject {
    Q_OBJECT

private slots:
    void secondStartHandsTheFileOver() {
        QTemporaryDir home;
        QTemporaryDir attachments;
        writeSettings(home.filePath(QStringLiteral("settings.reg")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NORVANE_HOME"), home.path());
        env.insert(QStringLiteral("NORVANE_SETTINGS_FILE"),
                   home.filePath(QStringLiteral("settings.reg")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QString cashel = TestSupport::programPath(QStringLiteral("cashel"));

        QProcess running;
        running.setProcessEnvironment(env);
        running.start(cashel, QStringList{});
        QVERIFY(running.waitForStarted());
        // The long timeout leaves room for a slow first start before the server exists.
        QTRY_VERIFY_WITH_TIMEOUT(listening(CashelInstance::serverName(home.path())), 60000);

        const QString file =
            writeCheck(attachments.path(), QDateTime(QDate(2026, 12, 12), QTime(10, 30)));
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(cashel, {file});
        // Only the second process's end is awaited here; the storing is done by the first, so the
        // checks below poll for their results.
        QVERIFY2(second.waitForFinished(60000), "the second Cashel did not hand over and end");
        QCOMPARE(second.exitCode(), 0);

        // The running one took the check in and archived the file.
        const QString db = home.filePath(QStringLiteral("Drafton.sqlite"));
        QTRY_COMPARE_WITH_TIMEOUT(columnValues(db, QStringLiteral("CheckNumber")),
                                  QStringList{QStringLiteral("101")}, 60000);
        // The row is stored before the file is moved away.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(file), 60000);
        QVERIFY(running.state() == QProcess::Running);
        running.terminate();
        QVERIFY(running.waitForFinished(30000));
    }
};

QTEST_GUILESS_MAIN(TestCashelInstance)
#include "tst_cashel_instance.moc"
