// Drafton's program logic without a window: the register rules, the validation, the mails of a
// send and the order of the dispatch steps.
#include "CheckDispatch.h"
#include "CheckMail.h"
#include "SmtpTransport.h"
#include "TDataModule1.h"
#include "TestSupport.h"
#include "core/ServiceConfig.h"
#include "core/Text.h"
#include "core/Version.h"
#include "record/AccountBlocks.h"
#include "record/CheckFile.h"
#include "record/CheckRecordBuild.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Records what a send hands to the mail connection; fails on request.
class RecordingTransport final : public MailTransport {
public:
    QStringList calls;
    QList<OutgoingMail> sent;
    // Compared with the size of `sent` when a mail is handed over, so 0 fails the first mail and 1
    // the second; the default -1 never equals a size, so no mail fails.
    int failAtSend = -1; // 0: the first mail fails
    bool failConnect = false;

    // The call is logged before the refusal is thrown, so a failed connection still shows in
    // `calls` ahead of the disconnect the send must make afterwards.
    void connectTo(const SmtpAccount& account) override {
        calls << QStringLiteral("connect %1:%2").arg(account.host).arg(account.port);
        if (failConnect)
            throw Error(QStringLiteral("Connection refused"));
    }
    // The attempt is logged first; a mail that fails is thrown out before it reaches `sent`. With
    // failAtSend 1, the first mail is logged and kept, and the second is logged and then rejected
    // with "554 rejected".
    void send(const OutgoingMail& mail) override {
        calls << QStringLiteral("send %1").arg(mail.to);
        if (sent.size() == failAtSend)
            throw Error(QStringLiteral("554 rejected"));
        sent << mail;
    }
    // It only logs, so the tests can check that a send closes the connection on every path, failed
    // ones included.
    void disconnect() noexcept override { calls << QStringLiteral("disconnect"); }
};

// Every test builds its check and its fee from two such records, each starting from the zeroed
// layout, and fills them through the record-building calls.
std::unique_ptr<TCheckFileRecord> newRecord() {
    return std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
}
} // namespace

// Runs Drafton's rules, record building, mail composing and dispatch without any window. Each test
// row gets a fresh SQLite file inside one temporary folder.
class TestDraftonCore : public QObject {
    Q_OBJECT

private slots:
    // Qt calls this before every test function, and before every data row of one. The counter
    // gives each row its own database file, and later the name of its own output folder.
    void init() {
        QVERIFY(m_dir.isValid());
        m_dbPath = m_dir.filePath(QStringLiteral("Drafton-%1.sqlite").arg(++m_n));
    }

