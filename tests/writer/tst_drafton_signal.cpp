#include "TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

// Drafton ended by a signal (a session that ends, a kill) closes as if its window were closed.
class TestDraftonSignal : public QObject {
    Q_OBJECT

private slots:
    void terminationClosesTheWindow() {
        QTemporaryDir home;
        QProcess drafton;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NORVANE_HOME"), home.path());
        env.insert(QStringLiteral("NORVANE_SETTINGS_FILE"),
                   home.filePath(QStringLiteral("settings")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        drafton.setProcessEnvironment(env);
        drafton.start(TestSupport::programPath(QStringLiteral("drafton")), {});
        QVERIFY(drafton.waitForStarted());
        // The database is made once the signals are handled and the window is built.
        QVERIFY(TestSupport::waitUntil(
            [&] { return QFileInfo::exists(home.filePath(QStringLiteral("Drafton.sqlite"))); }));
        ::kill(static_cast<pid_t>(drafton.processId()), SIGTERM);
        QVERIFY(drafton.waitForFinished(60000));
        QCOMPARE(drafton.exitStatus(), QProcess::NormalExit);
        QCOMPARE(drafton.exitCode(), 0);
        // Closing keeps the window's place.
        QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral("Drafton.ini"))));
    }
};

QTEST_GUILESS_MAIN(TestDraftonSignal)
#include "tst_drafton_signal.moc"
