/*
 * Checks that echeck, drafton and cashel describe themselves from the command line: the version
 * line, the general help and each command's help, the error for a wrong option, the JSON lines
 * that receive prints, the bash completion script and the man page. Every case starts the program
 * as its own process and looks only at its exit code and its output streams. The completion case
 * also sources the printed script in bash and calls the completion function by hand. commands() is
 * the one list of command names that the help, error and man page cases walk through.
 */
#include "TestSupport.h"
#include "core/Version.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The programs explain themselves: --help and --version, a wrong option named with the usage of
// its command only, JSON for scripts, and bash completion from the same option table.
class TestEcheckUsage : public QObject {
    Q_OBJECT

    using Result = TestSupport::ProgramRun;
    // Defaults to the test's own environment; receiveJsonLines passes one with its own home and
    // settings file.
    static Result run(const QString& program, const QStringList& args,
                      const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        return TestSupport::runProgram(program, args, env);
    }
    // The commands the tests expect in the general help, in the man page and as the usage shown
    // for each wrong option; a command left out of this list goes unchecked. It is built once, on
    // the first call.
    static const QStringList& commands() {
        static const QStringList names{
            QStringLiteral("write"),   QStringLiteral("read"),    QStringLiteral("setting"),
            QStringLiteral("account"), QStringLiteral("routing"), QStringLiteral("micr"),
            QStringLiteral("words"),   QStringLiteral("send"),    QStringLiteral("receive")};
        return names;
    }

private slots:
    // Each program is started under its file name but prints the name it shows its user, so
    // drafton reports itself as Drafton.
    void versionIsTheWindowsOne_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("shown");
        QTest::newRow("echeck") << QStringLiteral("echeck") << QStringLiteral("echeck");
        QTest::newRow("drafton") << QStringLiteral("drafton") << QStringLiteral("Drafton");
        QTest::newRow("cashel") << QStringLiteral("cashel") << QStringLiteral("Cashel");
    }
    void versionIsTheWindowsOne() {
        QFETCH(QString, program);
        QFETCH(QString, shown);
        const Result v = run(program, {QStringLiteral("--version")});
        QCOMPARE(v.code, 0);
        // The version output is exactly the shown name, one space, Version::text() and a line end,
        // with nothing else on standard output.
        QCOMPARE(v.out, shown + QLatin1Char(' ') + Version::text() + QLatin1Char('\n'));
        QCOMPARE(Version::labelText(), QStringLiteral("Version ") + Version::text());

        const Result h = run(program, {QStringLiteral("--help")});
        QCOMPARE(h.code, 0);
        QVERIFY2(h.out.startsWith(QStringLiteral("usage: ")), qPrintable(h.out));
        QVERIFY(h.out.contains(QStringLiteral("--version")));
    }

    // The general help lists each command as a line indented by two spaces with a space after the
    // name, and each command's own help starts with its usage and ends with exit statuses, at
    // least 0 and 2 for bad arguments.
    void eachCommandHelpsWithItsExitStatuses() {
        const Result all = run(QStringLiteral("echeck"), {QStringLiteral("--help")});
        QCOMPARE(all.code, 0);
        for (const QString& name : commands()) {
            QVERIFY2(all.out.contains(QStringLiteral("  ") + name + QLatin1Char(' ')),
                     qPrintable(name));
            const Result h = run(QStringLiteral("echeck"), {name, QStringLiteral("--help")});
            QCOMPARE(h.code, 0);
            QVERIFY2(h.out.startsWith(QStringLiteral("usage: echeck ") + name), qPrintable(h.out));
            QVERIFY2(h.out.contains(QStringLiteral("Exit status:\n  0 ")), qPrintable(h.out));
            QVERIFY2(h.out.contains(QStringLiteral("\n  2 bad arguments")), qPrintable(h.out));
        }
        // help write gives the same text as write --help; the option here is checked with its
        // value name.
        const Result write =
            run(QStringLiteral("echeck"), {QStringLiteral("help"), QStringLiteral("write")});
        QVERIFY(write.out.contains(QStringLiteral("--signature-bmp FILE")));
    }

    // Each row is a command line with one mistake and the first line of standard error that it
    // must produce.
    void wrongOptionNamesItAndShowsThatCommandOnly_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("words"), QStringLiteral("12.50"),
                           QStringLiteral("--eur")}
            << QStringLiteral("echeck words: unknown option --eur");
        QTest::newRow("option without its value")
            << QStringList{QStringLiteral("read"), QStringLiteral("x.$$$"),
                           QStringLiteral("--recipient")}
            << QStringLiteral("echeck read: option --recipient needs a value (ADDR)");
        // --png is a valid option of micr, so routing must still reject it as unknown rather than
        // accept any option from the table.
        QTest::newRow("option of another command")
            << QStringList{QStringLiteral("routing"), QStringLiteral("123456780"),
                           QStringLiteral("--png"), QStringLiteral("x.png")}
            << QStringLiteral("echeck routing: unknown option --png");
        // Here the options are right but the operand is missing, which is also an argument error.
        QTest::newRow("missing operand")
            << QStringList{QStringLiteral("micr"), QStringLiteral("--png"), QStringLiteral("x.png")}
            << QStringLiteral("echeck micr: needs one TEXT and --png FILE");
    }
    void wrongOptionNamesItAndShowsThatCommandOnly() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // For every row: exit code 2, the message on the first line of standard error, then the
        // usage of the command named first, and nothing on standard output.
        const Result r = run(QStringLiteral("echeck"), args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.startsWith(message + QLatin1Char('\n')), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("usage: echeck ") + args.first()),
                 qPrintable(r.err));
        // No usage line of another command may follow; the trailing space matches only a command
        // name followed by its arguments.
        for (const QString& other : commands())
            if (other != args.first())
                QVERIFY2(!r.err.contains(QStringLiteral("echeck ") + other + QLatin1Char(' ')),
                         qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    // The settings file gives Cashel's email address as the check's recipient, so receive can open
    // the check written below; the home is a subfolder that does not exist yet.
    void receiveJsonLines() {
        QTemporaryDir dir;
        QFile settings(dir.filePath(QStringLiteral("settings.reg")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("\"Cashel EmailAddress\"=\"bob@example.com\"\n");
        settings.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NORVANE_HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("NORVANE_SETTINGS_FILE"), settings.fileName());

        // The check is written with the inherited environment; only receive runs with the prepared
        // home and settings.
        const Result w = run(QStringLiteral("echeck"),
                             {QStringLiteral("write"), QStringLiteral("--out"), dir.path(),
                              QStringLiteral("--payee"), QStringLiteral("Bob Payee"),
                              QStringLiteral("--email"), QStringLiteral("bob@example.com"),
                              QStringLiteral("--amount"), QStringLiteral("12.50")});
        QCOMPARE(w.code, 0);
        const QString check = w.out.trimmed();
        const QString junk = dir.filePath(QStringLiteral("junk.$$$"));
        // An empty file that is no check, so receive has one file that succeeds and one that
        // fails.
        QFile(junk).open(QIODevice::WriteOnly);

        const QStringList args{QStringLiteral("receive"), QStringLiteral("--json"), check, junk};
        // With two files and one failure the exit code is 1, and --json prints one JSON object per
        // file, in the order the files were given.
        const Result first = run(QStringLiteral("echeck"), args, env);
        QCOMPARE(first.code, 1);
        const QStringList lines = first.out.trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        const QJsonObject stored = QJsonDocument::fromJson(lines[0].toUtf8()).object();
        QCOMPARE(stored[QStringLiteral("file")].toString(), check);
        QCOMPARE(stored[QStringLiteral("outcome")].toString(), QStringLiteral("stored"));
        const QJsonObject failed = QJsonDocument::fromJson(lines[1].toUtf8()).object();
        QCOMPARE(failed[QStringLiteral("outcome")].toString(), QStringLiteral("failed"));
        QVERIFY(!failed[QStringLiteral("message")].toString().isEmpty());
    }

    // Each row is a typed command line and the words completion must offer for its last word,
    // joined by spaces.
    void bashCompletionFromTheTable_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("offered");
        QTest::newRow("command") << QStringLiteral("echeck rec") << QStringLiteral("receive");
        QTest::newRow("option") << QStringLiteral("echeck words 1 --lo")
                                << QStringLiteral("--locale");
        QTest::newRow("json") << QStringLiteral("echeck receive --js") << QStringLiteral("--json");
        // A line ending in a space completes an empty word; after --payee a value is expected, so
        // nothing is offered, not even file names.
        QTest::newRow("value, not a file") << QStringLiteral("echeck write --payee ") << QString();
    }
    void bashCompletionFromTheTable() {
        QFETCH(QString, line);
        QFETCH(QString, offered);
        // The completion script is printed by the program and saved to a file, so bash loads it
        // the way a user would.
        const Result script =
            run(QStringLiteral("echeck"), {QStringLiteral("completion"), QStringLiteral("bash")});
        QCOMPARE(script.code, 0);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("echeck")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script.out.toUtf8());
        file.close();
        QProcess bash;
        // bash reads the script from $1 and splits the line in $2 into COMP_WORDS; a trailing
        // space adds an empty word so the cursor stands on a new one, COMP_CWORD is the last
        // index, and after _echeck runs the offers in COMPREPLY are echoed.
        bash.start(QStringLiteral("bash"),
                   {QStringLiteral("-c"),
                    QStringLiteral(". \"$1\"; read -ra COMP_WORDS <<<\"$2\"; "
                                   "[[ $2 == *' ' ]] && COMP_WORDS+=(''); "
                                   "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _echeck; "
                                   "echo \"${COMPREPLY[*]}\""),
                    QStringLiteral("bash"), file.fileName(), line});
        QVERIFY(bash.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()).trimmed(), offered);
    }

    // The man page opens with a section 1 title header, has one subsection per command, and
    // escapes the hyphens of option names as roff requires.
    void manPageFromTheTable() {
        const Result man = run(QStringLiteral("echeck"), {QStringLiteral("--man")});
        QCOMPARE(man.code, 0);
        QVERIFY(man.out.startsWith(QStringLiteral(".TH ECHECK 1 ")));
        for (const QString& name : commands())
            QVERIFY2(man.out.contains(QStringLiteral(".SS \"echeck ") + name), qPrintable(name));
        QVERIFY(man.out.contains(QStringLiteral("\\-\\-recipient ADDR")));
    }
};

// Runs the tests without a GUI application, since only child processes are started.
QTEST_GUILESS_MAIN(TestEcheckUsage)
#include "tst_echeck_usage.moc"