    // The rows show the expected rule: the name is trimmed of blanks and tabs, a first name
    // follows after ", ", and a middle name is added only when a first name is there.
    void joinPayeeName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QString>("joined");
        QTest::newRow("name only, trimmed") << "  Bob Payee \t"
                                            << ""
                                            << ""
                                            << "Bob Payee";
        QTest::newRow("with first") << "Payee"
                                    << " Bob"
                                    << ""
                                    << "Payee, Bob";
        QTest::newRow("with first and middle") << "Payee"
                                               << "Bob"
                                               << "Q"
                                               << "Payee, Bob Q";
        QTest::newRow("middle without first") << "Payee"
                                              << ""
                                              << "Q"
                                              << "Payee";
    }
    void joinPayeeName() {
        QFETCH(QString, name);
        QFETCH(QString, first);
        QFETCH(QString, middle);
        QFETCH(QString, joined);
        QCOMPARE(JoinPayeeName(name, first, middle), joined);
    }

    // Covers the one-argument ValidateCheck. Its first problem wins, in the order amount, e-mail,
    // payee. The rows place the amount limit at one cent (0.004 fails and 0.01 passes), need an @
    // among the first 50 characters, and reject a payee that is blank or starts with upper-case
    // "XXX".
    void validation_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("payee");
        QTest::addColumn<int>("field"); // -1: passes
        // These field numbers go into the table here and later index `texts`. The array order
        // therefore has to follow the enum values of Amount, Email and Payee.
        const int amount = int(CheckProblem::Field::Amount);
        const int email = int(CheckProblem::Field::Email);
        const int payee = int(CheckProblem::Field::Payee);
        QTest::newRow("zero") << 0.0 << "a@b"
                              << "Bob" << amount;
        QTest::newRow("negative") << -5.0 << "a@b"
                                  << "Bob" << amount;
        QTest::newRow("below a cent") << 0.004 << "a@b"
                                      << "Bob" << amount;
        QTest::newRow("one cent passes") << 0.01 << "a@b"
                                         << "Bob" << -1;
        QTest::newRow("amount before e-mail") << 0.0 << "nowhere"
                                              << "XXX" << amount;
        QTest::newRow("no @") << 5.0 << "bob.example.com"
                              << "Bob" << email;
        QTest::newRow("any @ passes") << 5.0 << "@"
                                      << "Bob" << -1;
        // Fifty letters put the @ at position 50, one place past what the rule allows, so this
        // address fails even though it has an @.
        QTest::newRow("@ after 50 characters") << 5.0 << QString(50, u'a') + "@b.c"
                                               << "Bob" << email;
        QTest::newRow("e-mail before payee") << 5.0 << "x"
                                             << "" << email;
        QTest::newRow("prompt") << 5.0 << "a@b"
                                << "XXX - Click here to enter Payee's Name" << payee;
        QTest::newRow("XXX prefix") << 5.0 << "a@b"
                                    << "XXXavier" << payee;
        QTest::newRow("lower-case xxx passes") << 5.0 << "a@b"
                                               << "xxx" << -1;
        QTest::newRow("blanks only") << 5.0 << "a@b"
                                     << "   " << payee;
    }
    void validation() {
        QFETCH(double, amount);
        QFETCH(QString, email);
        QFETCH(QString, payee);
        QFETCH(int, field);
        auto check = newRecord();
        auto fee = newRecord();
        // The brace list follows the CheckEditorValues order: check number, amount, memo, date,
        // e-mail, payee. Its memo is left empty.
        BuildCheckRecord(*check, *fee, {101, amount, {}, QDate(2026, 12, 1), email, payee});
        const auto problem = ValidateCheck(*check);
        if (field < 0) {
            QVERIFY(!problem);
            return;
        }
        QVERIFY(problem);
        QCOMPARE(int(problem->field), field);
        // The full message texts, with the CRLF line breaks the dialog shows. They are compared
        // whole, not by a part of them.
        const QString texts[] = {
            QStringLiteral("The check amount is ZERO.\r\nPlease enter a larger amount!"),
            QStringLiteral("The email address appears invalid. \r\nPlease enter a valid email "
                           "address"),
            QStringLiteral("The Payee Name is invalid\r\nPlease enter a valid name for your "
                           "Payee")};
        QCOMPARE(problem->text, texts[field]);
    }

    // After the three tests above, the rules of a send: one plain mailbox (typed with blanks or
    // control codes around it is fine), a number that leaves room for the fee's, and letters the
    // e-check file's code page can carry.
    void sendRules_data() {
        // Every row gives all inputs of the three-argument ValidateCheck. `says` only has to
        // appear somewhere in the message, so most rows give just a telling piece of it.
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("payee");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("accountName");
        QTest::addColumn<int>("field"); // -1: passes
        QTest::addColumn<QString>("says");
        const int email = int(CheckProblem::Field::Email);
        const int payee = int(CheckProblem::Field::Payee);
        const int amount = int(CheckProblem::Field::Amount);
        const int memo = int(CheckProblem::Field::Memo);
        const int account = int(CheckProblem::Field::Account);
        const int number = int(CheckProblem::Field::Number);
        const QString ok = QStringLiteral("payee@example.org");
        // The helper fixes every input except the e-mail, so each row it adds tests the address
        // rule alone: amount 5, payee "Bob", no memo, number 101, payer "Ada".
        auto row = [&](const char* tag, const QString& e, int field, const QString& says) {
            QTest::newRow(tag) << 5.0 << e << "Bob"
                               << "" << 101 << "Ada" << field << says;
        };
        row("plain", ok, -1, {});
        row("blanks and controls around", QStringLiteral(" \t payee@example.org \r\n"), -1, {});
        row("plus, dots, digits", QStringLiteral("a.b+c-9@mail.example.co.uk"), -1, {});
        row("address literal", QStringLiteral("p@[127.0.0.1]"), -1, {});
        row("IPv6 literal", QStringLiteral("p@[IPv6:::1]"), -1, {});
        // This row gives the whole expected message, address in quotes included. The rows below
        // check only the phrase that names each separate fault.
        row("display name", QStringLiteral("Charles <payee@example.org>"), email,
            QStringLiteral("The email address \"Charles <payee@example.org>\" cannot be used: it "
                           "holds a name or angle brackets; enter the address alone, as in "
                           "name@example.org.\r\nPlease enter one plain address such as "
                           "name@example.org"));
        row("angle brackets alone", QStringLiteral("<payee@example.org>"), email, "angle brackets");
        row("blank inside", QStringLiteral("pay ee@example.org"), email, "a blank");
        row("two addresses", QStringLiteral("a@example.org,b@example.org"), email, "one address");
        row("two @", QStringLiteral("a@b@example.org"), email, "more than one @");
        row("nothing before @", QStringLiteral("@example.org"), email, "before the @");
        row("domain without dot", QStringLiteral("payee@localhost"), email, "at least one dot");
        row("empty domain label", QStringLiteral("payee@example..org"), email, "empty part");
        row("hyphen at label end", QStringLiteral("payee@example-.org"), email, "hyphen");
        row("dot at local end", QStringLiteral("payee.@example.org"), email, "dot");
        row("quote in local part", QStringLiteral("pa\"yee@example.org"), email,
            "the character \"\"\"");
        row("non-ASCII", QStringLiteral("pay\u00e9e@example.org"), email, "cannot carry");
        row("bad literal", QStringLiteral("p@[300.1.1.1]"), email, "not an IP address");
        // Forty letters plus "@example.org" make 52 characters, more than the record's 50.
        row("longer than the record keeps", QString(40, u'a') + "@example.org", email,
            "50 characters");
        // With a display-name address, the payee and amount faults are still the ones reported.
        // The older checks keep running ahead of the address rules.
        QTest::newRow("payee test still first")
            << 5.0 << "Charles <p@example.org>"
            << "XXX"
            << "" << 101 << "Ada" << payee << "Payee Name is invalid";
        QTest::newRow("amount test still first") << 0.0 << "Charles <p@example.org>"
                                                 << "Bob"
                                                 << "" << 101 << "Ada" << amount << "ZERO";
        // The message lists only the letters that Windows-1252 has no code for: Ł, Ż, ł and ć. The
        // ó of the name is left out, as that code page carries it.
        QTest::newRow("payee letters outside Windows-1252")
            << 5.0 << ok << QStringLiteral("\u0141ukasz \u017b\u00f3\u0142\u0107") << "" << 101
            << "Ada" << payee
            << QStringLiteral("The Payee Name holds letters an e-check cannot carry: "
                              "\u0141\u017b\u0142\u0107\r\nPlease write them another way "
                              "before sending.");
        // ü, Š, é and € all exist in Windows-1252, so a payee name made of them passes.
        QTest::newRow("Windows-1252 letters pass")
            << 5.0 << ok << QStringLiteral("J\u00fcrgen \u0160af\u00e9 \u20ac") << "" << 101
            << "Ada" << -1 << "";
        QTest::newRow("memo letters") << 5.0 << ok << "Bob" << QStringLiteral("\u4e2d") << 101
                                      << "Ada" << memo << "The Memo holds";
        QTest::newRow("payer name letters")
            << 5.0 << ok << "Bob"
            << "" << 101 << QStringLiteral("\u0141ukasz") << account << "payer's name";
        // This number passes because its fee takes the next number, 2147483647, which still fits
        // in an int.
        QTest::newRow("largest number") << 5.0 << ok << "Bob"
                                        << "" << 2147483646 << "Ada" << -1 << "";
        // Here the fee would need number 2147483648, past the int range, so the check fails on the
        // number field. The message names the largest number allowed.
        QTest::newRow("number whose fee would overflow")
            << 5.0 << ok << "Bob"
            << "" << 2147483647 << "Ada" << number << "2147483646";
    }
    void sendRules() {
        QFETCH(double, amount);
        QFETCH(QString, email);
        QFETCH(QString, payee);
        QFETCH(QString, memo);
        QFETCH(int, number);
        QFETCH(QString, accountName);
        QFETCH(int, field);
        QFETCH(QString, says);
        auto check = newRecord();
        auto fee = newRecord();
        AccountValues account;
        account.AccountName1 = accountName;
        // The payer name goes through the record as well as the AccountValues passed to
        // ValidateCheck, so the payer-name letter rule has a name to look at.
        ApplyAccountToRecord(*check, account);
        const CheckEditorValues typed{number, amount, memo, QDate(2026, 12, 1), email, payee};
        BuildCheckRecord(*check, *fee, typed);
        const auto problem = ValidateCheck(*check, typed, account);
        if (field < 0) {
            QVERIFY2(!problem, problem ? qPrintable(problem->text) : "");
            // When a row passes, the stored address is the typed one with blanks and control codes
            // cut from both ends. A " \t ... \r\n" address is stored bare.
            QCOMPARE(check->EmailAddress1.text(), Text::trimmedControls(email));
            return;
        }
        QVERIFY(problem);
        QVERIFY2(problem->text.contains(says), qPrintable(problem->text));
        QCOMPARE(int(problem->field), field);
    }

    // What the record, key text and fee carry of an address typed with blanks around it.
    void trimmedAddressEverywhere() {
        // The key text is built from regional settings, so a fixed locale keeps its form the same
        // on every machine.
        TestSupport::ScopedLocale us(QStringLiteral("en_US"));
        auto check = newRecord();
        auto fee = newRecord();
        BuildCheckRecord(*check, *fee,
                         {101, 5.0, {}, QDate(2026, 12, 1), " payee@example.org ", "Bob"});
        QCOMPARE(check->EmailAddress1.text(), QStringLiteral("payee@example.org"));
        // The trimmed address also ends the record's key, after a hyphen.
        QVERIFY(check->Key.text().endsWith(QLatin1String("-payee@example.org")));
        // The composed check mail is addressed to the trimmed form too.
        QCOMPARE(ComposeCheckMail(*check, "a@example.org", "p").to,
                 QStringLiteral("payee@example.org"));
    }

    // Each row appends check rows in this order and gives the number the register should offer
    // next. A check n takes n + 1 for its fee, so the usual answer is the last row's number plus
    // two.
    void nextCheckNumber_data() {
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<int>("next");
        QTest::newRow("empty") << QList<int>{} << 101;
        QTest::newRow("last is 0") << QList<int>{250, 0} << 101;
        // Register number n went out with its fee n + 1.
        QTest::newRow("last is 250") << QList<int>{7, 250} << 252;
        QTest::newRow("last row counts, not the largest") << QList<int>{900, 300} << 302;
        // The last row is 299, and 301 is already taken. The answer moves past the largest number:
        // 900 + 2 = 902.
        QTest::newRow("last + 2 already used: above the largest")
            << QList<int>{301, 900, 299} << 902;
        // The last row is 300, and 302 is the fee of check 301. The answer is 303.
        QTest::newRow("last + 2 is an earlier fee") << QList<int>{301, 300} << 303;
        // The last row is 300. Taking 302 would give it fee 303, which is already used as a check
        // number, so the answer is 305.
        QTest::newRow("last + 2 would be a fee of the next") << QList<int>{303, 300} << 305;
        // Adding two to 2147483646 would pass the int range. With no larger number to move past,
        // the offer falls back to the start, 101.
        QTest::newRow("never past the largest number") << QList<int>{2147483646, 2147483645} << 101;
        // The last and largest number both leave no room, so the offer is the first free odd gap
        // counted up from 101. 101, 103 and 105 are taken with their fees, so 107 is offered.
        QTest::newRow("first gap from 101") << QList<int>{101, 103, 105, 2147483646} << 107;
    }
    void nextCheckNumber() {
        QFETCH(QList<int>, numbers);
        QFETCH(int, next);
        TDataModule1 data(m_dbPath);
        auto check = newRecord();
        for (int n : numbers) {
            check->CheckNumber = n;
            // The two empty arguments leave the row without extra texts; only the check number
            // matters to this rule.
            data.AppendCheckRow(*check, {}, {});
        }
        QCOMPARE(data.NextCheckNumber(), next);
    }

    // Opening the module on a new database already runs the data-change step. Running it again
    // must not add a second row, and it must emit accountDataChanged.
    void firstStartMakesAnAccount() {
        // Opening the empty table runs the data-change step, which gives it its first row.
        TDataModule1 data(m_dbPath);
        QCOMPARE(data.tblSourceAccount().recordCount(), 1);
        int changes = 0;
        connect(&data, &TDataModule1::accountDataChanged, this, [&] { ++changes; });
        data.AccountSourceDataChange();
        QCOMPARE(data.tblSourceAccount().recordCount(), 1);
        QVERIFY(data.tblSourceAccount().currentId() > 0);
        QCOMPARE(data.tblSourceAccount().fieldValue(QStringLiteral("Signature")).toString(),
                 QString::fromLatin1(kSignatureText));
        QCOMPARE(
            data.tblSourceAccount().fieldValue(QStringLiteral("ShowSignatureGraphic")).toBool(),
            false);
        // The field must hold a real false, not an empty value that merely reads as false.
        QVERIFY(
            !data.tblSourceAccount().fieldValue(QStringLiteral("ShowSignatureGraphic")).isNull());
        QVERIFY(changes > 0);
        // A chosen signature text is kept.
        data.tblSourceAccount().editFieldValue(QStringLiteral("Signature"), QStringLiteral("Mine"));
        data.tblSourceAccount().post();
        // A second module on the same file reopens what was saved. Running the data-change step
        // there must leave the chosen signature in place, not reset it to kSignatureText.
        TDataModule1 again(m_dbPath);
        again.AccountSourceDataChange();
        QCOMPARE(again.tblSourceAccount().recordCount(), 1);
        QCOMPARE(again.tblSourceAccount().fieldValue(QStringLiteral("Signature")).toString(),
                 QStringLiteral("Mine"));
    }

    // The payer's and bank's blocks are stored with the row by the data module, whoever edits
    // it: no window has to write them back.
    void storedBlocksFollowTheFields() {
        {
            // The inner scope destroys this module before the file is opened again below, so the
            // second module reads only what post() stored.
            TDataModule1 data(m_dbPath);
            data.tblSourceAccount().editFieldValue(QStringLiteral("AccountName1"),
                                                   QStringLiteral("Ann"));
            data.tblSourceAccount().editFieldValue(QStringLiteral("AccountAddress1"),
                                                   QStringLiteral("2 Oak"));
            data.tblSourceAccount().editFieldValue(QStringLiteral("BankName"),
                                                   QStringLiteral("Oak bank"));
            data.tblSourceAccount().post();
        }
        TDataModule1 data(m_dbPath);
        // After opening, the table is expected in Browse state, with no edit left open by the
        // stored blocks.
        QCOMPARE(data.tblSourceAccount().state(), TDataModule1::State::Browse);
        QCOMPARE(data.tblSourceAccount().fieldValue(QStringLiteral("PayerMemo")).toString(),
                 QStringLiteral("Ann\n2 Oak\n"));
        // The bank block upper-cases the bank name and keeps the empty lines of the missing
        // fields, so it ends in four line breaks.
        QCOMPARE(data.tblSourceAccount().fieldValue(QStringLiteral("BankMemo")).toString(),
                 QStringLiteral("OAK BANK\n\n\n\n"));
        // The stored payer block must equal PayerBlockText built from the module's current values.
        QCOMPARE(data.tblSourceAccount().fieldValue(QStringLiteral("PayerMemo")).toString(),
                 PayerBlockText(data.accountValues()));
    }

    // A row posted without a typed value carries its blocks too: the first row the data-change
    // step makes, and a row added and saved as it is.
    void postedRowsCarryTheirBlocks() {
        {
            // The data-change step makes the first row. A second row is appended with one value
            // set and saved, so neither row has a typed name or address.
            TDataModule1 data(m_dbPath);
            data.AccountSourceDataChange();
            data.tblSourceAccount().append();
            data.tblSourceAccount().editFieldValue(QStringLiteral("ShowSignatureGraphic"), true);
            data.tblSourceAccount().post();
        }
        TDataModule1 data(m_dbPath);
        QCOMPARE(data.tblSourceAccount().recordCount(), 2);
        // The table opens on its first row; next() moves to the second before its blocks are
        // checked.
        for (int row = 0; row < 2; ++row) {
            if (row == 1)
                data.tblSourceAccount().next();
            // With no payer or bank values typed, both rows must still carry the blocks built from
            // empty AccountValues.
            QCOMPARE(data.tblSourceAccount().fieldValue(QStringLiteral("PayerMemo")).toString(),
                     PayerBlockText(AccountValues{}));
            QCOMPARE(data.tblSourceAccount().fieldValue(QStringLiteral("BankMemo")).toString(),
                     BankBlockText(AccountValues{}));
        }
    }

    // The expected texts show a 12-hour clock with the hour padded to two digits: 00:30 reads
    // "12:30 AM" and 12:00 reads "12:00 PM". Under de_DE the date separator becomes a dot, while
    // month and day keep their order.
    void sendTimeText_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("text");
        QTest::newRow("US afternoon")
            << "en_US" << QDateTime(QDate(2026, 3, 4), QTime(15, 7)) << "03/04/2026 at 03:07 PM";
        QTest::newRow("US midnight")
            << "en_US" << QDateTime(QDate(2026, 12, 1), QTime(0, 30)) << "12/01/2026 at 12:30 AM";
        QTest::newRow("US noon") << "en_US" << QDateTime(QDate(2026, 12, 1), QTime(12, 0))
                                 << "12/01/2026 at 12:00 PM";
        QTest::newRow("German separators")
            << "de_DE" << QDateTime(QDate(2026, 3, 4), QTime(9, 5)) << "03.04.2026 at 09:05 AM";
    }
    void sendTimeText() {
        QFETCH(QString, locale);
        QFETCH(QDateTime, at);
        QFETCH(QString, text);
        TestSupport::ScopedLocale scoped(locale);
        // The time is passed as a DelphiTime, made from the QDateTime of the row.
        QCOMPARE(SendTimeText(DelphiTime::fromDateTime(at)), text);
    }

    void composedMails() {
        TestSupport::ScopedLocale us(QStringLiteral("en_US"));
        auto check = newRecord();
        auto fee = newRecord();
        AccountValues a;
        a.AccountName1 = QStringLiteral("Ada Payer");
        ApplyAccountToRecord(*check, a);
        // The clock is fixed before the records are built and the mails composed. 16:45:10.123
        // then shows as "04:45 PM" in the first body line that carries a time.
        TestSupport::ScopedClock clock(QDateTime(QDate(2026, 12, 1), QTime(16, 45, 10, 123)));
        BuildCheckRecord(*check, *fee,
                         {101, 1234.5, {}, QDate(2026, 12, 1), "Bob@Example.com", "Bob"});
        BuildFeeRecord(*check, *fee);

        const OutgoingMail m = ComposeCheckMail(*check, "ada@home.example", "/out/c.$$$");
        QCOMPARE(m.fromAddress, QStringLiteral("ada@home.example"));
        QCOMPARE(m.fromName, QStringLiteral("Ada Payer"));
        QCOMPARE(m.replyTo, QStringLiteral("ada@home.example"));
        // The case of the typed address is kept; only blanks and controls are cut.
        QCOMPARE(m.to, QStringLiteral("Bob@Example.com")); // as typed
        QCOMPARE(m.subject, QStringLiteral("You've received a Drafton (tm) electronic check!"));
        QCOMPARE(m.attachmentType, QStringLiteral("application/$$$"));
        QCOMPARE(m.bodyLines.size(), 27); // no second name line
        QCOMPARE(m.bodyLines.at(0),
                 QStringLiteral("A Drafton (tm) Check is attached and ready to print on your "
                                "printer!"));
        QCOMPARE(m.bodyLines.at(2), QStringLiteral("On 12/01/2026 at 04:45 PM"));
        QCOMPARE(m.bodyLines.at(3), QStringLiteral("Ada Payer"));
        QCOMPARE(m.bodyLines.at(4),
                 QStringLiteral("sent you an e-check in the amount of $1,234.50"));
        QCOMPARE(m.bodyLines.at(14), QStringLiteral("http://") + ServiceConfig::webSite());
        QVERIFY(m.bodyLines.at(18).endsWith(QLatin1String("/files/DraftonSetup.exe")));
        QCOMPARE(m.bodyLines.at(24), QStringLiteral("the software itself.  Go to ") +
                                         ServiceConfig::webSite() + QStringLiteral(" for"));

        const OutgoingMail f = ComposeFeeMail(*check, *fee, "ada@home.example", "/out/f.$$$");
        QCOMPARE(f.fromAddress, QStringLiteral("ada@home.example"));
        // The fee mail has no display name. Its subject carries the payer's names instead.
        QCOMPARE(f.fromName, QString());
        QCOMPARE(f.replyTo, QStringLiteral("ada@home.example"));
        QCOMPARE(f.to, ServiceConfig::feeMailbox());
        // The subject joins both name lines with a blank, so with no second name it ends in a
        // trailing space.
        QCOMPARE(f.subject, QStringLiteral("Drafton fee ($0.25) from Ada Payer "));
        QCOMPARE(
            f.bodyLines,
            QStringList({QStringLiteral("On 12/01/2026 at 04:45 PM"), QStringLiteral("Ada Payer"),
                         QStringLiteral("sent an e-check in the amount of $0.25")}));

        // A second name line appears in both bodies and the fee subject.
        a.AccountName2 = QStringLiteral("Bert Payer");
        // Both records get the new names, as the check mail reads the check record and the fee
        // subject is built from the pair.
        ApplyAccountToRecord(*check, a);
        ApplyAccountToRecord(*fee, a);
        QCOMPARE(ComposeCheckMail(*check, "x@y", "p").bodyLines.at(4),
                 QStringLiteral("Bert Payer"));
        QCOMPARE(ComposeFeeMail(*check, *fee, "x@y", "p").subject,
                 QStringLiteral("Drafton fee ($0.25) from Ada Payer Bert Payer"));
    }

    // Money follows the installed region: under de_DE, 1234.5 reads "1.234,50" with a no-break
    // space before the euro sign, and the fee reads "0,25 €".
    void moneyFollowsTheRegion() {
        TestSupport::ScopedLocale de(QStringLiteral("de_DE"));
        auto check = newRecord();
        auto fee = newRecord();
        BuildCheckRecord(*check, *fee, {101, 1234.5, {}, QDate(2026, 12, 1), "b@x", "Bob"});
        BuildFeeRecord(*check, *fee);
        QVERIFY(ComposeCheckMail(*check, "a@x", "p")
                    .bodyLines.at(4)
                    .endsWith(QStringLiteral("1.234,50\u00a0€")));
        QVERIFY(ComposeFeeMail(*check, *fee, "a@x", "p")
                    .subject.contains(QStringLiteral("0,25\u00a0€")));
    }

    // CR and LF are planted in the payer names, the payee address, the payee name and the sender
    // address. Every header field of both composed mails must come out without a CR or LF.
    void noHeaderLineFromNames() {
        auto check = newRecord();
        auto fee = newRecord();
        AccountValues a;
        a.AccountName1 = QStringLiteral("Ada\r\nBcc: victim@example.com");
        a.AccountName2 = QStringLiteral("X\nY");
        ApplyAccountToRecord(*check, a);
        BuildCheckRecord(*check, *fee,
                         {101, 5, {}, QDate(2026, 12, 1), "b@x\r\nBcc: v@e", "Bob\r\nX: y"});
        BuildFeeRecord(*check, *fee);
        const OutgoingMail m = ComposeCheckMail(*check, "me@x\nBcc: z@z", "p");
        const OutgoingMail f = ComposeFeeMail(*check, *fee, "me@x", "p");
        for (const QString& h : {m.fromName, m.to, m.fromAddress, m.replyTo, m.subject, f.subject,
                                 f.to, f.fromAddress}) {
            QVERIFY2(!h.contains(u'\r') && !h.contains(u'\n'), qPrintable(h));
        }
    }

    // On the wire: one multipart/mixed message, the body as its plain text, the e-check file as
    // a base64 "application/$$$" attachment under its own name, and no header line smuggled in
    // through a name or an address.
    void wireForm() {
        auto check = newRecord();
        auto fee = newRecord();
        AccountValues a;
        a.AccountName1 = QStringLiteral("Ada\r\nBcc: victim@example.com");
        ApplyAccountToRecord(*check, a);
        BuildCheckRecord(*check, *fee,
                         {101, 5, {}, QDate(2026, 12, 1), "bob@x\r\nCc: v@e", "Bob\r\nX-Evil: y"});
        BuildFeeRecord(*check, *fee);
        // The attachment's file name holds blanks and "$$$", and the wire form must carry it
        // unchanged in the name parameter.
        const QString path = m_dir.filePath(QStringLiteral("$$$ Drafton Check from Ada 1.$$$"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(100, 'z'));
        file.close();

        for (const OutgoingMail& mail :
             {ComposeCheckMail(*check, "me@x", path), ComposeFeeMail(*check, *fee, "me@x", path)}) {
            const QByteArray wire = ToMailMessage(mail).toWire();
            // This cuts the text at the blank line after the headers and keeps the last header's
            // CRLF. Matching "\r\nBcc:" then catches such a field on any header line after the
            // first.
            const QByteArray headers = wire.left(wire.indexOf("\r\n\r\n") + 2);
            QVERIFY2(!headers.contains("\r\nBcc:") && !headers.contains("\r\nCc:") &&
                         !headers.contains("\r\nX-Evil:"),
                     headers.constData());
            QVERIFY(headers.contains("Content-Type: multipart/mixed;"));
            QVERIFY(wire.contains("Content-Type: text/plain\r\nContent-Transfer-Encoding: 7bit"));
            // The name parameter is folded onto a continuation line, indented by eight blanks.
            QVERIFY(wire.contains("Content-Type: application/$$$;\r\n        name=\"$$$ Drafton "
                                  "Check from Ada 1.$$$\""));
            QVERIFY(wire.contains("Content-Transfer-Encoding: base64"));
            QVERIFY(wire.contains("Content-Disposition: attachment;"));
            // The last body line must appear as plain Latin-1 text, matching the 7bit text/plain
            // part.
            QVERIFY(wire.contains(mail.bodyLines.last().toLatin1()));
        }
    }

    // Both mails of a send through a server that, like a provider's submission server for
    // remote clients, adds nothing missing: read back from the mailboxes by Python's email
    // package, each has its own Message-ID of the sender's domain, the one version as X-Mailer,
    // and a payer name outside ASCII comes back whole as the attachment's file name. The server
    // took the fee mail first.
    void deliveredAsSent() {
        // Each mailbox is made on demand under its own name. The fee mailbox is read by other
        // tests too, hence the cur/ folders read below.
        const TestSupport::Mailbox payee = TestSupport::addMailbox(QStringLiteral("drafton_core"));
        const TestSupport::Mailbox fees = TestSupport::addMailbox(QStringLiteral("fees"));
        if (payee.isNull() || fees.isNull())
            QSKIP("the test mail servers are not running (./test starts them)");
        // The test servers' mail domain. The sender address and the expected Message-ID domain are
        // both built from it.
        const QString domain = qEnvironmentVariable("NORVANE_TEST_DOMAIN");
        TDataModule1 data(m_dbPath);
        data.AccountSourceDataChange();
        // A payer name outside ASCII. The check file's name is built from it, and the name must
        // come back whole from the mail.
        data.tblSourceAccount().editFieldValue(QStringLiteral("AccountName1"),
                                               QStringLiteral("J\u00fcrgen \u00d6d\u00f6n"));
        data.tblSourceAccount().post();
        CheckCipher cipher;
        SmtpTransport transport;
        CheckDispatch dispatch(data, cipher, transport);
        auto check = newRecord();
        auto fee = newRecord();
        ApplyAccountToRecord(*check, data.accountValues());
        BuildCheckRecord(*check, *fee, {101, 3.5, {}, QDate(2026, 12, 1), payee.address, "Bob"});
        SmtpAccount account;
        account.host = QStringLiteral("127.0.0.1");
        // The port of the submission server for remote clients, which adds no missing header.
        // Message-ID, X-Mailer and Date must therefore come from the mails themselves.
        account.port = qEnvironmentVariableIntValue("NORVANE_TEST_SMTP_REMOTE_PORT");
        account.emailAddress = QStringLiteral("payer@") + domain;
        const QString out = m_dir.filePath(QStringLiteral("out%1").arg(m_n));
        QDir().mkpath(out);
        // The real transport sends both mails. The result gives the paths of the two attachment
        // files, whose names identify the mails in the mailboxes.
        const SendResult r = dispatch.Send(*check, *fee, out, {}, {}, account);
        const QString checkName = QFileInfo(r.checkPath).fileName();
        const QString feeName = QFileInfo(r.feePath).fileName();
        QVERIFY(checkName.contains(QStringLiteral("J\u00fcrgen")));

        // One line per delivered message: file name, Message-ID, X-Mailer, Date present, the
        // server's queue id.
        const QString script = QStringLiteral(
            "import email,email.policy,os,re,sys\n"
            "for d in sys.argv[1:]:\n"
            "  for f in os.listdir(d):\n"
            "    m=email.message_from_binary_file(open(os.path.join(d,f),'rb'),"
            "policy=email.policy.default)\n"
            "    q=re.search(r'\\(Postfix\\) with E?SMTPS?A? id ([0-9A-F]+)',"
            "' '.join(str(r) for r in m.get_all('Received') or []))\n"
            "    names=[p.get_filename() for p in m.iter_attachments()]\n"
            "    for n in names:\n"
            "      sys.stdout.buffer.write(('%s|%s|%s|%s|%s\\n'%(n,m['Message-ID'],m['X-Mailer'],"
            "m['Date'] is not None,q.group(1) if q else '')).encode('utf-8'))\n");
        // Maps each attachment file name to the four fields the script prints after it:
        // Message-ID, X-Mailer, whether Date is present, and the Postfix queue id.
        QMap<QString, QStringList> seen;
        // The macro runs the lambda again, with events in between, until both file names have been
        // seen or 20 seconds have passed. Delivery to the maildirs happens some time after Send
        // returns.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QProcess python;
                // The script gets the new/ and cur/ folders of both mailboxes as arguments and
                // walks every file in them.
                python.start(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"), script, payee.maildir + "/new",
                              payee.maildir + "/cur",
                              // Other tests read the fee mailbox too, which moves mail to cur/.
                              fees.maildir + "/new", fees.maildir + "/cur"});
                python.waitForFinished(30000);
                seen.clear();
                for (const QString& line :
                     QString::fromUtf8(python.readAllStandardOutput()).split(u'\n'))
                    seen.insert(line.section(u'|', 0, 0), line.split(u'|').mid(1));
                return seen.contains(checkName) && seen.contains(feeName);
            }(),
            20000);
        const QStringList checkMail = seen.value(checkName);
        const QStringList feeMail = seen.value(feeName);
        // A Message-ID here is angle-bracketed, with a local part that has no angle bracket, @ or
        // white space, followed by exactly the test domain.
        const QRegularExpression id(
            QStringLiteral("^<[^<>@\\s]+@%1>$").arg(QRegularExpression::escape(domain)));
        QVERIFY2(id.match(checkMail.value(0)).hasMatch(), qPrintable(checkMail.value(0)));
        QVERIFY2(id.match(feeMail.value(0)).hasMatch(), qPrintable(feeMail.value(0)));
        QVERIFY(checkMail.value(0) != feeMail.value(0));
        QCOMPARE(checkMail.value(1), QStringLiteral("Drafton 1.06A"));
        // Comparing with both the fixed text and Version::text() keeps the mail's X-Mailer and the
        // program's version text in step.
        QCOMPARE(checkMail.value(1), QStringLiteral("Drafton ") + Version::text());
        // Python prints its bool as "True", so this means the delivered check mail had a Date
        // header.
        QCOMPARE(checkMail.value(2), QStringLiteral("True"));

        // The fee mail first: the server's log names the two in the order it took them in (its
        // logger may write a moment after the delivery).
        QByteArray logText;
        // Gives the position in the Postfix log of the "<queue id>: client=" line for a mail, so a
        // smaller position means the server took that mail earlier. It returns -1 when the mail
        // had no queue id or its line is not yet in the log.
        const auto takenAt = [&logText](const QStringList& mail) {
            const QString queueId = mail.value(3);
            return queueId.isEmpty() ? -1 : logText.indexOf((queueId + ": client=").toLatin1());
        };
        // The result is not used here. The wait only gives the log time to be written, and the
        // check after it reports both mails' fields if a line never appears.
        TestSupport::waitUntil(
            [&] {
                // postfix.log lies in the folder that holds the test mail root.
                QFile log(QFileInfo(qEnvironmentVariable("NORVANE_TEST_MAIL_ROOT"))
                              .dir()
                              .filePath(QStringLiteral("postfix.log")));
                logText = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
                return takenAt(feeMail) >= 0 && takenAt(checkMail) >= 0;
            },
            10000);
        QVERIFY2(takenAt(feeMail) >= 0 && takenAt(checkMail) >= 0,
                 qPrintable(feeMail.join(u'|') + QLatin1Char(' ') + checkMail.join(u'|')));
        QVERIFY2(takenAt(feeMail) < takenAt(checkMail), "the fee mail must go first");
    }

    // A signature picture larger than the record's 65,536 bytes travels whole in fewer colours
    // (or smaller), never cut.
    void signaturePictureTravelsWhole_data() {
        // Each size, at its pixel format, makes a BMP larger than MaxSignatureSize (300 x 100 at 3
        // bytes a pixel is already 90,000 bytes). The check below guards this, so the picture must
        // be shrunk before it travels.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("format");
        QTest::newRow("300 x 100, 24 bits") << QSize(300, 100) << int(QImage::Format_RGB888);
        QTest::newRow("600 x 300, 24 bits") << QSize(600, 300) << int(QImage::Format_RGB888);
        QTest::newRow("3000 x 1000, 32 bits") << QSize(3000, 1000) << int(QImage::Format_RGB32);
    }
    void signaturePictureTravelsWhole() {
        QFETCH(QSize, size);
        QFETCH(int, format);
        // A white picture with a black band five pixels high across its middle. This lets the
        // checks below tell whether the content survived, not just the shape.
        QImage image(size, QImage::Format(format));
        image.fill(Qt::white);
        for (int x = 0; x < size.width(); ++x)
            for (int y = size.height() / 2 - 2; y <= size.height() / 2 + 2; ++y)
                image.setPixelColor(x, y, Qt::black);
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "BMP"));
        QVERIFY(bmp.size() > TCheckFileRecord::MaxSignatureSize);

        TestSupport::ScopedLocale us(QStringLiteral("en_US"));
        auto check = newRecord();
        auto fee = newRecord();
        AccountValues a;
        a.AccountName1 = QStringLiteral("Ada Payer");
        ApplyAccountToRecord(*check, a);
        BuildCheckRecord(*check, *fee, {101, 5, {}, QDate(2026, 12, 1), "p@example.org", "Bob"});
        CheckCipher cipher;
        const QString out = m_dir.filePath(QStringLiteral("sig%1").arg(m_n));
        QDir().mkpath(out);
        // The oversized BMP is handed to WriteCheckFile, which must fit it into the record.
        const QString path = WriteCheckFile(cipher, *check, out, bmp);
        // The file is read back and decrypted with its own file name and the payee address, as a
        // receiver would.
        const TCheckFileRecord back = DecryptCheckRecord(cipher, QFileInfo(path).fileName(),
                                                         ReadCheckFile(path), "p@example.org");
        QVERIFY(back.hasMarker());
        const QImage carried = QImage::fromData(back.signatureBytes());
        QVERIFY2(!carried.isNull(), "the carried picture does not open");
        // Cross-multiplying checks that the width-to-height ratio is exactly the original's, with
        // no integer division to round it.
        QCOMPARE(carried.width() * size.height(), carried.height() * size.width()); // same shape
        // The middle pixel lies in the black band and the top row stays white, so the picture was
        // not cut or blanked.
        QCOMPARE(carried.pixelColor(carried.width() / 2, carried.height() / 2), QColor(Qt::black));
        QCOMPARE(carried.pixelColor(carried.width() / 2, 0), QColor(Qt::white));
    }

    void dispatchOrder() {
        TDataModule1 data(m_dbPath);
        data.AccountSourceDataChange();
        data.tblSourceAccount().editFieldValue(QStringLiteral("AccountName1"),
                                               QStringLiteral("Ada Payer"));
        data.tblSourceAccount().post();
        CheckCipher cipher;
        RecordingTransport transport;
        CheckDispatch dispatch(data, cipher, transport);
        auto check = newRecord();
        auto fee = newRecord();
        ApplyAccountToRecord(*check, data.accountValues());
        BuildCheckRecord(*check, *fee, {250, 12.5, "rent", QDate(2026, 11, 30), "bob@x", "Bob"});
        SmtpAccount account;
        // A host that is only blanks. Send, taking the account by reference, must replace it with
        // the default host and set the user id, as checked after the call.
        account.host = QStringLiteral(" m ");
        account.port = 2525;
        const QString out = m_dir.filePath(QStringLiteral("out%1").arg(m_n));
        QDir().mkpath(out);
        // Memo "rent" and signature "sig" are the texts that end up in both stored rows.
        const SendResult r = dispatch.Send(*check, *fee, out, "rent", "sig", account);

        // Fee mail first, then the check mail, over one connection that is closed after.
        QCOMPARE(
            transport.calls,
            QStringList({QStringLiteral("connect %1:2525").arg(ServiceConfig::defaultSmtpHost()),
                         QStringLiteral("send ") + ServiceConfig::feeMailbox(),
                         QStringLiteral("send bob@x"), QStringLiteral("disconnect")}));
        QCOMPARE(account.host, ServiceConfig::defaultSmtpHost());
        QCOMPARE(account.userId, QStringLiteral("Drafton"));
        QCOMPARE(transport.sent.at(0).attachmentPath, r.feePath);
        QCOMPARE(transport.sent.at(1).attachmentPath, r.checkPath);
        QVERIFY(QFileInfo::exists(r.checkPath));
        QVERIFY(QFileInfo::exists(r.feePath));
        // The fee takes the next number and points back to its check; the check itself points to
        // no fee.
        QCOMPARE(fee->CheckNumber, 251);
        QCOMPARE(fee->FeeForCheckNumber, 250);
        QCOMPARE(check->FeeForCheckNumber, 0);

        const auto rows = data.checkRows();
        QCOMPARE(rows.size(), 2);
        // The check row and the fee row are both expected with these same values, marked sent
        // once.
        for (const auto& row : rows) {
            QCOMPARE(row.Status, 1);
            QCOMPARE(row.TimesSent, 1);
            QCOMPARE(row.CheckNumber, 250);
            // 12.5 is stored as 125000, an integer in ten-thousandths of the amount.
            QCOMPARE(row.Amount, qint64(125000));
            QCOMPARE(row.PayeeName, QStringLiteral("Bob"));
            QCOMPARE(row.PayeeEmail, QStringLiteral("bob@x"));
            QCOMPARE(row.SourceAccount, data.tblSourceAccount().currentId());
            QCOMPARE(row.Memo1, QStringLiteral("rent"));
            QCOMPARE(row.Signature, QStringLiteral("sig"));
            QCOMPARE(row.GUID, check->guidText());
            QCOMPARE(row.CheckDate, QDate(2026, 11, 30));
        }
        // Neither the check's number nor its fee's is offered again.
        QCOMPARE(data.NextCheckNumber(), 252);
    }

    // The mail step runs beside the caller, whose events keep flowing, and its failure comes back.
    void mailStepOffThread() {
        bool timerFired = false;
        // A zero-delay timer fires only if events are processed. It can only have fired once
        // RunOffThread returns if the caller's event loop ran while it waited.
        QTimer::singleShot(0, this, [&] { timerFired = true; });
        QThread* workThread = nullptr;
        RunOffThread([&] {
            workThread = QThread::currentThread();
            QThread::msleep(200);
        });
        // The work ran on a thread other than the test's.
        QVERIFY(workThread != QThread::currentThread());
        QVERIFY(timerFired);
        // An Error thrown on the worker thread is thrown again in the caller.
        QVERIFY_THROWS_EXCEPTION(Error, RunOffThread([] { throw Error(QStringLiteral("x")); }));
    }

    // Where the send breaks decides the message. The fee mail is sent first, so failing mail 0 or
    // the connection means nothing went out, while failing mail 1 means only the fee mail went
    // out.
    void failedMailMarksRowsNotSent_data() {
        QTest::addColumn<bool>("failConnect");
        QTest::addColumn<int>("failAtSend");
        QTest::addColumn<QString>("text");
        QTest::newRow("connection")
            << true << -1 << "Neither the fee mail nor the check mail to bob@x was sent.";
        QTest::newRow("fee mail") << false << 0
                                  << "Neither the fee mail nor the check mail to bob@x was sent.";
        QTest::newRow("check mail")
            << false << 1 << "The check mail to bob@x was not sent; the fee mail has gone out.";
    }
    void failedMailMarksRowsNotSent() {
        QFETCH(bool, failConnect);
        QFETCH(int, failAtSend);
        QFETCH(QString, text);
        TDataModule1 data(m_dbPath);
        data.AccountSourceDataChange();
        // An earlier check stays as it was.
        auto earlier = newRecord();
        // An earlier check in the register. The test expects it to keep Status 1 and TimesSent 1
        // after the failed send.
        earlier->CheckNumber = 100;
        data.AppendCheckRow(*earlier, {}, {});

        CheckCipher cipher;
        RecordingTransport transport;
        transport.failConnect = failConnect;
        transport.failAtSend = failAtSend;
        CheckDispatch dispatch(data, cipher, transport);
        auto check = newRecord();
        auto fee = newRecord();
        BuildCheckRecord(*check, *fee, {101, 1, {}, QDate(2026, 12, 1), "bob@x", "Bob"});
        // A default account; RecordingTransport accepts any host.
        SmtpAccount account;
        try {
            dispatch.Send(*check, *fee, m_dir.path(), {}, {}, account);
            QFAIL("the send should fail");
        } catch (const Error& e) {
            QVERIFY2(e.message().startsWith(text), qPrintable(e.message()));
        }
        // The connection is closed on every failure path, including a refused connect.
        QCOMPARE(transport.calls.last(), QStringLiteral("disconnect"));
        const auto rows = data.checkRows();
        // The earlier row plus the new check and fee rows. The two new rows are kept even after
        // the failure, marked not sent.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).Status, 1);
        QCOMPARE(rows.at(0).TimesSent, 1);
        for (int i = 1; i < 3; ++i) {
            QCOMPARE(rows.at(i).Status, 0);
            QCOMPARE(rows.at(i).TimesSent, 0);
        }
        // The numbering rule still sees the check's number last, and skips its fee's.
        QCOMPARE(data.NextCheckNumber(), 103);
    }

private:
    // One temporary folder for the whole run, holding each row's database file and output folders;
    // it is removed when the test object goes.
    QTemporaryDir m_dir;
    QString m_dbPath;
    // Counts the rows begun so far; init() increments it to name the files of each.
    int m_n = 0;
};

// Builds a main function that runs all the slots with a QCoreApplication and no window system.
QTEST_GUILESS_MAIN(TestDraftonCore)
#include "tst_drafton_core.moc"
