// One check from the payer's screen to paper, through real parts only: Drafton sends it to the
// SMTP server of the test script, the server delivers it into the payee's mailbox, Cashel's
// "Check Mail" fetches it over POP3 and stores it, and "Print" and "Endorsement" put it through
// the CUPS queue of the test script, whose cups-pdf printer writes one PDF per job. The fee mail
// goes to the service's fee mailbox on the same server.
#include "CashelProgram.h"
#include "CashelTestSupport.h"
#include "CheckPageLayout.h"
#include "Dialogs.h"
#include "DraftonTestSupport.h"
#include "PrintRun.h"
#include "TDataModule1.h"
#include "TdataCashel.h"
#include "TestSupport.h"
#include "TfrmCashelMain.h"
#include "bankcodes/MicrDrawing.h"
#include "bankcodes/MicrLine.h"
#include "core/DataFolder.h"
#include "core/ServiceConfig.h"
#include "mail/MimeReader.h"
#include "mail/Pop3Client.h"
#include "record/CheckFile.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>
#include <vector>

namespace {
using TestSupport::env;

constexpr qreal kTolerance = 0.02; // inches

const QString kEndorseQuestion = QStringLiteral(
    "Please re-insert the checks in the printer to print on the\r\nreverse side.\r\n\r\nTurn the "
    "sheets over from top to bottom, not from left to right: the edge marked \"this edge in "
    "first\" now goes into the printer last, and the printed side faces the other way than "
    "before.\r\n\r\nClick OK when ready, or CANCEL to not print the endorsement.");

// The payee's and the payer's mailboxes, this test's own.
TestSupport::Mailbox payeeBox() {
    static const TestSupport::Mailbox box =
        TestSupport::addMailbox(QStringLiteral("road_of_one_check"));
    return box;
}
TestSupport::Mailbox payerBox() {
    static const TestSupport::Mailbox box =
        TestSupport::addMailbox(QStringLiteral("road_of_one_check_payer"));
    return box;
}

// The PDF files in cups-pdf's output folder with their modification times.
using PdfFolderState = QMap<QString, QDateTime>;
PdfFolderState pdfFolderState() {
    PdfFolderState state;
    const QDir out(env("NORVANE_TEST_PDF_OUT"));
    for (const QFileInfo& f : out.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
        state.insert(f.fileName(), f.lastModified());
    return state;
}

// The files cups-pdf has written since `before` whose names contain `part`. Its names carry the
// queue's job number, which starts again with each new print server, so a file of an earlier run
// may be written over.
QStringList newPdfs(const PdfFolderState& before, const QString& part) {
    QStringList found;
    const PdfFolderState now = pdfFolderState();
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (it.key().contains(part, Qt::CaseInsensitive) &&
            (!before.contains(it.key()) || before.value(it.key()) != it.value()))
            found << QDir(env("NORVANE_TEST_PDF_OUT")).filePath(it.key());
    return found;
}

QStringList waitForPdfs(const PdfFolderState& before, const QString& part, int count) {
    QStringList found;
    TestSupport::waitUntil(
        [&] {
            found = newPdfs(before, part);
            return found.size() >= count;
        },
        30000);
    return found;
}

// The page rendered in grey at 50 pixels to the inch.
constexpr int kRenderDpi = 50;
QImage render(const QString& pdf, const QString& folder) {
    return CashelTest::renderGrey(pdf, folder, kRenderDpi);
}

// Pixels darker than `below` in a region given in inches from the sheet's top-left corner. The
// check's black texts stand out below 160, above its yellow hatching (about 227 in grey); the
// endorsement's grey texts come out between 128 and 220.
int inkIn(const QImage& page, const QRectF& inches, int below = 160) {
    const QRect px =
        QRect(int(inches.left() * kRenderDpi), int(inches.top() * kRenderDpi),
              qMax(1, int(inches.width() * kRenderDpi)), qMax(1, int(inches.height() * kRenderDpi)))
            .intersected(page.rect());
    int ink = 0;
    for (int y = px.top(); y <= px.bottom(); ++y)
        for (int x = px.left(); x <= px.right(); ++x)
            if (qGray(page.pixel(x, y)) < below)
                ++ink;
    return ink;
}

using CashelTest::pdfWords;
using CashelTest::Word;

// Where the words of `text` stand on the line whose top is near `top`: left, right, top.
std::optional<QRectF> placed(const QList<Word>& words, const QString& text, qreal top) {
    QStringList tokens = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qreal left = 1e9;
    qreal right = -1e9;
    qreal at = 0;
    for (const Word& w : words) {
        if (std::abs(w.top - top) < 0.05 && tokens.removeOne(w.text)) {
            left = std::min(left, w.left);
            right = std::max(right, w.right);
            at = w.top;
        }
    }
    if (!tokens.isEmpty())
        return std::nullopt;
    return QRectF(QPointF(left, at), QPointF(right, at + 0.1));
}
} // namespace

class TestRoadOfOneCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (payeeBox().isNull() || payerBox().isNull() || env("NORVANE_TEST_PDF_OUT").isEmpty() ||
            env("NORVANE_TEST_PRINTER").isEmpty())
            QSKIP("the test mail servers and print server are not running (./test starts them)");
        // Pages go to the default printer, as on a user's machine.
        qunsetenv("NORVANE_PRINT_PDF_DIR");
        m_locale = std::make_unique<TestSupport::ScopedLocale>(QStringLiteral("en_US"));
        Dialogs::installHandler([this](const Dialogs::Shown& s) {
            m_shown.append(s);
            return QStringLiteral("ok");
        });
        // A check number of its own names this run's print jobs in the shared output folder.
        m_number = 8000 + int(QCoreApplication::applicationPid() % 1000);
        TestSupport::emptyMaildir(payeeBox().maildir);
    }

    void cleanupTestCase() {
        Dialogs::installHandler({});
        m_locale.reset();
    }

    void cleanup() {
        // The window holds the database open: it goes before its folder.
        m_cashel.reset();
        m_homes.clear();
        for (const QString& pdf : std::as_const(m_printed))
            QFile::remove(pdf);
        m_printed.clear();
    }

    void roadOfOneCheck() {
        // The payer's and the payee's machines, and a scratch folder.
        for (int i = 0; i < 3; ++i) {
            m_homes.push_back(std::make_unique<QTemporaryDir>());
            QVERIFY(m_homes.back()->isValid());
        }
        const QTemporaryDir& work = *m_homes.at(2);

        writeCheckAndSend(*m_homes.at(0));
        if (QTest::currentTestFailed())
            return;
        fetchAndStore(*m_homes.at(1));
        if (QTest::currentTestFailed())
            return;
        printCheck(work);
        if (QTest::currentTestFailed())
            return;
        printEndorsement(work);
        if (QTest::currentTestFailed())
            return;
        verifyTextPositions(work);
        if (QTest::currentTestFailed())
            return;
        verifyFeeMail();
    }

