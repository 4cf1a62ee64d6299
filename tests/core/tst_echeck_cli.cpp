/*
 * Runs the echeck program as a separate process through TestSupport::runProgram and judges it only
 * by exit code, standard output, standard error and the files it leaves. A check is written and
 * read back as JSON, a fee check is written and read with the fee mailbox as recipient, an account
 * is added under a temporary home and then read from that home's database, and a setting is
 * encrypted and decrypted again. The slots share no state, and the ones that make files each use a
 * temporary folder of their own.
 */
#include "TestSupport.h"
#include "core/ServiceConfig.h"
#include "store/Database.h"
#include "store/TableCursor.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The command-line companion writes and reads e-check files with the same core code.
class TestEcheckCli : public QObject {
    Q_OBJECT

    using Result = TestSupport::ProgramRun;
    // Starts echeck with the inherited environment; accountAdd calls runProgram itself because it
    // needs a home environment of its own.
    static Result run(const QStringList& args) {
        return TestSupport::runProgram(QStringLiteral("echeck"), args);
    }

private slots:
    void writeThenRead() {
        QTemporaryDir dir;
        // The email is written in mixed case and read below in lower case, and the memo holds a
        // non-ASCII character, so the read also shows that the address match ignores case and that
        // the memo comes back intact.
        const Result w = run(
            {QStringLiteral("write"), QStringLiteral("--out"), dir.path(),
             QStringLiteral("--payee"), QStringLiteral("Bob Payee"), QStringLiteral("--email"),
             QStringLiteral("Bob@Example.com"), QStringLiteral("--amount"), QStringLiteral("12.50"),
             QStringLiteral("--number"), QStringLiteral("7"), QStringLiteral("--date"),
             QStringLiteral("2026-12-01"), QStringLiteral("--memo"), QStringLiteral("Café"),
             QStringLiteral("--account-name1"), QStringLiteral("Ada Payer"),
             QStringLiteral("--route"), QStringLiteral("123456780")});
        QCOMPARE(w.code, 0);
        // On success write prints the path of the file it made; trimming drops the line end around
        // it.
        const QString path = w.out.trimmed();
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));

        const Result r = run({QStringLiteral("read"), QStringLiteral("--recipient"),
                              QStringLiteral("bob@example.com"), path});
        QCOMPARE(r.code, 0);
        // read prints the decrypted record as one JSON object; the amount comes back as text with
        // four decimals, so 12.50 reads 12.5000.
        const QJsonObject j = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(j[QStringLiteral("Name")].toString(), QStringLiteral("Bob Payee"));
        QCOMPARE(j[QStringLiteral("CheckAmount")].toString(), QStringLiteral("12.5000"));
        QCOMPARE(j[QStringLiteral("CheckNumber")].toInt(), 7);
        QCOMPARE(j[QStringLiteral("CheckDate")].toString(), QStringLiteral("2026-12-01"));
        QCOMPARE(j[QStringLiteral("CheckMemo1")].toString(), QStringLiteral("Café"));
        QCOMPARE(j[QStringLiteral("BankRouteCode")].toString(), QStringLiteral("123456780"));
        // 38 characters is the length of a GUID written with its braces.
        QCOMPARE(j[QStringLiteral("GUID")].toString().size(), 38);
        // No signature picture was given, so the record holds none.
        QCOMPARE(j[QStringLiteral("SignatureGraphicSize")].toInt(), 0);

        // The same file read for another recipient fails with exit code 1 and says why on standard
        // error.
        const Result wrong = run({QStringLiteral("read"), QStringLiteral("--recipient"),
                                  QStringLiteral("eve@example.com"), path});
        QCOMPARE(wrong.code, 1);
        QVERIFY(wrong.err.contains("does not match the email address"));

        // A file that does not exist exits with 2, apart from the 1 of a wrong recipient.
        const Result missing =
            run({QStringLiteral("read"), QStringLiteral("--recipient"),
                 QStringLiteral("bob@example.com"), dir.filePath(QStringLiteral("none.$$$"))});
        QCOMPARE(missing.code, 2);
    }

    // With --fee, write makes the fee check for the check number given: it is numbered one past it
    // (101 gives 102), it is made out for 0.25 whatever the amount (3 here), and it opens for the
    // fee mailbox.
    void feeFile() {
        QTemporaryDir dir;
        const Result w =
            run({QStringLiteral("write"), QStringLiteral("--out"), dir.path(),
                 QStringLiteral("--payee"), QStringLiteral("Bob"), QStringLiteral("--email"),
                 QStringLiteral("bob@example.com"), QStringLiteral("--amount"), QStringLiteral("3"),
                 QStringLiteral("--number"), QStringLiteral("101"), QStringLiteral("--fee")});
        QCOMPARE(w.code, 0);
        const QString path = w.out.trimmed();
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("$$$ Drafton Fee from ")));
        const Result r = run({QStringLiteral("read"), QStringLiteral("--recipient"),
                              ServiceConfig::feeMailbox(), path});
        QCOMPARE(r.code, 0);
        const QJsonObject j = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(j[QStringLiteral("CheckNumber")].toInt(), 102);
        QCOMPARE(j[QStringLiteral("FeeForCheckNumber")].toInt(), 101);
        QCOMPARE(j[QStringLiteral("CheckAmount")].toString(), QStringLiteral("0.2500"));
    }

    void accountAdd() {
        QTemporaryDir home;
        // The home environment points echeck at the temporary folder, so the account lands in that
        // folder's Drafton.sqlite.
        const TestSupport::ProgramRun r = TestSupport::runProgram(
            QStringLiteral("echeck"),
            {QStringLiteral("account"), QStringLiteral("add"), QStringLiteral("--account-name1"),
             QStringLiteral("Ada Payer"), QStringLiteral("--route"), QStringLiteral("123456780"),
             QStringLiteral("--bank-name"), QStringLiteral("First bank")},
            TestSupport::homeEnvironment(home.path()));
        QCOMPARE(r.code, 0);
        // The program has exited by now, so the test can open its database directly.
        Database db(home.filePath(QStringLiteral("Drafton.sqlite")));
        TableCursor accounts(db, QStringLiteral("Account"));
        accounts.open();
        QCOMPARE(accounts.recordCount(), 1);
        QCOMPARE(accounts.fieldValue(QStringLiteral("AccountName1")).toString(),
                 QStringLiteral("Ada Payer"));
        QCOMPARE(accounts.fieldValue(QStringLiteral("RouteCode")).toString(),
                 QStringLiteral("123456780"));
        // The blocks are stored with the row, as the writer's data module stores them.
        QCOMPARE(accounts.fieldValue(QStringLiteral("PayerMemo")).toString(),
                 QStringLiteral("Ada Payer\n\n"));
        // The bank name is stored in upper case and followed by four line breaks.
        QCOMPARE(accounts.fieldValue(QStringLiteral("BankMemo")).toString(),
                 QStringLiteral("FIRST BANK\n\n\n\n"));
    }

    // Encrypts a setting value and decrypts the printed result again; for the 6-character secret
    // the stored text is 8 characters long.
    void settingCipher() {
        const Result e =
            run({QStringLiteral("setting"), QStringLiteral("encrypt"), QStringLiteral("secret")});
        QCOMPARE(e.code, 0);
        const QString stored = e.out.trimmed();
        QCOMPARE(stored.size(), 8);
        const Result d = run({QStringLiteral("setting"), QStringLiteral("decrypt"), stored});
        QCOMPARE(d.out.trimmed(), QStringLiteral("secret"));
    }
};

// Runs the tests without a GUI application, since only child processes are started.
QTEST_GUILESS_MAIN(TestEcheckCli)
#include "tst_echeck_cli.moc"
