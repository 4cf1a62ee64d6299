// Drafton as its user meets it: the check editor, the account editor and the settings window
// driven through their controls, sends going to the real SMTP server of the test script and
// coming back through its POP3 server.
#include "Dialogs.h"
#include "DraftonProgram.h"
#include "DraftonTestSupport.h"
#include "FaceWidgets.h"
#include "Labels.h"
#include "MicrText.h"
#include "SmtpTransport.h"
#include "TDataModule1.h"
#include "TestSupport.h"
#include "TfrmAccountEdit.h"
#include "TfrmCheckHelp.h"
#include "TfrmMain.h"
#include "TfrmSendStatus.h"
#include "TfrmSettings.h"
#include "bankcodes/MicrDrawing.h"
#include "core/DataFolder.h"
#include "core/Error.h"
#include "core/ServiceConfig.h"
#include "record/CheckFile.h"
#include "record/CheckRecordBuild.h"
#include "settings/ProgramSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>
#include <algorithm>

namespace {
using TestSupport::env;

// This test's own mailbox for the checks it sends.
TestSupport::Mailbox mailbox() {
    // Built on the first call and kept for the whole process, so every test and data row shares
    // one mailbox. The tests treat a null mailbox as a sign that the test mail servers are not
    // running and skip.
    static const TestSupport::Mailbox box =
        TestSupport::addMailbox(QStringLiteral("drafton_window"));
    return box;
}
} // namespace

