// Drafton's program logic without a window: the register rules, the validation, the mails of a
// send and the order of the dispatch steps.
#include "CheckDispatch.h"
#include "CheckMail.h"
#include "SmtpTransport.h"
#include "TDataModule1.h"
#include "TestSupport.h"
#include "core/ServiceConfig.h"
#include "record/AccountBlocks.h"
#include "record/CheckFile.h"
#include "record/CheckRecordBuild.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Records what a send hands to the mail connection; fails on request.
class RecordingTransport final : public MailTransport {
public:
    QStringList calls;
    QList<OutgoingMail> sent;
    int failAtSend = -1; // 0: the first mail fails
    bool failConnect = false;

    void connectTo(const SmtpAccount& account) override {
        calls << QStringLiteral("connect %1:%2").arg(account.host).arg(account.port);
        if (failConnect)
            throw Error(QStringLiteral("Connection refused"));
    }
    void send(const OutgoingMail& mail) override {
        calls << QStringLiteral("send %1").arg(mail.to);
        if (sent.size() == failAtSend)
            throw Error(QStringLiteral("554 rejected"));
        sent << mail;
    }
    void disconnect() noexcept override { calls << QStringLiteral("disconnect"); }
};

std::unique_ptr<TCheckFileRecord> newRecord() {
    return std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
}
} // namespace

