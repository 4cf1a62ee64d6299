#include "TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

// A program ended by a signal (a session that ends, a kill) closes as if its window were closed:
// Drafton keeps its window's place, Cashel saves its settings.
class TestProgramSignal : public QObject {
    Q_OBJECT

private slots:
    void terminationClosesTheWindow_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("kept"); // a file in the data folder that closing writes
        QTest::newRow("drafton") << QStringLiteral("drafton") << QStringLiteral("Drafton.ini");
        QTest::newRow("cashel") << QStringLiteral("cashel") << QStringLiteral("settings");
    }
    void terminationClosesTheWindow() {
        QFETCH(QString, program);
        QFETCH(QString, kept);
        QTemporaryDir home;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NORVANE_HOME"), home.path());
        env.insert(QStringLiteral("NORVANE_SETTINGS_FILE"),
                   home.filePath(QStringLiteral("settings")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(TestSupport::programPath(program), {});
        QVERIFY(process.waitForStarted());
        // The database is made once the signals are handled and the program is built.
        QVERIFY(TestSupport::waitUntil(
            [&] { return QFileInfo::exists(home.filePath(QStringLiteral("Drafton.sqlite"))); }));
        QVERIFY(!QFileInfo::exists(home.filePath(kept)));
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(QFileInfo::exists(home.filePath(kept)));
    }
};

QTEST_GUILESS_MAIN(TestProgramSignal)
#include "tst_program_signal.moc"