// Each test slot runs between init() and cleanup(). They give the slot a fresh temporary home, the
// en_US locale and a dialog handler. The handler records every dialog the program would show and
// answers it from m_answerQuestion or m_answerOpenFile.
class TestDraftonWindow : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all slots. When NORVANE_TEST_CA names a file, its certificates become extra
    // CAs, so STARTTLS and TLS sends to the test servers pass verification.
    // sendTrustsACertificateOnPurpose clears them for one test and puts them back.
    void initTestCase() {
        if (!env("NORVANE_TEST_CA").isEmpty())
            SmtpTransport::setExtraCaCertificates(
                QSslCertificate::fromPath(env("NORVANE_TEST_CA")));
    }

    // The home is replaced before every slot, so the database, out folder, settings and window
    // place of one test never reach the next.
    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        // Must come before any DraftonProgram is built, since the program finds its data folder
        // and settings from here.
        TestSupport::useHome(m_home->path());
        // Money text such as "$1,234.50" and the amount in words depend on the locale, so it is
        // fixed for the exact comparisons below.
        m_locale = std::make_unique<TestSupport::ScopedLocale>(QStringLiteral("en_US"));
        m_shown.clear();
        m_answerOpenFile.clear();
        m_answerQuestion.clear();
        // Replaces real dialogs. Each one shown is appended to m_shown. A Question gets
        // m_answerQuestion ("ok" or "cancel" in these tests), an OpenFile gets m_answerOpenFile,
        // and any other kind gets an empty string.
        Dialogs::installHandler([this](const Dialogs::Shown& s) {
            m_shown.append(s);
            // The status window is modal, so its labels are read while the handler runs, before it
            // closes. sendCheck compares this snapshot.
            if (s.kind == Dialogs::Shown::Kind::Modal && s.text == QLatin1String("TfrmSendStatus"))
                m_statusRows = statusRows();
            if (s.kind == Dialogs::Shown::Kind::Question)
                return m_answerQuestion;
            return s.kind == Dialogs::Shown::Kind::OpenFile ? m_answerOpenFile : QString();
        });
    }

    // The largest amount and check number are shown whole, not cut at their column's left.
    void sendStatusShowsWholeNumbers() {
        // The check and its fee are built without a program: only the status window is under test
        // here.
        const auto check = std::make_unique<TCheckFileRecord>();
        // One below the largest 32-bit int: the widest check number the record can hold.
        check->CheckNumber = 2147483646;
        check->CheckAmount = 9'999'999'999'999; // $999,999,999.99 in 1/10000
        check->Name.setText(QStringLiteral("A payee whose name is long enough to be cut at last"));
        // The fee copies the check (payee included) and differs only in a negative amount, so the
        // amount column must fit a minus sign as well.
        const auto fee = std::make_unique<TCheckFileRecord>(*check);
        fee->CheckAmount = -9'999'999'999'999;
        TfrmSendStatus status;
        // The labels are filled before the window is shown, so the widths measured below are those
        // of the final texts.
        status.ShowStatus(*check, *fee);
        status.show();
        QVERIFY(QTest::qWaitForWindowExposed(&status));
        // A label is whole when its contents rect is at least as wide as its text's advance in its
        // own font. The failing text is given as the message.
        for (const char* name : {"lblCheckNumber1", "lblAmount1", "lblAmount2"}) {
            const auto* label = status.findChild<QLabel*>(QLatin1String(name));
            QVERIFY(label);
            QVERIFY2(label->contentsRect().width() >=
                         label->fontMetrics().horizontalAdvance(label->text()),
                     qPrintable(label->text()));
        }
    }

    // The order is deliberate. The program goes first while the home still exists, so whatever it
    // writes when destroyed lands in a live folder. Then the dialog handler and locale are undone,
    // and the temporary home is removed last.
    void cleanup() {
        m_program.reset();
        Dialogs::installHandler({});
        m_locale.reset();
        m_home.reset();
    }

    // An empty data folder: the account table gets its first row, the register starts at 101,
    // and the missing payer name brings the settings window and the notice.
    void firstStart() {
        // No seedAccount here, so the program starts on an empty data folder and creates what it
        // needs itself.
        TfrmMain& w = start();
        QVERIFY(QFileInfo(m_home->filePath(QStringLiteral("out"))).isDir());
        // The empty account table receives exactly one row at start.
        QCOMPARE(m_program->dataModule().tblSourceAccount().recordCount(), 1);
        QCOMPARE(spin("edtCheckNumber")->value(), 101);
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("edtSignature"))->text(),
                 QString::fromLatin1(kSignatureText));
        QVERIFY(w.findChild<QLineEdit*>(QStringLiteral("edtSignature"))->isVisibleTo(&w));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
                 QStringLiteral("Version 1.06A"));
        // No settings were written, so the payer name and mail settings are absent.
        QVERIFY(w.settingsIncomplete());
        QVERIFY(m_program->frmSettings().isVisible());
        // Exactly two dialogs in this order: the upgrade window as a modal, then the warning about
        // incomplete settings.
        QCOMPARE(m_shown.size(), 2);
        QCOMPARE(m_shown.at(0).kind, Dialogs::Shown::Kind::Modal);
        QCOMPARE(m_shown.at(0).text, QStringLiteral("TfrmUpgrade"));
        QCOMPARE(m_shown.at(1).icon, Dialogs::Icon::Warning);
        QCOMPARE(m_shown.at(1).text,
                 QStringLiteral("One or more settings need to be entered before you\r\ncan "
                                "effectively use this software."));
        // "New Check" on an empty register: 101 is still unused, so it stays.
        click("btnNewCheck");
        // The number is unchanged because no register row uses 101 yet.
        QCOMPARE(spin("edtCheckNumber")->value(), 101);
    }

    // Fields hold prompt texts that clear when the field is entered. A real entry is kept, and a
    // payee containing "XXX" counts as a prompt.
    void promptsVanishOnEntry() {
        seedAccount();
        TfrmMain& w = start();
        QLineEdit* payee = edit("edtPayee");
        QLineEdit* email = edit("edtEmailAddress");
        // The payee field has the focus at start, so its prompt is gone at once.
        QTRY_VERIFY(payee->hasFocus());
        // The payee's prompt is already gone because the field got the focus at start.
        QCOMPARE(payee->text(), QString());
        // The e-mail field has not been entered yet, so it still shows its prompt.
        QCOMPARE(email->text(), QStringLiteral("Enter Recipient's email address here"));
        QTest::mouseClick(email, Qt::LeftButton);
        QTRY_VERIFY(email->hasFocus());
        QCOMPARE(email->text(), QString());
        QTest::keyClicks(email, QStringLiteral("bob@x"));
        QTest::mouseClick(payee, Qt::LeftButton);
        // The payee now holds "XXX" inside a real-looking name; re-entering it below shows that
        // this empties it too.
        QTest::keyClicks(payee, QStringLiteral("Ann XXX Smith"));
        QTest::mouseClick(email, Qt::LeftButton);
        // Leaving and re-entering a field with real text keeps it.
        QCOMPARE(email->text(), QStringLiteral("bob@x")); // a real entry stays
        QTest::mouseClick(payee, Qt::LeftButton);
        QTRY_VERIFY(payee->hasFocus());
        QCOMPARE(payee->text(), QString()); // "XXX" anywhere empties it
        QVERIFY(w.isVisible());
    }

    // The amount is a money field: entering it selects the whole text, typed text is kept
    // exactly or refused as typed, and neither the wheel nor the arrow keys change it.
    void moneyField_data() {
        // typed is what the keys send, text is the field's expected content, and words is the
        // expected amount in words. An empty words skips that comparison, but the drawn-text check
        // still runs.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("words");
        QTest::newRow("click left of 0.00, type 25") << "25"
                                                     << "25"
                                                     << "Twenty Five and 000/100 Dollars";
        QTest::newRow("second decimal point refused") << "25.5.5"
                                                      << "25.55"
                                                      << "Twenty Five and 055/100 Dollars";
        QTest::newRow("third decimal refused") << "1.234"
                                               << "1.23"
                                               << "One and 023/100 Dollars";
        // Nine whole digits are the limit: the tenth '0' is refused, leaving "123456789".
        QTest::newRow("tenth whole digit refused") << "1234567890"
                                                   << "123456789"
                                                   << "";
        // The comma and the letter are dropped as typed, so "1,2a3" becomes "123" and reads as one
        // hundred twenty three.
        QTest::newRow("letters and group separators refused") << "1,2a3"
                                                              << "123"
                                                              << "One Hundred and Twenty Three and "
                                                                 "000/100 Dollars";
        // The largest value the field accepts: nine whole digits and two decimals.
        QTest::newRow("largest") << "999999999.99"
                                 << "999999999.99"
                                 << "";
        QTest::newRow("negative kept") << "-3"
                                       << "-3"
                                       << "";
        // Sevens give the longest words, which exercises the shrinking drawn on the face.
        QTest::newRow("longest words") << "777777777.77"
                                       << "777777777.77"
                                       << "";
    }
    void moneyField() {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QString, words);
        seedAccount();
        TfrmMain& w = start();
        QLineEdit* amount = edit("edtAmount");
        // A new check always starts at "0.00".
        QCOMPARE(amount->text(), QStringLiteral("0.00"));
        // A click at the very left of "0.00" selects it all; typing replaces it.
        QTest::mouseClick(amount, Qt::LeftButton, {}, QPoint(2, amount->height() / 2));
        QTRY_VERIFY(amount->hasFocus());
        // The selection comes from entering the field, not from the click's position, so the typed
        // keys replace "0.00".
        QCOMPARE(amount->selectedText(), QStringLiteral("0.00"));
        QTest::keyClicks(amount, typed);
        QCOMPARE(amount->text(), text);
        auto* wordsLabel = w.findChild<ShrinkLabel*>(QStringLiteral("lblCurrency"));
        QVERIFY(wordsLabel);
        // Only rows with expected words compare the text. Every row checks that the drawn text
        // equals the label text, so nothing is elided.
        if (!words.isEmpty())
            QCOMPARE(wordsLabel->text(), words);
        // The amount in words is on the face whole, drawn smaller when long.
        QCOMPARE(wordsLabel->drawnText(), wordsLabel->text());

        // Three wheel notches and the arrow keys leave it as it is.
        const QPointF at(amount->width() / 2.0, amount->height() / 2.0);
        for (int notch = 0; notch < 3; ++notch) {
            QWheelEvent wheel(at, amount->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(amount, &wheel);
        }
        // Up, Down and PageUp would step a spin-box-like field; here they must leave the text
        // alone.
        for (auto key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp})
            QTest::keyClick(amount, key);
        QCOMPARE(amount->text(), text);

        // Tab out and back: the whole text is selected again.
        QTest::keyClick(amount, Qt::Key_Tab);
        QTRY_VERIFY(!amount->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTRY_VERIFY(amount->hasFocus());
        QCOMPARE(amount->selectedText(), text);

        // What is typed is what the check carries.
        edit("edtPayee")->setText(QStringLiteral("Bob"));
        edit("edtEmailAddress")->setText(QStringLiteral("nowhere")); // stops before any send
        m_shown.clear();
        // The e-mail "nowhere" fails validation, so the click ends at the address check without
        // any send.
        click("btnSend");
        // The record already carries the typed amount at this point. For example, "25.55" compares
        // equal to AmountToMoney(25.55), and "-3" to AmountToMoney(-3).
        QCOMPARE(w.checkRecord().CheckAmount, AmountToMoney(text.toDouble()));
    }

    // After the "ZERO" box the focus is in the amount with all of it selected: digits typed
    // replace it.
    void amountAfterZeroBox() {
        seedAccount();
        TfrmMain& w = start();
        // An amount of "0" fails the first check, so the zero-amount box is the only dialog.
        fillCheck(QStringLiteral("Bob"), QStringLiteral("0"), QStringLiteral("bob@x.example"));
        m_shown.clear();
        click("btnSend");
        QCOMPARE(m_shown.size(), 1);
        QLineEdit* amount = edit("edtAmount");
        QTRY_VERIFY(amount->hasFocus());
        // The keys go to whatever has the focus. They land in the amount only if the box moved the
        // focus there with the text selected, and the result "25" shows that they replaced it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("25"));
        QCOMPARE(amount->text(), QStringLiteral("25"));
        QVERIFY(w.isVisible());
    }

    // Each row fails one check. amount, email and payee are what fillCheck types; text is the
    // single error box expected; focus is the objectName that must have the focus afterwards.
    void validationBoxes_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("payee");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("focus");
        const QString zero =
            QStringLiteral("The check amount is ZERO.\r\nPlease enter a larger amount!");
        const QString mail = QStringLiteral(
            "The email address appears invalid. \r\nPlease enter a valid email address");
        const QString name =
            QStringLiteral("The Payee Name is invalid\r\nPlease enter a valid name for your Payee");
        // Everything is wrong, yet only the amount box appears: the amount is checked before the
        // e-mail and the payee.
        QTest::newRow("all wrong: amount first") << "0"
                                                 << ""
                                                 << "" << zero << "edtAmount";
        // A negative amount gets the same ZERO box as zero.
        QTest::newRow("negative") << "-3"
                                  << "b@x"
                                  << "Bob" << zero << "edtAmount";
        // With both the e-mail and the payee wrong, the e-mail box comes first.
        QTest::newRow("e-mail before payee") << "5"
                                             << "bob"
                                             << "" << mail << "edtEmailAddress";
        // "XXX" is a marker for this test. The payee is left empty by fillCheck and then set to
        // the full prompt text below.
        QTest::newRow("payee untouched") << "5"
                                         << "b@x"
                                         << "XXX" << name << "edtPayee";
        // A name of blanks only counts as invalid.
        QTest::newRow("payee blanks") << "5"
                                      << "b@x"
                                      << "   " << name << "edtPayee";
        // After the three: one plain mailbox, and letters the e-check file can carry.
        QTest::newRow("display name")
            << "5"
            << "Charles <payee@example.org>"
            << "Bob"
            << QStringLiteral("The email address \"Charles <payee@example.org>\" cannot be used: "
                              "it holds a name or angle brackets; enter the address alone, as in "
                              "name@example.org.\r\nPlease enter one plain address such as "
                              "name@example.org")
            << "edtEmailAddress";
        // The payee holds Polish letters. The box lists only the letters the e-check file cannot
        // carry, in the order they appear.
        QTest::newRow("payee letters outside the code page")
            << "5"
            << "payee@example.org" << QStringLiteral("\u0141ukasz \u017b\u00f3\u0142\u0107")
            << QStringLiteral("The Payee Name holds letters an e-check cannot carry: "
                              "\u0141\u017b\u0142\u0107\r\nPlease write them another way "
                              "before sending.")
            << "edtPayee";
    }
    void validationBoxes() {
        QFETCH(QString, amount);
        QFETCH(QString, email);
        QFETCH(QString, payee);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        seedAccount();
        TfrmMain& w = start();
        // For the marker row the payee is typed empty, so the prompt text can be put in afterwards
        // with setText.
        fillCheck(payee == QLatin1String("XXX") ? QString() : payee, amount, email);
        if (payee == QLatin1String("XXX"))
            edit("edtPayee")->setText(QStringLiteral("XXX - Click here to enter Payee's Name"));
        m_shown.clear();
        click("btnSend");
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.at(0).icon, Dialogs::Icon::Error);
        QCOMPARE(m_shown.at(0).text, text);
        // The focus is compared by objectName; no focus widget at all reads as an empty name and
        // fails. QTRY_ allows for the focus to move after the box.
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                 : QString(),
                     focus);
        // Nothing written, nothing recorded.
        QVERIFY(QDir(w.outFolder()).entryList(QDir::Files).isEmpty());
        QVERIFY(m_program->dataModule().checkRows().isEmpty());
    }

    // The check mails of every row go to this test's mailbox; they are found by their
    // attachment's name.
    void sendCheck_data() {
        // portVar names the environment variable that holds the test server's port for that
        // security mode: none, STARTTLS or implicit TLS. authenticate turns the login on.
        QTest::addColumn<QString>("portVar");
        QTest::addColumn<QString>("security");
        QTest::addColumn<bool>("authenticate");
        QTest::newRow("plain") << "NORVANE_TEST_SMTP_NOTLS_PORT"
                               << "none" << false;
        QTest::newRow("starttls, login") << "NORVANE_TEST_SMTP_PORT"
                                         << "starttls" << true;
        QTest::newRow("tls, login") << "NORVANE_TEST_SMTPS_PORT"
                                    << "tls" << true;
    }
    void sendCheck() {
        QFETCH(QString, portVar);
        QFETCH(QString, security);
        QFETCH(bool, authenticate);
        const TestSupport::Mailbox payeeBox = mailbox();
        // Without the mail servers, mailbox() is null and nothing can be sent or fetched.
        if (payeeBox.isNull())
            QSKIP("the test mail servers are not running (./test starts them)");
        // Settings are written before start() so the new program reads them. They point at the
        // test host with this row's port and security.
        writeSettings(env(portVar.toLatin1().constData()).toInt(), security, authenticate);
        // The register is seeded with 250 as its last check number.
        seedAccount(250);
        TfrmMain& w = start();
        // Register number 250 went out with its fee 251.
        QCOMPARE(spin("edtCheckNumber")->value(), 252);
        // The settings written above are complete, so no settings window or notice appears.
        QVERIFY(!w.settingsIncomplete());

        // Typed with blanks around it: the address is used trimmed for everything.
        const QString payeeAddress = payeeBox.address;
        // The blanks around the address check that it is trimmed for the mail, the record and the
        // status window.
        fillCheck(QStringLiteral("Bob Payee"), QStringLiteral("1234.50"),
                  QStringLiteral(" %1 ").arg(payeeAddress));
        QTest::keyClicks(edit("edtMemo"), QStringLiteral("Rent"));
        w.findChild<QDateEdit*>(QStringLiteral("edtCheckDate"))->setDate(QDate(2026, 11, 30));
        m_shown.clear();
        click("btnSend2");

        // The status window was the only window shown, and it showed both checks.
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.at(0).text, QStringLiteral("TfrmSendStatus"));
        // The order follows statusRows(): the title, then number, amount, payee and e-mail for the
        // check (row 1) and for the fee (row 2). The fee is 253 for $0.25, to the service payee
        // and fee mailbox.
        QCOMPARE(
            m_statusRows,
            QStringList({"Drafton Status", "252", "$1,234.50", "Bob Payee", payeeAddress, "253",
                         "$0.25", ServiceConfig::servicePayee(), ServiceConfig::feeMailbox()}));

        // Two e-check files in out/.
        const QStringList files = QDir(w.outFolder()).entryList(QDir::Files, QDir::Name);
        // Exactly two files: the check's and its fee's.
        QCOMPARE(files.size(), 2);
        const QString checkName = QFileInfo(w.checkFilePath()).fileName();
        const QString feeName = QFileInfo(w.feeFilePath()).fileName();
        QVERIFY(files.contains(checkName));
        QVERIFY(files.contains(feeName));
        // The check file's name carries the payer name of the seeded account.
        QVERIFY(checkName.startsWith(QLatin1String("$$$ Drafton Check from Ada Payer ")));

        // Two register rows, both sent, both for check 252, dated as typed; the earlier row
        // keeps its own date.
        const auto rows = m_program->dataModule().checkRows();
        // Three rows: the seeded check 250 plus the new check and its fee.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).CheckNumber, 250);
        // The seeded row keeps the date it was seeded with; the send changes only the new rows.
        QCOMPARE(rows.at(0).CheckDate, QDate(1899, 12, 30));
        for (const auto& row : rows.mid(1)) {
            QCOMPARE(row.Status, 1);
            QCOMPARE(row.TimesSent, 1);
            QCOMPARE(row.CheckNumber, 252);
            // Amounts are held in 1/10000 of a dollar: $1,234.50 × 10000 = 12,345,000.
            QCOMPARE(row.Amount, qint64(12345000));
            QCOMPARE(row.PayeeName, QStringLiteral("Bob Payee"));
            QCOMPARE(row.PayeeEmail, payeeAddress);
            QCOMPARE(row.Memo1, QStringLiteral("Rent"));
            QCOMPARE(row.CheckDate, QDate(2026, 11, 30));
        }

        // The editor offers n + 2 with the prompts back.
        QCOMPARE(spin("edtCheckNumber")->value(), 254);
        QCOMPARE(edit("edtPayee")->text(),
                 QStringLiteral("XXX - Click here to enter Payee's Name"));
        QCOMPARE(edit("edtEmailAddress")->text(),
                 QStringLiteral("Enter Recipient's email address here"));
        QCOMPARE(edit("edtAmount")->text(), QStringLiteral("0.00"));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblCurrency"))->text(),
                 QStringLiteral("Zero and 000/100 Dollars"));

        // Both mails as received: the check mail carries the check file that was written, for
        // the address as typed, trimmed. What the mails and the record say is composed and
        // checked in the core (tst_drafton_core, tst_checkfile); the order of the two mails on
        // a real server too.
        const auto checkMail = TestSupport::fetchByAttachment(payeeBox, checkName);
        QVERIFY2(checkMail, "the check mail did not arrive");
        // Fee mails go to the shared "fees" mailbox, not to the payee.
        const auto feeMail = TestSupport::fetchByAttachment(
            TestSupport::addMailbox(QStringLiteral("fees")), feeName);
        QVERIFY2(feeMail, "the fee mail did not arrive");
        // The mail went to the trimmed address, and each attachment equals the file written in
        // out/ byte for byte.
        QCOMPARE(checkMail->message.to.value(0).address, payeeAddress);
        QCOMPARE(checkMail->attachment.content, ReadCheckFile(w.checkFilePath()));
        QCOMPARE(feeMail->attachment.content, ReadCheckFile(w.feeFilePath()));
        CheckCipher cipher;
        const TCheckFileRecord check =
            DecryptCheckRecord(cipher, checkName, checkMail->attachment.content, payeeAddress);
        QVERIFY(check.hasMarker());
        QCOMPARE(check.CheckNumber, 252);

        // A restart offers the same number as the window after the send: neither the check's
        // nor its fee's.
        m_program.reset();
        start();
        QCOMPARE(spin("edtCheckNumber")->value(), 254);
    }

    void failedSend_data() {
        // silent false: nothing listens on the port. silent true: a server accepts the connection
        // but never answers.
        QTest::addColumn<bool>("silent");
        QTest::newRow("nobody listening") << false;
        QTest::newRow("silent server") << true;
    }
    void failedSend() {
        QFETCH(bool, silent);
        QTcpServer server;
        // Listening on port 0 lets the system pick a free local port. In the non-silent row it is
        // closed at once, so a connect is refused there.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();
        if (!silent)
            server.close();
        writeSettings(port, QStringLiteral("none"), false, QStringLiteral("127.0.0.1"));
        seedAccount();
        TfrmMain& w = start();
        // A short mail timeout so the silent row gives up within the test instead of waiting for
        // the program's usual timeout.
        w.setMailTimeout(1500);
        fillCheck(QStringLiteral("Bob"), QStringLiteral("5"), QStringLiteral("bob@x.example"));
        m_shown.clear();
        click("btnSend");
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.at(0).icon, Dialogs::Icon::Error);
        // A failure before either mail went out names both mails and the payee address.
        QVERIFY2(m_shown.at(0).text.startsWith(QLatin1String(
                     "Neither the fee mail nor the check mail to bob@x.example was sent.")),
                 qPrintable(m_shown.at(0).text));
        // Only the silent server produces the "did not answer" reason; a refused connection has a
        // different one.
        if (silent)
            QVERIFY2(m_shown.at(0).text.contains(QLatin1String("did not answer")),
                     qPrintable(m_shown.at(0).text));
        // The files stay, the rows say not sent, the entries stay on the check.
        QCOMPARE(QDir(w.outFolder()).entryList(QDir::Files).size(), 2);
        const auto rows = m_program->dataModule().checkRows();
        QCOMPARE(rows.size(), 2);
        for (const auto& row : rows) {
            QCOMPARE(row.Status, 0);
            QCOMPARE(row.TimesSent, 0);
        }
        QCOMPARE(edit("edtPayee")->text(), QStringLiteral("Bob"));
        // Nothing went out, so the editor keeps the check, with its payee and its number 101.
        QCOMPARE(spin("edtCheckNumber")->value(), 101);
    }

    // A send refused for the server's certificate (signed by a CA the program does not know
    // here) shows the certificate and offers to trust it; trusted, the next send goes out.
    void sendTrustsACertificateOnPurpose() {
        if (mailbox().isNull())
            QSKIP("the test mail servers are not running (./test starts them)");
        // With no extra CAs, the test server's certificate is signed by an unknown CA and the
        // STARTTLS handshake fails.
        SmtpTransport::setExtraCaCertificates({});
        // The guard puts the test CA back when the slot returns, also when a QVERIFY returns
        // early, so later tests can still send over TLS.
        const auto restoreCa = qScopeGuard([] {
            SmtpTransport::setExtraCaCertificates(
                QSslCertificate::fromPath(env("NORVANE_TEST_CA")));
        });
        writeSettings(env("NORVANE_TEST_SMTP_PORT").toInt(), QStringLiteral("starttls"), false);
        seedAccount();
        start();
        // The question about the certificate is answered "ok", which trusts it for the next send.
        m_answerQuestion = QStringLiteral("ok");
        const QString payee = mailbox().address;
        fillCheck(QStringLiteral("Bob"), QStringLiteral("5"), payee);
        m_shown.clear();
        click("btnSend");
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.at(0).kind, Dialogs::Shown::Kind::Question);
        QCOMPARE(m_shown.at(0).icon, Dialogs::Icon::Error);
        const QString text = m_shown.at(0).text;
        // The question shows the certificate's issuer and its SHA-256 fingerprint, so the user can
        // judge what they trust.
        QVERIFY2(text.startsWith(QLatin1String("Neither the fee mail nor the check mail")) &&
                     text.contains(QLatin1String("Issuer: Norvane Test CA")) &&
                     text.contains(QLatin1String("SHA-256: ")),
                 qPrintable(text));

        // The first send was refused, yet the check is filled again the same way before the second
        // send.
        fillCheck(QStringLiteral("Bob"), QStringLiteral("5"), payee);
        m_shown.clear();
        click("btnSend");
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.at(0).text, QStringLiteral("TfrmSendStatus"));
        // The refused send's two rows say not sent, the trusted send's two say sent.
        const auto rows = m_program->dataModule().checkRows();
        // Four rows: two from the refused send (status 0) and two from the trusted send (status
        // 1), in that order.
        QCOMPARE(rows.size(), 4);
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows.at(i).Status, i < 2 ? 0 : 1);
    }

    // With security "None" and a password to send, the first send asks once whether the password
    // may go in clear text; the answer is kept for that server, and a refusal sends (and writes)
    // nothing.
    void clearTextAsksOnce_data() {
        // "ok" lets the password go in clear text; "cancel" refuses it.
        QTest::addColumn<QString>("answer");
        QTest::newRow("allowed") << QStringLiteral("ok");
        QTest::newRow("refused") << QStringLiteral("cancel");
    }
    void clearTextAsksOnce() {
        QFETCH(QString, answer);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();
        // The closed port makes an allowed send fail at the connection, after the question, so
        // both answers end with an error box.
        server.close(); // nobody listening: an allowed send fails at the connection
        writeSettings(port, QStringLiteral("none"), true, QStringLiteral("127.0.0.1"));
        seedAccount();
        TfrmMain& w = start();
        // Keeps the failed connection short in the "allowed" row.
        w.setMailTimeout(1500);
        m_answerQuestion = answer;
        const bool allowed = answer == QLatin1String("ok");
        // Two sends in a row show that the answer is remembered: the question comes only on the
        // first attempt, whatever the answer was.
        for (int attempt = 0; attempt < 2; ++attempt) {
            fillCheck(QStringLiteral("Bob"), QStringLiteral("5"), QStringLiteral("bob@x.example"));
            m_shown.clear();
            click("btnSend");
            // Only Question dialogs are counted; the error box that follows each send is left out.
            const qsizetype questions =
                std::count_if(m_shown.begin(), m_shown.end(), [](const Dialogs::Shown& s) {
                    return s.kind == Dialogs::Shown::Kind::Question;
                });
            QCOMPARE(questions, attempt == 0 ? 1 : 0);
            if (attempt == 0)
                QVERIFY2(
                    m_shown.first().text.contains(QLatin1String("clear text")) &&
                        m_shown.first().text.contains(QStringLiteral("127.0.0.1:%1").arg(port)),
                    qPrintable(m_shown.first().text));
            QCOMPARE(m_shown.last().icon, Dialogs::Icon::Error);
            // The last dialog is always an error. A refusal says "Nothing was sent"; an allowed
            // send fails at the connection with another text.
            QCOMPARE(m_shown.last().text.startsWith(QLatin1String("Nothing was sent")), !allowed);
            // A refusal leaves no files and no register rows behind.
            QCOMPARE(QDir(w.outFolder()).entryList(QDir::Files).isEmpty(), !allowed);
            QCOMPARE(m_program->dataModule().checkRows().isEmpty(), !allowed);
        }
    }

    // A silent server does not hold the window: it stays responsive while the send waits, a
    // small window says what is happening, and Cancel (or EXIT) ends the connection; nothing
    // went, so both rows say not sent.
    void cancelSend_data() {
        QTest::addColumn<QString>("how");
        // Cancel is a button on the progress window; EXIT is on the main window.
        QTest::newRow("Cancel") << "btnCancelSend";
        QTest::newRow("EXIT") << "btnExit";
    }
    void cancelSend() {
        QFETCH(QString, how);
        // The server listens but never reads or writes, so the program's send waits on it
        // indefinitely.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        writeSettings(silent.serverPort(), QStringLiteral("none"), false);
        seedAccount();
        TfrmMain& w = start();
        // The timeout is set far above the test's length, so only the cancel can end the send.
        w.setMailTimeout(500000); // far longer than any test: only the cancel ends the send
        fillCheck(QStringLiteral("Bob"), QStringLiteral("5"), QStringLiteral("bob@x.example"));
        m_shown.clear();
        // Written by the poll below and checked after click() returns.
        bool sawProgress = false;
        bool exitEnabled = false;
        bool sendHeld = false;
        QTimer poll;
        // The checks after click() rely on this poll having fired while btnSend's click was still
        // being handled. That needs the send to keep processing events instead of blocking the
        // window.
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* progress = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("frmSending") && top->isVisible())
                    progress = top;
            // Acts only once the "frmSending" window is visible and the program's connection has
            // reached the server, so the cancel hits a send that is really waiting.
            if (!progress || !silent.hasPendingConnections())
                return;
            // Stopped first so the cancel is clicked exactly once.
            poll.stop();
            // The progress text must name the recipient.
            sawProgress = progress->findChild<QLabel*>(QStringLiteral("lblSending"))
                              ->text()
                              .contains(QLatin1String("bob@x.example"));
            auto* exitButton = w.findChild<QPushButton*>(QStringLiteral("btnExit"));
            exitEnabled = exitButton->isEnabled();
            // While the send runs, Send is disabled so no second send can start, but EXIT stays
            // enabled.
            sendHeld = !w.findChild<QPushButton*>(QStringLiteral("btnSend"))->isEnabled();
            // "btnExit" is taken from the main window; any other name is looked up on the progress
            // window.
            QWidget* target = how == QLatin1String("btnExit")
                                  ? static_cast<QWidget*>(exitButton)
                                  : progress->findChild<QPushButton*>(how);
            QTest::mouseClick(target, Qt::LeftButton);
        });
        poll.start(20);
        click("btnSend");
        QVERIFY(sawProgress);
        QVERIFY(exitEnabled);
        QVERIFY(sendHeld);
        // The cancel ends in one box naming both unsent mails and the word "Cancelled".
        QCOMPARE(m_shown.size(), 1);
        QVERIFY2(m_shown.at(0).text.startsWith(QLatin1String(
                     "Neither the fee mail nor the check mail to bob@x.example was sent.")) &&
                     m_shown.at(0).text.contains(QLatin1String("Cancelled")),
                 qPrintable(m_shown.at(0).text));
        for (const auto& row : m_program->dataModule().checkRows())
            QCOMPARE(row.Status, 0);
        // EXIT also closes the main window once the send is over. Cancel leaves it open with Send
        // enabled again and the entries kept.
        if (how == QLatin1String("btnExit")) {
            QTRY_VERIFY(!w.isVisible());
        } else {
            QVERIFY(w.isVisible());
            QVERIFY(w.findChild<QPushButton*>(QStringLiteral("btnSend"))->isEnabled());
            QCOMPARE(edit("edtPayee")->text(), QStringLiteral("Bob"));
        }
    }

    // The server takes the fee mail but the check mail cannot go (no such mailbox): the box says
    // so, and the rows say not sent although the fee went out.
    void checkMailRefusedAfterFee() {
        // Needs the test host for the real SMTP server and the "fees" mailbox.
        if (env("NORVANE_TEST_HOST").isEmpty())
            QSKIP("the test mail servers are not running (./test starts them)");
        writeSettings(env("NORVANE_TEST_SMTP_NOTLS_PORT").toInt(), QStringLiteral("none"), false);
        seedAccount();
        TfrmMain& w = start();
        // An address at the test domain with no mailbox behind it: the server accepts the fee mail
        // but refuses this recipient.
        const QString bad = QStringLiteral("nobody@") + env("NORVANE_TEST_DOMAIN");
        fillCheck(QStringLiteral("Bob"), QStringLiteral("5"), bad);
        m_shown.clear();
        click("btnSend");
        QCOMPARE(m_shown.size(), 1);
        // When the fee has gone and the check has not, the box says exactly that.
        QVERIFY2(m_shown.at(0).text.startsWith(
                     QStringLiteral("The check mail to %1 was not sent; the fee mail has gone out.")
                         .arg(bad)),
                 qPrintable(m_shown.at(0).text));
        // A check counts as sent only when both mails went; the fee going alone leaves both rows
        // at status 0.
        for (const auto& row : m_program->dataModule().checkRows()) {
            QCOMPARE(row.Status, 0);
            QCOMPARE(row.TimesSent, 0);
        }
        // The fee file is found by its name pattern, and the fee mail really arrived in the "fees"
        // mailbox.
        const QStringList feeFiles =
            QDir(w.outFolder()).entryList({QStringLiteral("$$$ Drafton Fee from *")}, QDir::Files);
        QCOMPARE(feeFiles.size(), 1);
        QVERIFY(TestSupport::fetchByAttachment(TestSupport::addMailbox(QStringLiteral("fees")),
                                               feeFiles.first()));
        // The refused address stays in the field so the user can correct it.
        QCOMPARE(edit("edtEmailAddress")->text(), bad);
    }

    void accountEditor() {
        seedAccount();
        TfrmMain& w = start();
        auto* payerBlock = w.findChild<QPlainTextEdit*>(QStringLiteral("memoPayerInfo1"));
        // The payer block on the face is built from the seeded account.
        QCOMPARE(payerBlock->toPlainText(),
                 QStringLiteral("Ada Payer\n1 Main St\nSpringfield, IL 62701\n555-0100"));
        QCOMPARE(w.findChild<QPlainTextEdit*>(QStringLiteral("memoPayerBankInfo"))->toPlainText(),
                 QStringLiteral("FIRST BANK\n\n\n\n"));
        // Clicking the payer block opens the account editor.
        QTest::mouseClick(payerBlock->viewport(), Qt::LeftButton);
        TfrmAccountEdit& editor = m_program->frmAccountEdit();
        QTRY_VERIFY(editor.isVisible());
        // The editor is made the active window so focus changes inside it deliver focus-out
        // events, which the route-code warning below needs.
        QApplication::setActiveWindow(&editor);

        // A new account, typed and saved, becomes the check's account.
        editor.findChild<QToolButton*>(QStringLiteral("navInsert"))->click();
        QCOMPARE(editor.field(QStringLiteral("AccountName1"))->text(), QString());
        QTest::keyClicks(editor.field(QStringLiteral("AccountName1")),
                         QStringLiteral("Second Account"));
        QTest::keyClicks(editor.field(QStringLiteral("AccountAddress1")),
                         QStringLiteral("9 Elm Rd"));
        QTest::keyClicks(editor.field(QStringLiteral("BankName")), QStringLiteral("Elm bank"));
        QTest::keyClicks(editor.field(QStringLiteral("AccountNumber")), QStringLiteral("777"));
        // The face follows the editor's typing before any save.
        QCOMPARE(payerBlock->toPlainText(), QStringLiteral("Second Account\n9 Elm Rd\n"));
        // The bound field shows the row as it changes yet keeps the caret where the user types.
        QLineEdit* address = editor.field(QStringLiteral("AccountAddress1"));
        // The caret is put after the first character and a '9' typed there, giving "99 Elm Rd"
        // with the caret at 2. The field keeps the caret where the user typed even though it shows
        // the row as the row changes.
        address->setCursorPosition(1);
        QTest::keyClicks(address, QStringLiteral("9"));
        QCOMPARE(address->text(), QStringLiteral("99 Elm Rd"));
        QCOMPARE(address->cursorPosition(), 2);
        // Backspace removes the inserted '9', so the face shows "9 Elm Rd" again.
        QTest::keyClick(address, Qt::Key_Backspace);
        QCOMPARE(payerBlock->toPlainText(), QStringLiteral("Second Account\n9 Elm Rd\n"));
        editor.findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
        // Saving stores the new row: two accounts. The new row now has an ID.
        QCOMPARE(m_program->dataModule().tblSourceAccount().recordCount(), 2);
        QVERIFY(!editor.findChild<QLabel*>(QStringLiteral("dbID"))->text().isEmpty());
        // The bank name shows upper-case on the face: "Elm bank" becomes "ELM BANK".
        QCOMPARE(w.findChild<QPlainTextEdit*>(QStringLiteral("memoPayerBankInfo"))
                     ->toPlainText()
                     .section(u'\n', 0, 0),
                 QStringLiteral("ELM BANK"));
        QCOMPARE(w.findChild<MicrText*>(QStringLiteral("dblblAccountNumber"))->text(),
                 QStringLiteral("777"));
        // The check record takes the new account as its own.
        QCOMPARE(w.checkRecord().AccountName1.text(), QStringLiteral("Second Account"));

        // An eight-digit route code: a warning when the field is left, and red.
        QLineEdit* route = editor.field(QStringLiteral("RouteCode"));
        route->setFocus();
        // Eight digits are typed into the empty route field; moving the focus away triggers the
        // check.
        QTest::keyClicks(route, QStringLiteral("12345678"));
        m_shown.clear();
        editor.field(QStringLiteral("AccountNumber"))->setFocus();
        QTRY_COMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.at(0).icon, Dialogs::Icon::Warning);
        QCOMPARE(m_shown.at(0).text, QStringLiteral("The routing code does not appear to be a "
                                                    "valid code\r\nfor a U.S. bank."));
        QVERIFY(!editor.routeCodeShownValid());
        // Besides the warning, the field's text turns red.
        QCOMPARE(route->palette().color(QPalette::Text), QColor(Qt::red));
        // Corrected, it is valid again; the MICR line follows.
        route->setFocus();
        // Appending '0' gives nine digits, "123456780". This passes, and leaving the field shows
        // no box.
        QTest::keyClicks(route, QStringLiteral("0"));
        m_shown.clear();
        editor.field(QStringLiteral("AccountNumber"))->setFocus();
        QVERIFY(editor.routeCodeShownValid());
        QVERIFY(m_shown.isEmpty());
        QCOMPARE(w.findChild<MicrText*>(QStringLiteral("dblblRouteCode"))->text(),
                 QStringLiteral("123456780"));
        auto* routeEnd = w.findChild<MicrText*>(QStringLiteral("lblMicrCodeRouteEnd"));
        auto* routeText = w.findChild<MicrText*>(QStringLiteral("dblblRouteCode"));
        // The end symbol of the route code sits right after the drawn route text: its x is the
        // text's x plus the MICR width of "123456780" at the label's pitch, plus 2, rounded.
        QCOMPARE(routeEnd->x(),
                 qRound(routeText->x() +
                        MicrTextWidth(QStringLiteral("123456780"), routeText->pitch()) + 2));

        // The signature picture replaces the text once chosen.
        editor.findChild<QCheckBox*>(QStringLiteral("chkShowSignatureGraphic"))->click();
        QVERIFY(!w.findChild<QLineEdit*>(QStringLiteral("edtSignature"))->isVisibleTo(&w));
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("imgSignature"))->isVisibleTo(&w));
        editor.findChild<QPushButton*>(QStringLiteral("btnSaveClose"))->click();
        QVERIFY(!editor.isVisible());

        // Deleting asks first.
        w.OpenAccountEditor();
        // The delete question is answered "cancel" first: the row count stays 2. "ok" then deletes
        // the second account and the face falls back to Ada Payer.
        m_answerQuestion = QStringLiteral("cancel");
        editor.findChild<QToolButton*>(QStringLiteral("navDelete"))->click();
        QCOMPARE(m_program->dataModule().tblSourceAccount().recordCount(), 2);
        m_answerQuestion = QStringLiteral("ok");
        editor.findChild<QToolButton*>(QStringLiteral("navDelete"))->click();
        QCOMPARE(m_program->dataModule().tblSourceAccount().recordCount(), 1);
        QCOMPARE(payerBlock->toPlainText().section(u'\n', 0, 0), QStringLiteral("Ada Payer"));
        editor.close();
        // The table is moved to its last row before "< Prev" is clicked.
        m_program->dataModule().tblSourceAccount().last();

        // "< Prev" goes back to the first account.
        QTest::mouseClick(w.findChild<QLabel*>(QStringLiteral("lblPrev")), Qt::LeftButton);
        QCOMPARE(payerBlock->toPlainText().section(u'\n', 0, 0), QStringLiteral("Ada Payer"));
        // The remaining account does not show a signature graphic, so the signature text is
        // visible again.
        QVERIFY(w.findChild<QLineEdit*>(QStringLiteral("edtSignature"))->isVisibleTo(&w));
    }

    void payerBlock_data() {
        // values pairs column names with the values stored in them on the seeded row.
        QTest::addColumn<QStringList>("values"); // column, value, column, value...
        QTest::addColumn<QString>("block");
        // The block's rules are PayerBlockText's (tst_account_fields); here the window shows it.
        QTest::newRow("all lines")
            << QStringList{"AccountName1",    "Ann",   "AccountName2",    "Bo",
                           "AccountAddress1", "2 Oak", "AccountAddress2", "Apt 4",
                           "AccountCity",     "Rome",  "AccountState",    "GA"}
            << "Ann\nBo\n2 Oak\nApt 4\nRome, GA ";
    }
    void payerBlock() {
        QFETCH(QStringList, values);
        QFETCH(QString, block);
        {
            TDataModule1 data(DataFolder::databasePath());
            // Steps two at a time; with an odd count the last column has no value and is skipped.
            for (qsizetype i = 0; i + 1 < values.size(); i += 2)
                data.tblSourceAccount().editFieldValue(values.at(i), values.at(i + 1));
            data.tblSourceAccount().post();
        }
        TfrmMain& w = start();
        QCOMPARE(w.findChild<QPlainTextEdit*>(QStringLiteral("memoPayerInfo1"))->toPlainText(),
                 block);
        // The data module stored the block with the row when it was saved; the window only
        // shows it, and showing leaves the row as it was, not being edited.
        QCOMPARE(m_program->dataModule()
                     .tblSourceAccount()
                     .fieldValue(QStringLiteral("PayerMemo"))
                     .toString(),
                 block);
        // Showing the row leaves the table in Browse state: the window did not start an edit.
        QCOMPARE(m_program->dataModule().tblSourceAccount().state(), TDataModule1::State::Browse);
    }

    void signaturePicture() {
        seedAccount();
        TfrmMain& w = start();
        w.OpenAccountEditor();
        TfrmAccountEdit& editor = m_program->frmAccountEdit();
        // A small white picture saved as BMP to feed the open-file dialog.
        QImage image(120, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QString bmp = m_home->filePath(QStringLiteral("sig.bmp"));
        QVERIFY(image.save(bmp, "BMP"));
        // The dialog handler answers the open-file dialog with this path.
        m_answerOpenFile = bmp;
        m_shown.clear();
        QTest::mouseClick(editor.findChild<QLabel*>(QStringLiteral("imgSignatureGraphic")),
                          Qt::LeftButton);
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.at(0).kind, Dialogs::Shown::Kind::OpenFile);
        // The open-file dialog starts in the Signatures folder of the data home.
        QCOMPARE(m_shown.at(0).text, QDir(m_home->path()).filePath(QStringLiteral("Signatures")));
        editor.findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
        const QByteArray stored = m_program->dataModule()
                                      .tblSourceAccount()
                                      .fieldValue(QStringLiteral("SignatureGraphic"))
                                      .toByteArray();
        // The stored graphic is a BMP, which starts with "BM".
        QVERIFY(stored.startsWith("BM"));

        // A 300 x 100 picture of 24 bits (90,054 bytes) is kept in fewer colours, whole: what
        // the payer sees is what the e-check file carries.
        QImage large(300, 100, QImage::Format_RGB888);
        large.fill(Qt::white);
        for (int x = 20; x < 280; ++x)
            large.setPixelColor(x, 50, Qt::black);
        const QString largePath = m_home->filePath(QStringLiteral("large.bmp"));
        QVERIFY(large.save(largePath, "BMP"));
        // 300 × 100 pixels × 3 bytes is 90,000 bytes; rows of 900 bytes need no padding; plus the
        // 54-byte BMP header gives 90,054.
        QCOMPARE(QFileInfo(largePath).size(), 90054);
        m_answerOpenFile = largePath;
        QTest::mouseClick(editor.findChild<QLabel*>(QStringLiteral("imgSignatureGraphic")),
                          Qt::LeftButton);
        editor.findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
        const QByteArray fitted = m_program->dataModule()
                                      .tblSourceAccount()
                                      .fieldValue(QStringLiteral("SignatureGraphic"))
                                      .toByteArray();
        // The stored picture fits the record's signature limit. Its size is the message if it does
        // not.
        QVERIFY2(fitted.size() <= TCheckFileRecord::MaxSignatureSize,
                 qPrintable(QString::number(fitted.size())));
        const QImage shown = QImage::fromData(fitted);
        // It is still 300 × 100 with the black line at y = 50 and white above it. It is reduced in
        // colours, not cut or scaled.
        QCOMPARE(shown.size(), QSize(300, 100));
        QCOMPARE(shown.pixelColor(150, 50), QColor(Qt::black));
        QCOMPARE(shown.pixelColor(150, 20), QColor(Qt::white));

        // Clearing and saving leaves an empty graphic field.
        editor.findChild<QPushButton*>(QStringLiteral("btnClearGraphic"))->click();
        editor.findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
        QVERIFY(m_program->dataModule()
                    .tblSourceAccount()
                    .fieldValue(QStringLiteral("SignatureGraphic"))
                    .toByteArray()
                    .isEmpty());
    }

    void windowPlaceRemembered() {
        seedAccount();
        TfrmMain& w = start();
        // QTRY_ waits for the move to take effect before the window is closed.
        w.move(123, 77);
        QTRY_COMPARE(w.pos(), QPoint(123, 77));
        w.close();
        // The program is destroyed and rebuilt, so the position must come from what was stored on
        // close.
        m_program.reset();
        TfrmMain& again = start();
        QCOMPARE(again.pos(), QPoint(123, 77));
    }

    void unsavedAccountChangesSurviveExit() {
        seedAccount();
        TfrmMain& w = start();
        w.OpenAccountEditor();
        TfrmAccountEdit& editor = m_program->frmAccountEdit();
        QTest::keyClicks(editor.field(QStringLiteral("AccountName2")), QStringLiteral("Bert"));
        // The editor's change was never saved with its button; closing the main window still
        // stores it.
        w.close();
        m_program.reset();
        // A separate data module reads the database file after the program is gone.
        TDataModule1 data(DataFolder::databasePath());
        QCOMPARE(data.tblSourceAccount().fieldValue(QStringLiteral("AccountName2")).toString(),
                 QStringLiteral("Bert"));
    }

    // An account whose MICR line would reach the amount field is warned of while it is typed.
    void accountEditorWarnsOfALongMicrLine() {
        seedAccount();
        TfrmMain& w = start();
        w.OpenAccountEditor();
        TfrmAccountEdit& editor = m_program->frmAccountEdit();
        auto* warning = editor.findChild<QLabel*>(QStringLiteral("lblMicrWarning"));
        QVERIFY(warning);
        // The warning's text is set from the start, and the label is shown or hidden as the number
        // changes.
        QCOMPARE(warning->text(), TfrmAccountEdit::MicrTooLongWarning);
        QLineEdit* account = editor.field(QStringLiteral("AccountNumber"));
        account->selectAll();
        // Twenty digits push the MICR line into the amount field, so the warning shows. Nine
        // digits fit and hide it again.
        QTest::keyClicks(account, QString(20, QLatin1Char('7')));
        QVERIFY(!warning->isHidden());
        account->selectAll();
        QTest::keyClicks(account, QStringLiteral("123456789"));
        QVERIFY(warning->isHidden());
    }

    // Adding an account shows no ID until the new row is stored.
    void accountEditorAddsWithoutAnOldId() {
        seedAccount();
        TfrmMain& w = start();
        w.OpenAccountEditor();
        TfrmAccountEdit& editor = m_program->frmAccountEdit();
        auto* id = editor.findChild<QLabel*>(QStringLiteral("dbID"));
        QVERIFY(id);
        // The existing account shows its ID. After navInsert the label is empty until the new row
        // is stored.
        QVERIFY(!id->text().isEmpty());
        auto* insert = editor.findChild<QAbstractButton*>(QStringLiteral("navInsert"));
        QVERIFY(insert);
        QTest::mouseClick(insert, Qt::LeftButton);
        QCOMPARE(id->text(), QString());
    }

    // Every caption of the sample check is whole: none runs off the picture's edges.
    void checkHelpCaptionsAreWhole() {
        // The sample check is drawn at 601 × 270, and captions are filled with this pale colour.
        const QImage picture = TfrmCheckHelp::SampleCheckPicture(QSize(601, 270)).toImage();
        const QRgb captionFill = qRgb(255, 255, 220);
        // No pixel on any of the four borders has the caption fill, so no caption touches or
        // crosses an edge.
        for (int x = 0; x < picture.width(); ++x) {
            QVERIFY2(picture.pixel(x, 0) != captionFill, qPrintable(QString::number(x)));
            QVERIFY(picture.pixel(x, picture.height() - 1) != captionFill);
        }
        for (int y = 0; y < picture.height(); ++y) {
            QVERIFY(picture.pixel(0, y) != captionFill);
            QVERIFY(picture.pixel(picture.width() - 1, y) != captionFill);
        }
    }

    void startFailsWithoutItsDatabase() {
        // A directory is put where the database file should be, so opening the database fails and
        // the constructor throws Error.
        QVERIFY(QDir().mkpath(DataFolder::databasePath())); // a folder where the file should be
        QVERIFY_THROWS_EXCEPTION(Error, DraftonProgram());
    }

    void chrome() {
        seedAccount();
        TfrmMain& w = start();
        QCOMPARE(w.windowTitle(), QStringLiteral("Norvane >> Drafton"));
        // The window is frameless at a fixed 773 × 510.
        QCOMPARE(w.size(), QSize(773, 510));
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        QList<QUrl> opened;
        // The opener is replaced so the click records the URL instead of opening a browser; it is
        // reset right after.
        WebLinkLabel::setOpener([&](const QUrl& u) { opened << u; });
        QTest::mouseClick(w.findChild<QLabel*>(QStringLiteral("lblWebLink")), Qt::LeftButton);
        WebLinkLabel::setOpener({});
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("http://") + ServiceConfig::webSite())});
        m_shown.clear();
        // Help is wired to nothing: no dialog is shown.
        click("btnHelp"); // does nothing
        QVERIFY(m_shown.isEmpty());
        // Check design and batch operations are present but disabled; Save and Delete are not
        // shown.
        for (const char* name : {"btnCheckDesign", "btnBatchOperations"})
            QVERIFY(!w.findChild<QPushButton*>(QLatin1String(name))->isEnabled());
        for (const char* name : {"btnSave", "btnDelete"})
            QVERIFY(!w.findChild<QPushButton*>(QLatin1String(name))->isVisibleTo(&w));
        // Tab order on the face: number, date, payee, memo, amount, signature text.
        QStringList order;
        // Walks the focus chain from the check number and records each wanted name the first time
        // it is met. It stops once all six are found, so the order recorded is the tab order on
        // the face.
        QWidget* f = w.findChild<QWidget*>(QStringLiteral("edtCheckNumber"));
        const QStringList wanted = {"edtCheckNumber", "edtCheckDate", "edtPayee",
                                    "edtMemo",        "edtAmount",    "edtSignature"};
        while (order.size() < wanted.size() && f) {
            if (wanted.contains(f->objectName()) && !order.contains(f->objectName()))
                order << f->objectName();
            f = f->nextInFocusChain();
        }
        QCOMPARE(order, wanted);
        // EXIT hides the main window.
        click("btnExit");
        QVERIFY(!w.isVisible());
    }

    void noUpgradeNoticeBefore2005() {
        seedAccount();
        // The clock is fixed at 2005-01-01 noon. No upgrade notice appears (m_shown stays empty),
        // and the check date defaults to the clock's day.
        TestSupport::ScopedClock clock(QDateTime(QDate(2005, 1, 1), QTime(12, 0)));
        TfrmMain& w = start();
        QVERIFY(m_shown.isEmpty());
        QCOMPARE(w.findChild<QDateEdit*>(QStringLiteral("edtCheckDate"))->date(),
                 QDate(2005, 1, 1));
    }

    void settingsWindow() {
        seedAccount();
        writeSettings(25, QStringLiteral("none"), false);
        start();
        click("btnSettings");
        TfrmSettings& s = m_program->frmSettings();
        QTRY_VERIFY(s.isVisible());
        QLineEdit* smtp = s.findChild<QLineEdit*>(QStringLiteral("edtSMTP"));
        QCOMPARE(smtp->text(), QStringLiteral("127.0.0.1"));
        // Seventy characters are entered; the saved host below keeps only the first 50.
        smtp->setText(QString(70, u'm'));
        s.findChild<QSpinBox*>(QStringLiteral("edtSMTPPort"))->setValue(587);
        auto* security = s.findChild<QComboBox*>(QStringLiteral("cmbSMTPSecurity"));
        // The security combo is set by its item data, not its visible text.
        security->setCurrentIndex(security->findData(QStringLiteral("starttls")));
        s.findChild<QCheckBox*>(QStringLiteral("chkAuthenticate"))->setChecked(true);
        s.findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
        QVERIFY(!s.isVisible());

        // The saved values are read back through a separate store, so they come from what was
        // written, not from the window.
        SettingsStore store;
        TSettingsRecord saved;
        bool incomplete = false;
        LoadWriterSettings(store, saved, incomplete);
        QCOMPARE(saved.SMTP.text(), QString(50, u'm'));
        QCOMPARE(saved.SMTPPort, 587);
        QCOMPARE(saved.SMTPSecurity.text(), QStringLiteral("starttls"));
        QVERIFY(saved.Authenticate);
        // The main window sends with the same settings object the settings window saved.
        QCOMPARE(m_program->settings().record().SMTPPort, 587);

        // "Close" keeps nothing.
        click("btnSettings");
        QTRY_VERIFY(s.isVisible());
        s.findChild<QSpinBox*>(QStringLiteral("edtSMTPPort"))->setValue(2525);
        // The button named "Cancel" closes without saving: the stored port stays 587, not 2525.
        s.findChild<QPushButton*>(QStringLiteral("Cancel"))->click();
        LoadWriterSettings(store, saved, incomplete);
        QCOMPARE(saved.SMTPPort, 587);
    }