class TestDraftonCore : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        m_dbPath = m_dir.filePath(QStringLiteral("Drafton-%1.sqlite").arg(++m_n));
    }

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

    void validation_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("payee");
        QTest::addColumn<int>("field"); // -1: passes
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
        BuildCheckRecord(*check, *fee, {101, amount, {}, QDate(2026, 12, 1), email, payee});
        const auto problem = ValidateCheck(*check);
        if (field < 0) {
            QVERIFY(!problem);
            return;
        }
        QVERIFY(problem);
        QCOMPARE(int(problem->field), field);
        const QString texts[] = {
            QStringLiteral("The check amount is ZERO.\r\nPlease enter a larger amount!"),
            QStringLiteral("The email address appears invalid. \r\nPlease enter a valid email "
                           "address"),
            QStringLiteral("The Payee Name is invalid\r\nPlease enter a valid name for your "
                           "Payee")};
        QCOMPARE(problem->text, texts[field]);
    }

    void nextCheckNumber_data() {
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<int>("next");
        QTest::newRow("empty") << QList<int>{} << 101;
        QTest::newRow("last is 0") << QList<int>{250, 0} << 101;
        QTest::newRow("last is 250") << QList<int>{7, 250} << 251;
        QTest::newRow("last row counts, not the largest") << QList<int>{900, 300} << 301;
    }
    void nextCheckNumber() {
        QFETCH(QList<int>, numbers);
        QFETCH(int, next);
        TDataModule1 data(m_dbPath);
        auto check = newRecord();
        for (int n : numbers) {
            check->CheckNumber = n;
            data.AppendCheckRow(*check, {}, {});
        }
        QCOMPARE(data.NextCheckNumber(), next);
    }

    void firstStartMakesAnAccount() {
        // Opening the empty table runs the data-change step, which gives it its first row.
        TDataModule1 data(m_dbPath);
        QCOMPARE(data.accountCount(), 1);
        int changes = 0;
        connect(&data, &TDataModule1::accountDataChanged, this, [&] { ++changes; });
        data.AccountSourceDataChange();
        QCOMPARE(data.accountCount(), 1);
        QVERIFY(data.accountId() > 0);
        QCOMPARE(data.accountText(QStringLiteral("Signature")),
                 QString::fromLatin1(kSignatureText));
        QCOMPARE(data.accountValue(QStringLiteral("ShowSignatureGraphic")).toBool(), false);
        QVERIFY(!data.accountValue(QStringLiteral("ShowSignatureGraphic")).isNull());
        QVERIFY(changes > 0);
        // A chosen signature text is kept.
        data.setAccountValue(QStringLiteral("Signature"), QStringLiteral("Mine"));
        data.accountPost();
        TDataModule1 again(m_dbPath);
        again.AccountSourceDataChange();
        QCOMPARE(again.accountCount(), 1);
        QCOMPARE(again.accountText(QStringLiteral("Signature")), QStringLiteral("Mine"));
    }

    // The payer's and bank's blocks are stored with the row by the data module, whoever edits
    // it: no window has to write them back.
    void storedBlocksFollowTheFields() {
        {
            TDataModule1 data(m_dbPath);
            data.setAccountValue(QStringLiteral("AccountName1"), QStringLiteral("Ann"));
            data.setAccountValue(QStringLiteral("AccountAddress1"), QStringLiteral("2 Oak"));
            data.setAccountValue(QStringLiteral("BankName"), QStringLiteral("Oak bank"));
            data.accountPost();
        }
        TDataModule1 data(m_dbPath);
        QCOMPARE(data.accountState(), TDataModule1::State::Browse);
        QCOMPARE(data.accountText(QStringLiteral("PayerMemo")), QStringLiteral("Ann\n2 Oak\n"));
        QCOMPARE(data.accountText(QStringLiteral("BankMemo")), QStringLiteral("OAK BANK\n\n\n\n"));
        QCOMPARE(data.accountText(QStringLiteral("PayerMemo")),
                 PayerBlockText(data.accountValues()));
    }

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
        QCOMPARE(SendTimeText(DelphiTime::fromDateTime(at)), text);
    }

    void composedMails() {
        TestSupport::ScopedLocale us(QStringLiteral("en_US"));
        auto check = newRecord();
        auto fee = newRecord();
        AccountValues a;
        a.AccountName1 = QStringLiteral("Ada Payer");
        ApplyAccountToRecord(*check, a);
        TestSupport::ScopedClock clock(QDateTime(QDate(2026, 12, 1), QTime(16, 45, 10, 123)));
        BuildCheckRecord(*check, *fee,
                         {101, 1234.5, {}, QDate(2026, 12, 1), "Bob@Example.com", "Bob"});
        BuildFeeRecord(*check, *fee);

        const OutgoingMail m = ComposeCheckMail(*check, "ada@home.example", "/out/c.$$$");
        QCOMPARE(m.fromAddress, QStringLiteral("ada@home.example"));
        QCOMPARE(m.fromName, QStringLiteral("Ada Payer"));
        QCOMPARE(m.replyTo, QStringLiteral("ada@home.example"));
        QCOMPARE(m.to, QStringLiteral("Bob@Example.com")); // as typed
        QCOMPARE(m.subject, QStringLiteral("You've received a Drafton (tm) electronic check!"));
        QCOMPARE(m.attachmentType, QStringLiteral("application/$$$"));
        QCOMPARE(m.bodyLines.size(), 27); // no second name line
        QCOMPARE(m.bodyLines.at(2), QStringLiteral("On 12/01/2026 at 04:45 PM"));
        QCOMPARE(m.bodyLines.at(3), QStringLiteral("Ada Payer"));
        QCOMPARE(m.bodyLines.at(4),
                 QStringLiteral("sent you an e-check in the amount of $1,234.50"));
        QCOMPARE(m.bodyLines.at(14), QStringLiteral("http://") + ServiceConfig::webSite());
        QVERIFY(m.bodyLines.at(18).endsWith(QLatin1String("/files/DraftonSetup.exe")));
        QCOMPARE(m.bodyLines.at(24), QStringLiteral("the software itself.  Go to ") +
                                         ServiceConfig::webSite() + QStringLiteral(" for"));

        const OutgoingMail f = ComposeFeeMail(*check, *fee, "ada@home.example", "/out/f.$$$");
        QCOMPARE(f.fromName, QString());
        QCOMPARE(f.to, ServiceConfig::feeMailbox());
        QCOMPARE(f.subject, QStringLiteral("Drafton fee ($0.25) from Ada Payer "));
        QCOMPARE(
            f.bodyLines,
            QStringList({QStringLiteral("On 12/01/2026 at 04:45 PM"), QStringLiteral("Ada Payer"),
                         QStringLiteral("sent an e-check in the amount of $0.25")}));

        // A second name line appears in both bodies and the fee subject.
        a.AccountName2 = QStringLiteral("Bert Payer");
        ApplyAccountToRecord(*check, a);
        ApplyAccountToRecord(*fee, a);
        QCOMPARE(ComposeCheckMail(*check, "x@y", "p").bodyLines.at(4),
                 QStringLiteral("Bert Payer"));
        QCOMPARE(ComposeFeeMail(*check, *fee, "x@y", "p").subject,
                 QStringLiteral("Drafton fee ($0.25) from Ada Payer Bert Payer"));
    }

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
        const QString path = m_dir.filePath(QStringLiteral("$$$ Drafton Check from Ada 1.$$$"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(100, 'z'));
        file.close();

        for (const OutgoingMail& mail :
             {ComposeCheckMail(*check, "me@x", path), ComposeFeeMail(*check, *fee, "me@x", path)}) {
            const QByteArray wire = ToMailMessage(mail).toWire();
            const QByteArray headers = wire.left(wire.indexOf("\r\n\r\n") + 2);
            QVERIFY2(!headers.contains("\r\nBcc:") && !headers.contains("\r\nCc:") &&
                         !headers.contains("\r\nX-Evil:"),
                     headers.constData());
            QVERIFY(headers.contains("Content-Type: multipart/mixed;"));
            QVERIFY(wire.contains("Content-Type: text/plain\r\nContent-Transfer-Encoding: 7bit"));
            QVERIFY(wire.contains("Content-Type: application/$$$;\r\n        name=\"$$$ Drafton "
                                  "Check from Ada 1.$$$\""));
            QVERIFY(wire.contains("Content-Transfer-Encoding: base64"));
            QVERIFY(wire.contains("Content-Disposition: attachment;"));
            QVERIFY(wire.contains(mail.bodyLines.last().toLatin1()));
        }
    }

    void dispatchOrder() {
        TDataModule1 data(m_dbPath);
        data.AccountSourceDataChange();
        data.setAccountValue(QStringLiteral("AccountName1"), QStringLiteral("Ada Payer"));
        data.accountPost();
        CheckCipher cipher;
        RecordingTransport transport;
        CheckDispatch dispatch(data, cipher, transport);
        auto check = newRecord();
        auto fee = newRecord();
        ApplyAccountToRecord(*check, data.accountValues());
        BuildCheckRecord(*check, *fee, {250, 12.5, "rent", QDate(2026, 11, 30), "bob@x", "Bob"});
        SmtpAccount account;
        account.host = QStringLiteral(" m ");
        account.port = 2525;
        const QString out = m_dir.filePath(QStringLiteral("out%1").arg(m_n));
        QDir().mkpath(out);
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
        QCOMPARE(fee->CheckNumber, 251);
        QCOMPARE(fee->FeeForCheckNumber, 250);
        QCOMPARE(check->FeeForCheckNumber, 0);

        const auto rows = data.checkRows();
        QCOMPARE(rows.size(), 2);
        for (const auto& row : rows) {
            QCOMPARE(row.Status, 1);
            QCOMPARE(row.TimesSent, 1);
            QCOMPARE(row.CheckNumber, 250);
            QCOMPARE(row.Amount, qint64(125000));
            QCOMPARE(row.PayeeName, QStringLiteral("Bob"));
            QCOMPARE(row.PayeeEmail, QStringLiteral("bob@x"));
            QCOMPARE(row.SourceAccount, data.accountId());
            QCOMPARE(row.Memo1, QStringLiteral("rent"));
            QCOMPARE(row.Signature, QStringLiteral("sig"));
            QCOMPARE(row.GUID, check->guidText());
            QCOMPARE(row.CheckDate, QDate(2026, 11, 30));
        }
        QCOMPARE(data.NextCheckNumber(), 251);
    }

    // The mail step runs beside the caller, whose events keep flowing, and its failure comes back.
    void mailStepOffThread() {
        bool timerFired = false;
        QTimer::singleShot(0, this, [&] { timerFired = true; });
        QThread* workThread = nullptr;
        RunOffThread([&] {
            workThread = QThread::currentThread();
            QThread::msleep(200);
        });
        QVERIFY(workThread != QThread::currentThread());
        QVERIFY(timerFired);
        QVERIFY_THROWS_EXCEPTION(Error, RunOffThread([] { throw Error(QStringLiteral("x")); }));
    }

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
        SmtpAccount account;
        try {
            dispatch.Send(*check, *fee, m_dir.path(), {}, {}, account);
            QFAIL("the send should fail");
        } catch (const Error& e) {
            QVERIFY2(e.message().startsWith(text), qPrintable(e.message()));
        }
        QCOMPARE(transport.calls.last(), QStringLiteral("disconnect"));
        const auto rows = data.checkRows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).Status, 1);
        QCOMPARE(rows.at(0).TimesSent, 1);
        for (int i = 1; i < 3; ++i) {
            QCOMPARE(rows.at(i).Status, 0);
            QCOMPARE(rows.at(i).TimesSent, 0);
        }
        // The numbering rule still sees the check's number last.
        QCOMPARE(data.NextCheckNumber(), 102);
    }

private:
    QTemporaryDir m_dir;
    QString m_dbPath;
    int m_n = 0;
};

QTEST_GUILESS_MAIN(TestDraftonCore)
#include "tst_drafton_core.moc"
