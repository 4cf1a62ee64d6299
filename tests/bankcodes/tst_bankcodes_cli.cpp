/*
 * Runs the echeck program as a separate process and checks its exit codes, output and files.
 * routing answers valid or invalid with 0 or 1, and a missing code gives 2. micr writes a PNG at
 * the asked resolution and true size. Bad micr arguments give 2 and write no file.
 */
#include "TestSupport.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestBankCodesCli : public QObject {
    Q_OBJECT

    static TestSupport::ProgramRun run(const QStringList& args) {
        // Each call starts a fresh process, and the result carries its exit code and output.
        return TestSupport::runProgram(QStringLiteral("echeck"), args);
    }

private slots:
    void routing_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::newRow("valid") << QStringLiteral("9876-5432-0") << 0 << QStringLiteral("valid\n");
        QTest::newRow("invalid") << QStringLiteral("123456781") << 1 << QStringLiteral("invalid\n");
        // An empty code is an operand that is present but blank, so it is judged invalid (1)
        // rather than refused as a missing operand (2).
        QTest::newRow("empty") << QString() << 1 << QStringLiteral("invalid\n");
    }
    void routing() {
        QFETCH(QString, code);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        const TestSupport::ProgramRun r = run({QStringLiteral("routing"), code});
        QCOMPARE(r.code, exitCode);
        QCOMPARE(r.out, out);
    }

    // Exit code 2 is the usage error, as in micrRefusesBadArguments, kept apart from 1 for an
    // invalid code.
    void routingNeedsOneCode() { QCOMPARE(run({QStringLiteral("routing")}).code, 2); }

    void micrPngAtTrueSize() {
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("line.png"));
        const TestSupport::ProgramRun r =
            run({QStringLiteral("micr"), QStringLiteral("A123456780A"), QStringLiteral("--png"),
                 png, QStringLiteral("--dpi"), QStringLiteral("400")});
        QCOMPARE(r.code, 0);
        QImage image(png);
        QVERIFY(!image.isNull());
        // 11 characters and a one-character margin each side, 0.125 in apiece, at 400 dpi.
        QCOMPARE(image.width(), 13 * 50);
        // The PNG records its resolution in dots per metre: 400 / 0.0254 is about 15748.
        QCOMPARE(image.dotsPerMeterX(), qRound(400 / 0.0254));
        // Ink only between the margins, as tall as a digit (0.117 in = 46.8 pixels).
        QRect ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ink |= QRect(x, y, 1, 1);
        // Ink must stay strictly inside the 50-pixel margins, the first and last 0.125-inch cells.
        QVERIFY(ink.left() > 50 && ink.right() < image.width() - 50);
        QVERIFY(qAbs(ink.height() - 46.8) <= 1.5);
    }

    void micrRefusesBadArguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no png") << QStringList{"micr", "A1A"};
        QTest::newRow("no text") << QStringList{"micr", "--png", "x.png"};
        QTest::newRow("bad dpi") << QStringList{"micr", "A1A", "--png", "x.png", "--dpi", "ten"};
        QTest::newRow("unwritable")
            << QStringList{"micr", "A1A", "--png", "/nonexistent/dir/x.png"};
    }
    void micrRefusesBadArguments() {
        QFETCH(QStringList, args);
        // Runs in an empty temporary folder, so a relative x.png would land there and its absence
        // can be checked.
        QTemporaryDir dir;
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(TestSupport::programPath(QStringLiteral("echeck")), args);
        // The process gets up to a minute to finish.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 2);
        // A refused run leaves no file behind.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("x.png"))));
    }
};

// No GUI application is needed: the tests only start processes and read images.
QTEST_GUILESS_MAIN(TestBankCodesCli)
#include "tst_bankcodes_cli.moc"