private:
    // Builds a new program on the current home and shows its main window. Activating it lets focus
    // changes and key clicks reach its fields. formShown() is awaited before anything is driven.
    TfrmMain& start() {
        m_program = std::make_unique<DraftonProgram>();
        TfrmMain& w = m_program->frmMain();
        w.show();
        QApplication::setActiveWindow(&w);
        // QTRY_VERIFY ends with a plain return on failure, which a function returning a reference
        // cannot compile. The lambda gives it a void function to return from.
        [&] { QTRY_VERIFY(w.formShown()); }();
        return w;
    }

    // Loads the stored settings first and overwrites only the server, security and login fields,
    // so other stored settings are kept. Both the POP3 and SMTP hosts point at host.
    void writeSettings(int port, const QString& security, bool authenticate,
                       const QString& host = QStringLiteral("127.0.0.1")) {
        SettingsStore store;
        TSettingsRecord s;
        bool incomplete = false;
        LoadWriterSettings(store, s, incomplete);
        s.POP3 = host;
        s.SMTP = host;
        s.SMTPPort = port;
        s.SMTPSecurity = security;
        s.Authenticate = authenticate;
        // The payer signs in as this test's own user; without the servers nothing checks it.
        const TestSupport::Mailbox own = mailbox();
        // Without the servers, mailbox() is null and fixed placeholder credentials are used
        // instead; they are complete enough that the settings are not incomplete.
        s.UserID = own.isNull() ? QStringLiteral("payer") : own.user;
        s.Password = own.isNull() ? QStringLiteral("payer-pw") : own.password;
        s.EmailAddress = own.isNull() ? QStringLiteral("payer@norvane.example") : own.address;
        SaveWriterSettings(store, s);
    }

    // One account in the table, and a register whose last check number is `last` (none for 0).
    static void seedAccount(int last = 0) {
        // Writes straight into the database file of the current home, before start() opens it.
        DraftonTest::seedAccount(DataFolder::databasePath(), last);
    }

    void fillCheck(const QString& payee, const QString& amount, const QString& email) {
        // The payee is clicked (which clears a prompt) and then cleared, so old text never mixes
        // with the new.
        QLineEdit* p = edit("edtPayee");
        QTest::mouseClick(p, Qt::LeftButton);
        p->clear();
        typeInto(p, payee);
        QLineEdit* a = edit("edtAmount");
        // The click at x = 2 selects the whole amount, as in moneyField, so the typed amount
        // replaces it.
        QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(2, a->height() / 2));
        QTest::keyClicks(a, amount);
        QLineEdit* e = edit("edtEmailAddress");
        QTest::mouseClick(e, Qt::LeftButton);
        // The e-mail field is cleared the same way as the payee before typing.
        e->clear();
        QTest::keyClicks(e, email);
    }

    // Key clicks where the test keyboard has the letters, else the text as one input.
    static void typeInto(QLineEdit* field, const QString& text) {
        // One character above 0xff makes the whole text go in with a single insert. For example,
        // "Łukasz ..." holds U+0141, so it is inserted at once. Otherwise each character is sent
        // as a key click.
        for (QChar c : text)
            if (c.unicode() > 0xff) {
                field->insert(text);
                return;
            }
        QTest::keyClicks(field, text);
    }

    // The helpers look the widget up by name on the current program's main window at every call,
    // so they stay valid after a restart.
    QLineEdit* edit(const char* name) {
        return m_program->frmMain().findChild<QLineEdit*>(QLatin1String(name));
    }
    QSpinBox* spin(const char* name) {
        return m_program->frmMain().findChild<QSpinBox*>(QLatin1String(name));
    }
    void click(const char* name) {
        auto* b = m_program->frmMain().findChild<QPushButton*>(QLatin1String(name));
        // A missing button fails the test here instead of crashing on a null click.
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Reads the status window if one named "TfrmSendStatus" is open, else returns an empty list.
    // It returns the title, then number, amount, payee and e-mail for row 1 and then row 2: nine
    // texts.
    QStringList statusRows() const {
        QStringList rows;
        QWidget* status = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("TfrmSendStatus"))
                status = top;
        if (!status)
            return rows;
        rows << status->findChild<QLabel*>(QStringLiteral("lblTitle"))->text();
        for (int r = 1; r <= 2; ++r)
            for (const char* c : {"lblCheckNumber", "lblAmount", "lblPayee", "lblEmail"})
                rows << status
                            ->findChild<QLabel*>(
                                QStringLiteral("%1%2").arg(QLatin1String(c)).arg(r))
                            ->text();
        return rows;
    }

    // Owned by the test and reset in cleanup() in reverse order of use.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<TestSupport::ScopedLocale> m_locale;
    // Null between tests. start() replaces it, so a restart within one test destroys the previous
    // program first.
    std::unique_ptr<DraftonProgram> m_program;
    // Every dialog the handler saw since it was last cleared; tests clear it just before the
    // action they examine.
    QList<Dialogs::Shown> m_shown;
    // Filled only when the status window is shown, and kept until the next time.
    QStringList m_statusRows;
    // The answer for the next open-file dialog; empty means no file chosen.
    QString m_answerOpenFile;
    // The answer for every question dialog, e.g. "ok" or "cancel"; empty until a test sets it.
    QString m_answerQuestion;
};

// A full QApplication is needed here, since the tests show windows and drive focus, mouse and
// keys.
QTEST_MAIN(TestDraftonWindow)
#include "tst_drafton_window.moc"