private:
    // Drafton: the payer's account and settings for the real SMTP server, then the check typed
    // into the editor and "Send Check" clicked.
    void writeCheckAndSend(const QTemporaryDir& home) {
        useHome(home);
        {
            SettingsStore store(home.filePath(QStringLiteral("settings.reg")));
            TSettingsRecord s;
            bool incomplete = false;
            LoadWriterSettings(store, s, incomplete);
            s.SMTP = env("NORVANE_TEST_HOST");
            s.SMTPPort = env("NORVANE_TEST_SMTP_PORT").toInt();
            s.SMTPSecurity = QStringLiteral("starttls");
            s.Authenticate = true;
            s.UserID = payerBox().user;
            s.Password = payerBox().password;
            s.EmailAddress = payerBox().address;
            SaveWriterSettings(store, s);
        }
        // The register's last check (and so its fee's number), so the editor offers this run's
        // number.
        DraftonTest::seedAccount(DataFolder::databasePath(), m_number - 2);

        // Drafton's window in its own process: the check typed in, "Send Check" clicked.
        m_payeeAddress = payeeBox().address;
        QProcess drafton;
        drafton.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        drafton.start(QCoreApplication::applicationDirPath() + QStringLiteral("/drafton_send"),
                      {QStringLiteral("Bob Payee"), QStringLiteral("1234.50"), m_payeeAddress,
                       QStringLiteral("Rent"), QString::number(m_number)});
        QVERIFY(drafton.waitForFinished(120000));
        const QString report = QString::fromUtf8(drafton.readAllStandardOutput());
        QVERIFY2(drafton.exitStatus() == QProcess::NormalExit && drafton.exitCode() == 0,
                 qPrintable(report));
        for (const QString& line : report.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("check ")))
                m_checkFile = line.mid(6);
            else if (line.startsWith(QLatin1String("fee ")))
                m_feeFile = line.mid(4);
        }
        QVERIFY2(QFileInfo::exists(m_checkFile), qPrintable(report));
        QVERIFY2(QFileInfo::exists(m_feeFile), qPrintable(report));
        QVERIFY(QFileInfo(m_checkFile)
                    .fileName()
                    .startsWith(QLatin1String("$$$ Drafton Check from Ada Payer ")));

        // Both register rows say sent.
        TDataModule1 data(DataFolder::databasePath());
        const auto rows = data.checkRows();
        QCOMPARE(rows.size(), 3);
        for (const auto& row : rows.mid(1)) {
            QCOMPARE(row.Status, 1);
            QCOMPARE(row.CheckNumber, m_number);
            QCOMPARE(row.PayeeEmail, m_payeeAddress);
        }
    }

    // Cashel: settings for the real POP3 server and the payee's mailbox, "Check Mail" clicked;
    // the check is stored and shown.
    void fetchAndStore(const QTemporaryDir& home) {
        useHome(home);
        m_receiverHome = home.path();
        CashelTest::writeSettings(home.filePath(QStringLiteral("settings.reg")),
                                  [this](TSettingsRecord& s) {
                                      s.POP3 = env("NORVANE_TEST_HOST");
                                      s.POP3Port = env("NORVANE_TEST_POP3_PORT").toInt();
                                      s.POP3Security = QStringLiteral("none");
                                      s.UserID = payeeBox().user;
                                      s.Password = payeeBox().password;
                                      s.EmailAddress = m_payeeAddress;
                                  });
        // The server has taken the mail in; wait until it is in the mailbox.
        const QDir delivered(payeeBox().maildir + QStringLiteral("/new"));
        QVERIFY2(
            TestSupport::waitUntil([&] { return !delivered.entryList(QDir::Files).isEmpty(); }),
            "the check mail was not delivered");

        m_cashel = std::make_unique<CashelProgram>();
        m_cashel->frmMain().show();
        m_shown.clear();
        auto* checkMail = m_cashel->frmMain().findChild<QPushButton*>(QStringLiteral("btnGetMail"));
        QCOMPARE(checkMail->text(), QStringLiteral("Check Mail"));
        QTest::mouseClick(checkMail, Qt::LeftButton);
        QVERIFY2(boxes().isEmpty(), qPrintable(boxes().join(u'|')));

        // The attachment went through In/ into Done/ and its row is in the store.
        QVERIFY(QDir(home.filePath(QStringLiteral("In"))).entryList(QDir::Files).isEmpty());
        QCOMPARE(QDir(home.filePath(QStringLiteral("Done"))).entryList(QDir::Files),
                 QStringList{QFileInfo(m_checkFile).fileName()});
        TableCursor& row = m_cashel->data().tblCheckRecv();
        QCOMPARE(row.recordCount(), 1);
        const CheckCipher cipher;
        const TCheckFileRecord sent =
            DecryptCheckRecord(cipher, m_checkFile, ReadCheckFile(m_checkFile), m_payeeAddress);
        QVERIFY(sent.hasMarker());
        QCOMPARE(row.fieldValue(QStringLiteral("GUID")).toString(), sent.guidText());
        QCOMPARE(row.fieldValue(QStringLiteral("CheckNumber")).toInt(), m_number);
        QCOMPARE(row.fieldValue(QStringLiteral("Name")).toString(), QStringLiteral("Bob Payee"));
        QCOMPARE(row.fieldValue(QStringLiteral("CheckMemo1")).toString(), QStringLiteral("Rent"));
        QCOMPARE(row.fieldValue(QStringLiteral("AccountName1")).toString(),
                 QStringLiteral("Ada Payer"));
        QCOMPARE(row.fieldValue(QStringLiteral("BankRouteCode")).toString(),
                 QStringLiteral("123456780"));
        QCOMPARE(row.fieldValue(QStringLiteral("Disposition")).toInt(), 0);
        QCOMPARE(displayText(row, QStringLiteral("CheckAmount")), QStringLiteral("$1,234.50"));
        QCOMPARE(displayText(row, QStringLiteral("AmountText")),
                 QStringLiteral("One Thousand, Two Hundred and Thirty Four and 050/100 Dollars"));
        QCOMPARE(label("dbPayeeName")->text(), QStringLiteral("Bob Payee"));
        QCOMPARE(label("dbCheckAmount")->text(), QStringLiteral("$1,234.50"));
        QCOMPARE(label("lblShowCheckN")->text(), QStringLiteral("Showing check 1 of 1"));
        m_page = CheckPageData::fromRow(row);
    }

    // "Print": the check comes out of the default printer as a Letter page with ink where the
    // payee, the amount and the MICR line stand, and nothing in between.
    void printCheck(const QTemporaryDir& work) {
        const PdfFolderState before = pdfFolderState();
        m_shown.clear();
        QTest::mouseClick(button("btnPrintCheck"), Qt::LeftButton);
        QVERIFY2(boxes().isEmpty(), qPrintable(boxes().join(u'|')));
        QCOMPARE(m_cashel->frmMain().printedCount(), 1);
        QCOMPARE(CashelTest::columnValues(
                     QDir(m_receiverHome).filePath(QStringLiteral("Drafton.sqlite")),
                     QStringLiteral("Disposition")),
                 QStringList{QStringLiteral("1")});

        // cups-pdf names its file after the job.
        const QStringList pdfs =
            waitForPdfs(before, QStringLiteral("Cashel_check_%1").arg(m_number), 1);
        QVERIFY2(pdfs.size() == 1, qPrintable(pdfFolderState().keys().join(u' ')));
        m_printed << pdfs;
        const QString info = CashelTest::waitForPdfInfo(pdfs.first());
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))),
                 qPrintable(info));
        QVERIFY2(info.contains(QLatin1String("612 x 792 pts (letter)")), qPrintable(info));

        const QImage page = render(pdfs.first(), work.path());
        QCOMPARE(page.size(), QSize(int(8.5 * kRenderDpi), 11 * kRenderDpi));
        // Payee: left at 1.25 in, top 1.33 in; amount: right at 8.06 in, top 1.17 in.
        QVERIFY2(inkIn(page, QRectF(1.25, 1.33, 0.7, 0.15)) > 10, "no payee on the page");
        QVERIFY2(inkIn(page, QRectF(7.26, 1.17, 0.8, 0.17)) > 10, "no amount on the page");
        QVERIFY2(inkIn(page, QRectF(0.42, 1.83, 3.0, 0.15)) > 20, "no amount in words");
        const QList<MicrLabel> micr = PrintedMicrLabels(
            m_page.CheckNumber, m_page.account.RouteCode, m_page.account.AccountNumber);
        QVERIFY(!micr.isEmpty());
        for (const MicrLabel& m : micr) {
            const QRectF box(m.x, PrintedMicr::kTopInches, m.text.size() * Micr::kPitchInches,
                             Micr::kDigitHeightInches);
            QVERIFY2(inkIn(page, box) > m.text.size(),
                     qPrintable(QStringLiteral("no MICR text \"%1\" on the page").arg(m.text)));
        }
        // Between the payer's address and the bank's name the sheet stays white.
        QCOMPARE(inkIn(page, QRectF(2.1, 0.45, 1.7, 0.6)), 0);
        // So does the sheet below the tear-off line.
        QCOMPARE(inkIn(page, QRectF(0.5, 4.5, 7.5, 6.0)), 0);
    }

    // "Endorsement", answered with OK: one landscape Letter page per printed check.
    void printEndorsement(const QTemporaryDir& work) {
        const PdfFolderState before = pdfFolderState();
        QVERIFY(button("btnEndorse")->isEnabled());
        m_shown.clear();
        QTest::mouseClick(button("btnEndorse"), Qt::LeftButton);
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.first().kind, Dialogs::Shown::Kind::Question);
        QCOMPARE(m_shown.first().text, kEndorseQuestion);

        const QStringList pdfs = waitForPdfs(before, QStringLiteral("endorsement"), 1);
        QVERIFY2(pdfs.size() == 1, qPrintable(pdfFolderState().keys().join(u' ')));
        m_printed << pdfs;
        const QString info = CashelTest::waitForPdfInfo(pdfs.first());
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))),
                 qPrintable(info));
        QVERIFY2(info.contains(QLatin1String("612 x 792 pts (letter)")), qPrintable(info));

        // The landscape page stands on the Letter sheet turned a quarter (or, with the page
        // turned on rendering, upright). "X ____" for the signature stands at 0.25 in, 0.65 in
        // of the landscape page.
        constexpr int kGreyInk = 235;
        constexpr int kAnyInk = 255;
        const QImage page = render(pdfs.first(), work.path());
        const QRectF line(0.25, 0.65, 2.5, 0.17);
        if (page.width() > page.height()) {
            QCOMPARE(page.size(), QSize(11 * kRenderDpi, int(8.5 * kRenderDpi)));
            QVERIFY2(inkIn(page, line, kGreyInk) > 10, "no endorsement line");
            QCOMPARE(inkIn(page, QRectF(4.0, 2.5, 6.5, 5.5), kAnyInk), 0);
        } else {
            QCOMPARE(page.size(), QSize(int(8.5 * kRenderDpi), 11 * kRenderDpi));
            const QRectF turnedLeft(line.top(), 11 - line.right(), line.height(), line.width());
            const QRectF turnedRight(8.5 - line.bottom(), line.left(), line.height(), line.width());
            QVERIFY2(std::max(inkIn(page, turnedLeft, kGreyInk),
                              inkIn(page, turnedRight, kGreyInk)) > 10,
                     "no endorsement line");
            QCOMPARE(inkIn(page, QRectF(2.0, 1.0, 4.5, 6.5), kAnyInk), 0);
        }
    }

    // The same drawing written straight to a PDF: the texts stand where the layout puts them.
    void verifyTextPositions(const QTemporaryDir& work) {
        const QString folder = work.filePath(QStringLiteral("direct"));
        PdfFolderTarget target(folder);
        target.printPage(QStringLiteral("check"), CheckPageLayout::checkPage(),
                         [this](QPainter& p) { CheckPageLayout::drawCheck(p, m_page); });
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.pdf")});
        QCOMPARE(files.size(), 1);
        const QList<Word> words = pdfWords(QDir(folder).filePath(files.first()));
        QVERIFY(!words.isEmpty());

        struct Expected {
            QString text;
            bool rightAligned;
            qreal x, top;
        };
        const Expected expected[] = {
            {m_page.Name, false, 1.25, 1.33},
            {m_page.CheckAmount, true, 8.06, 1.17},
            {m_page.AmountText, false, 0.42, 1.83},
        };
        for (const Expected& e : expected) {
            const auto box = placed(words, e.text, e.top);
            QVERIFY2(box, qPrintable(QStringLiteral("missing: ") + e.text));
            const qreal at = e.rightAligned ? box->right() : box->left();
            QVERIFY2(
                std::abs(at - e.x) <= kTolerance,
                qPrintable(QStringLiteral("%1: x %2, expected %3").arg(e.text).arg(at).arg(e.x)));
            QVERIFY2(std::abs(box->top() - e.top) <= kTolerance,
                     qPrintable(QStringLiteral("%1: top %2, expected %3")
                                    .arg(e.text)
                                    .arg(box->top())
                                    .arg(e.top)));
        }
    }

    // The fee mail is in the fee mailbox, and opens for the fee address only.
    void verifyFeeMail() {
        const QString feeName = QFileInfo(m_feeFile).fileName();
        const auto fee = TestSupport::fetchByAttachment(
            TestSupport::addMailbox(QStringLiteral("fees")), feeName);
        QVERIFY2(fee, "the fee mail did not arrive");
        QCOMPARE(fee->message.from.address, payerBox().address);
        const CheckCipher cipher;
        const TCheckFileRecord record = DecryptCheckRecord(cipher, feeName, fee->attachment.content,
                                                           ServiceConfig::feeMailbox());
        QVERIFY(record.hasMarker());
        QCOMPARE(record.CheckNumber, m_number + 1);
        QCOMPARE(record.FeeForCheckNumber, m_number);
        QCOMPARE(record.CheckAmount, std::int64_t(2500)); // $0.25
        QCOMPARE(record.Name.text(), ServiceConfig::servicePayee());
        QCOMPARE(record.AccountName1.text(), QStringLiteral("Ada Payer"));
        QVERIFY(!DecryptCheckRecord(cipher, feeName, fee->attachment.content, m_payeeAddress)
                     .hasMarker());
    }

    static void useHome(const QTemporaryDir& home) { TestSupport::useHome(home.path()); }

    // The message boxes shown (modal windows such as the upgrade notice do not count).
    QStringList boxes() const {
        QStringList texts;
        for (const Dialogs::Shown& s : m_shown)
            if (s.kind == Dialogs::Shown::Kind::Message)
                texts << s.text;
        return texts;
    }

    QPushButton* button(const char* name) const {
        return m_cashel->frmMain().findChild<QPushButton*>(QLatin1String(name));
    }
    QLabel* label(const char* name) const {
        return m_cashel->frmMain().findChild<QLabel*>(QLatin1String(name));
    }

    std::unique_ptr<TestSupport::ScopedLocale> m_locale;
    QList<Dialogs::Shown> m_shown;
    int m_number = 0;
    QString m_payeeAddress;
    QString m_checkFile;
    QString m_feeFile;
    QString m_receiverHome;
    QStringList m_printed; // the queue's output files of this run
    std::vector<std::unique_ptr<QTemporaryDir>> m_homes;
    std::unique_ptr<CashelProgram> m_cashel;
    CheckPageData m_page;
};

QTEST_MAIN(TestRoadOfOneCheck)
#include "tst_road_of_one_check.moc"
