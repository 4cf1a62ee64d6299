#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Blowfish and RC4 come from OpenSSL's legacy module. Where OpenSSL's own modules folder does not
// have it (a Windows install), the program loads it from its own folder; without it anywhere the
// error says what is missing.
class TestLegacyProvider : public QObject {
    Q_OBJECT

    // OpenSSL's modules folder as the installed library reports it.
    static QString modulesFolder() {
        QProcess p;
        p.start(QStringLiteral("openssl"), {QStringLiteral("version"), QStringLiteral("-m")});
        p.waitForFinished(30000);
        const auto m = QRegularExpression(QStringLiteral("MODULESDIR: \"([^\"]+)\""))
                           .match(QString::fromLocal8Bit(p.readAllStandardOutput()));
        return m.hasMatch() ? m.captured(1) : QString();
    }

private slots:
    void fallsBackToProgramFolder_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("Blowfish: write a check") << QStringList{
            QStringLiteral("write"),       QStringLiteral("--out"),    QStringLiteral("OUT"),
            QStringLiteral("--payee"),     QStringLiteral("Bob"),      QStringLiteral("--email"),
            QStringLiteral("b@x.example"), QStringLiteral("--amount"), QStringLiteral("1.00")};
        QTest::newRow("RC4: a stored password") << QStringList{
            QStringLiteral("setting"), QStringLiteral("encrypt"), QStringLiteral("secret")};
    }
    void fallsBackToProgramFolder() {
        QFETCH(QStringList, args);
        const QString modules = modulesFolder();
        QVERIFY2(QFile::exists(modules + QStringLiteral("/legacy.so")), qPrintable(modules));

        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("echeck"));
        QVERIFY(QFile::copy(TestSupport::programPath(QStringLiteral("echeck")), program));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("empty")));
        args.replaceInStrings(QStringLiteral("OUT"), dir.filePath(QStringLiteral("out")));

        // OpenSSL's default path points at a folder without modules, as on a Windows machine.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OPENSSL_MODULES"), dir.filePath(QStringLiteral("empty")));
        const auto run = [&] {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(program, args);
            p.waitForFinished(60000);
            return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
        };

        const auto [missingCode, missingError] = run();
        QCOMPARE(missingCode, 2);
        QVERIFY2(missingError.contains(QStringLiteral("Cipher hasn't been created!")),
                 qPrintable(missingError));
        QVERIFY2(missingError.contains(QStringLiteral("legacy module is missing")),
                 qPrintable(missingError));
        QVERIFY2(missingError.contains(dir.path()), qPrintable(missingError));

        QVERIFY(QFile::copy(modules + QStringLiteral("/legacy.so"),
                            dir.filePath(QStringLiteral("legacy.so"))));
        const auto [code, error] = run();
        QVERIFY2(code == 0, qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestLegacyProvider)
#include "tst_legacy_provider.moc"
