/*
 * Drives the Cashel main window end to end under QtTest. Each test gets a fresh temporary home, a
 * fixed clock and locale, and a dialog handler that records every box and answers it from m_answer
 * or m_answerFolder. A test writes check files into In or passes one as the command-line argument,
 * builds a CashelProgram through start(), then clicks labels and buttons. It then inspects the
 * labels, the SQLite store, the settings file and the PDF files that printing leaves behind. Tests
 * that exercise the real print choice unset the PDF folder variable first. cleanup() takes things
 * down with the program going before the handler, clock, locale and home.
 */
#include "CashelProgram.h"
#include "CashelTestSupport.h"
#include "CheckIntake.h"
#include "Dialogs.h"
#include "Labels.h"
#include "MicrText.h"
#include "OnScreen.h"
#include "PrintChoice.h"
#include "PrintRun.h"
#include "TestSupport.h"
#include "TfrmCashelMain.h"
#include "TfrmCashelSettings.h"
#include "TfrmPrintSettings.h"
#include "TfrmViewCheckRecv.h"
#include "core/Version.h"
#include "record/CheckFile.h"
#include "settings/ProgramSettings.h"
#include "store/Database.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace CashelTest;

namespace {
// Sent time given to written checks; callers add seconds so each check in one inbox has its own
// sent time.
const QDateTime kSent(QDate(2026, 12, 12), QTime(10, 30, 0, 0));
// Time the scoped clock reports during every test; the print test compares stored disposition
// stamps with it.
const QDateTime kNow(QDate(2026, 12, 13), QTime(9, 15, 30, 0));

// The whole question the endorse button asks, compared character for character, CRLF breaks
// included, so any change to the wording must be made here as well.
const QString kEndorseQuestion = QStringLiteral(
    "Please re-insert the checks in the printer to print on the\r\nreverse side.\r\n\r\nTurn the "
    "sheets over from top to bottom, not from left to right: the edge marked \"this edge in "
    "first\" now goes into the printer last, and the printed side faces the other way than "
    "before.\r\n\r\nClick OK when ready, or CANCEL to not print the endorsement.");
} // namespace

// One fixture object runs every slot; the helpers below read m_main, which start() sets and which
// must be nulled whenever m_program is reset.
class TestCashelWindow : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before each test function. The home is made first so the settings file and
    // the PDF folder variable point into it. The handler answers Folder boxes with m_answerFolder
    // and every other kind with m_answer, which starts as "ok".
    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        TestSupport::useHome(m_home->path());
        // Print runs write their pages as PDF files into this folder inside the home, where pdfs()
        // counts them.
        qputenv("NORVANE_PRINT_PDF_DIR", pdfDir().toLocal8Bit());
        // Without an edit function this writes the baseline settings every test starts from.
        writeSettings(settingsFile());
        m_locale = std::make_unique<TestSupport::ScopedLocale>(QStringLiteral("en_US"));
        m_clock = std::make_unique<TestSupport::ScopedClock>(kNow);
        m_shown.clear();
        m_answer = QStringLiteral("ok");
        m_answerFolder.clear();
        Dialogs::installHandler([this](const Dialogs::Shown& s) {
            m_shown.append(s);
            return s.kind == Dialogs::Shown::Kind::Folder ? m_answerFolder : m_answer;
        });
    }
    // m_main points into the program, so it is nulled before the program is reset. The handler
    // captures this, so it is replaced with an empty one before the fixture's state goes.
    void cleanup() {
        m_main = nullptr;
        m_program.reset();
        Dialogs::installHandler({});
        m_clock.reset();
        m_locale.reset();
        m_home.reset();
    }

    // With an empty home, start creates out, In and Done. The counter reads 0 of 0 and endorsing
    // is disabled because no print run has happened yet.
    void firstStartMakesTheFolders() {
        start();
        for (const char* folder : {"out", "In", "Done"})
            QVERIFY(QFileInfo(home(QLatin1String(folder))).isDir());
        QCOMPARE(label("lblVersion")->text(), Version::labelText());
        QCOMPARE(label("lblShowCheckN")->text(), QStringLiteral("Showing check 0 of 0"));
        QVERIFY(!button("btnEndorse")->isEnabled());
        QCOMPARE(m_main->windowTitle(), QStringLiteral("Cashel >> Norvane"));
        QCOMPARE(m_main->size(), QSize(787, 506));
    }

    // Rows for the upgrade notice: it shows only on days after the date it checks, and neither
    // that day itself nor an earlier day shows it.
    void upgradeNoticeFromItsDate_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("shown");
        QTest::newRow("on the date") << QDate(2005, 1, 1) << false;
        QTest::newRow("the day after") << QDate(2005, 1, 2) << true;
        QTest::newRow("before") << QDate(2004, 6, 1) << false;
    }
    void upgradeNoticeFromItsDate() {
        QFETCH(QDate, today);
        QFETCH(bool, shown);
        // This clock overrides the one from init for this scope, and start() must run while it is
        // alive.
        TestSupport::ScopedClock clock(QDateTime(today, QTime(12, 0)));
        start();
        // The upgrade window is found by its name in the text of a Modal entry.
        QCOMPARE(modalsShown().contains(QStringLiteral("TfrmUpgrade")), shown);
    }

    // Files that do not open are told of in one box once the window is up, with the choice
    // to set them aside in Failed/ (nothing is deleted).
    void startTakesInTheCommandLineFileAndTheInbox_data() {
        // "cancel" leaves the failed files in In, and "ok" moves them into Failed.
        QTest::addColumn<QString>("answer");
        QTest::newRow("files left in In") << "cancel";
        QTest::newRow("files moved into Failed") << "ok";
    }
    void startTakesInTheCommandLineFileAndTheInbox() {
        QFETCH(QString, answer);
        m_answer = answer;
        QDir().mkpath(home(QStringLiteral("In")));
        QTemporaryDir attachments;
        // The argument check lies outside the home, so the test can see it is taken in and removed
        // from where it was.
        const QString argument = writeCheck(attachments.path(), kSent, sampleEditor(201));
        writeCheck(home(QStringLiteral("In")), kSent.addSecs(1), sampleEditor(202));
        // A check addressed to another mailbox than the configured one, which intake turns away
        // with the address-mismatch message.
        CheckEditorValues other = sampleEditor(203);
        other.email = QStringLiteral("someone.else@example.com");
        const QString foreign = writeCheck(home(QStringLiteral("In")), kSent.addSecs(2), other);
        // A 100-byte file of 'x' with a check-like name, which intake cannot open.
        const QString shortFile =
            home(QStringLiteral("In/$$$ Drafton Check from A 20261212.103003000.$$$"));
        QFile f(shortFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'x'));
        f.close();

        start(argument);

        // Only non-Modal entries count as boxes. QTRY_COMPARE polls because the combined box comes
        // once the window is up, not during construction.
        const auto boxes = [this] {
            QList<Dialogs::Shown> out;
            for (const Dialogs::Shown& s : std::as_const(m_shown))
                if (s.kind != Dialogs::Shown::Kind::Modal)
                    out << s;
            return out;
        };
        QTRY_COMPARE(boxes().size(), 1);
        const Dialogs::Shown box = boxes().first();
        QCOMPARE(box.kind, Dialogs::Shown::Kind::Question);
        QCOMPARE(box.icon, Dialogs::Icon::Warning);
        // A single Warning question lists both failure messages and both file names, and no
        // separate Error message appears.
        for (const QString& part :
             {CheckIntake::AddressMismatchMessage, CheckIntake::UnableToOpenMessage,
              QFileInfo(foreign).fileName(), QFileInfo(shortFile).fileName()})
            QVERIFY2(box.text.contains(part), qPrintable(part));
        QVERIFY(errorsShown().isEmpty());
        const bool moved = answer == QLatin1String("ok");
        // With "ok" each bad file exists only under Failed/ with its name kept; with "cancel" it
        // stays only in In.
        for (const QString& file : {foreign, shortFile}) {
            QCOMPARE(QFile::exists(file), !moved);
            QCOMPARE(QFile::exists(home(QStringLiteral("Failed/")) + QFileInfo(file).fileName()),
                     moved);
        }
        // The argument file is gone from its folder once it has been taken in.
        QVERIFY(!QFile::exists(argument));
        // Both good checks, the argument and the inbox one, end in Done and in the store.
        QCOMPARE(FindFiles(home(QStringLiteral("Done")), QStringLiteral("*.$$$")).size(), 2);
        // Store order follows intake order: the argument (201) comes before the inbox check (202).
        QCOMPARE(columnValues(database(), QStringLiteral("CheckNumber")),
                 QStringList({QStringLiteral("201"), QStringLiteral("202")}));
        // The browser starts on the first check.
        QCOMPARE(label("lblShowCheckN")->text(), QStringLiteral("Showing check 1 of 2"));
        QCOMPARE(label("dbCheckNumber")->text(), QStringLiteral("201"));
        QCOMPARE(label("dbPayeeName")->text(), QStringLiteral("Bob Payee"));
        QCOMPARE(label("dbCheckAmount")->text(), QStringLiteral("$12.50"));
        QCOMPARE(label("dbAmountText")->text(), QStringLiteral("Twelve and 050/100 Dollars"));
        QCOMPARE(label("dbCheckDate")->text(), QStringLiteral("12/10/26"));
    }

    // Check Mail against a server that never answers: the window keeps working and Cancel
    // ends the fetch without an error box.
    void checkMailCanBeCanceled() {
        // Accepts connections but the test never reads or writes on them, so the fetch waits for
        // an answer that never comes.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // The edit callback changes only these fields of the baseline settings.
        writeSettings(settingsFile(), [&silent](TSettingsRecord& s) {
            s.POP3 = QStringLiteral("127.0.0.1");
            s.POP3Port = silent.serverPort();
            s.UserID = QStringLiteral("payee");
            s.Password = QStringLiteral("secret");
        });
        start();
        bool sawCancel = false;
        QTimer poll;
        // The click below does not return until the fetch ends, so this timer fires from inside
        // that wait. It presses Cancel only once the server has a pending connection, which means
        // the fetch has really connected.
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<QProgressDialog*>(w);
                if (progress && progress->isVisible() &&
                    progress->objectName() == QLatin1String("dlgCheckMail") &&
                    silent.hasPendingConnections()) {
                    auto* cancel = progress->findChild<QPushButton*>();
                    // Set only when a button captioned Cancel is found; until then the timer keeps
                    // looking every 20 ms.
                    sawCancel = cancel && cancel->text() == QLatin1String("Cancel");
                    if (sawCancel)
                        cancel->click();
                }
            }
        });
        poll.start(20);
        click(button("btnGetMail"));
        poll.stop();
        QVERIFY(sawCancel);
        // Any entry other than a Modal window, such as an error message, fails the test and prints
        // its text.
        for (const Dialogs::Shown& shown : std::as_const(m_shown))
            QVERIFY2(shown.kind == Dialogs::Shown::Kind::Modal, qPrintable(shown.text));
        // After the cancel, Check Mail is usable again.
        QVERIFY(button("btnGetMail")->isEnabled());
    }

    // An argument that is no check file brings no error and is left where it is.
    void argumentThatIsNoCheckFileIsIgnored() {
        QTemporaryDir other;
        const QString text = other.filePath(QStringLiteral("notes.txt"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        start(text);
        QVERIFY(errorsShown().isEmpty());
        QVERIFY(QFile::exists(text));
    }

    // With the second name and address lines cleared, the account memo has three lines and no
    // blank ones, while the bank memo keeps all five.
    void onScreenCheckShowsTheRow() {
        AccountValues account = sampleAccount();
        account.AccountName2.clear();
        account.AccountAddress2.clear();
        inbox(1, account);
        start();
        QCOMPARE(findChild<QPlainTextEdit>("memoAccount")->toPlainText(),
                 QStringLiteral("Ada Payer\n1 Main Street\nSpringfield, IL 62701"));
        QCOMPARE(
            findChild<QPlainTextEdit>("memoBankInfo")->toPlainText(),
            QStringLiteral("First Bank\n2 Bank Road\nDowntown\nSpringfield, IL 62702\n555-0200"));
        QCOMPARE(label("dbBankNum1")->text(), QStringLiteral("12-3456"));
        QCOMPARE(label("dbBankNUm2")->text(), QStringLiteral("7890"));
        QCOMPARE(label("dbCheckMemo1")->text(), QStringLiteral("Rent"));
        QCOMPARE(label("dbSignature")->text(), QStringLiteral("Ada Payer"));
        // Without a picture the payer's name stands on the signature line in script.
        QVERIFY(label("dbSignature")->isVisibleTo(m_main));
        QVERIFY(!label("imgSignature")->isVisibleTo(m_main));
    }

    // 777777777.77 spelt out runs past 100 characters. The label must draw it below 13 pixels, at
    // a size where the whole text fits its contents rect without being cut.
    void longAmountInWordsShrinksOnScreen() {
        QDir().mkpath(home(QStringLiteral("In")));
        writeCheck(home(QStringLiteral("In")), kSent, sampleEditor(101, 777777777.77));
        start();
        auto* words = findChild<ShrinkLabel>("dbAmountText");
        QVERIFY(words->text().size() > 100);
        QVERIFY(words->text().endsWith(QStringLiteral("077/100 Dollars")));
        QVERIFY(words->drawnPixelSize() < 13);
        QFont drawn = words->font();
        // The font is rebuilt at the drawn size, cut to a whole pixel, to measure the text as it
        // is drawn.
        drawn.setPixelSize(int(words->drawnPixelSize()));
        QVERIFY(QFontMetrics(drawn).horizontalAdvance(words->text()) <=
                words->contentsRect().width());
    }

    // Long texts on the screen shrink to their labels and are then cut, never running over.
    void longTextsFitOnScreen() {
        QDir().mkpath(home(QStringLiteral("In")));
        CheckEditorValues editor = sampleEditor(101);
        editor.payee = QString(100, QLatin1Char('W'));
        editor.memo = QString(100, QLatin1Char('M'));
        AccountValues account = sampleAccount();
        account.AccountName1 = QString(100, QLatin1Char('A'));
        writeCheck(home(QStringLiteral("In")), kSent, editor, account);
        start();
        for (const char* name : {"dbPayeeName", "dbCheckMemo1", "dbSignature"}) {
            auto* label = findChild<ShrinkLabel>(name);
            QVERIFY2(label, name);
            QVERIFY2(label->text().size() >= 50, name);
            QFont drawn = label->font();
            drawn.setPixelSize(int(label->drawnPixelSize()));
            QVERIFY2(QFontMetrics(drawn).horizontalAdvance(label->drawnText()) <=
                         label->contentsRect().width(),
                     name);
        }
    }

    // A 200 by 50 picture is shown at its own size, and the script name is hidden.
    void signaturePictureReplacesTheScript() {
        AccountValues account = sampleAccount();
        account.SignatureGraphic = bitmap(200, 50);
        inbox(1, account);
        start();
        QVERIFY(label("imgSignature")->isVisibleTo(m_main));
        QVERIFY(!label("dbSignature")->isVisibleTo(m_main));
        QCOMPARE(label("imgSignature")->pixmap().size(), QSize(200, 50));
    }

    // Three rounds of Next and Prev redraw the MICR fields several times; each must still wrap its
    // value in the symbols once, e.g. C101C and not CC101CC.
    void micrSymbolsAreAddedOnce() {
        inbox(2);
        start();
        for (int i = 0; i < 3; ++i) {
            click("lblNext");
            click("lblPrev");
        }
        QCOMPARE(micr("dbLblCheckNumber"),
                 QStringLiteral("C%1C").arg(label("dbCheckNumber")->text()));
        QCOMPARE(micr("dblblRouteCode"), QStringLiteral("A123456780A"));
        QCOMPARE(micr("dblblAccountNumber"), QStringLiteral("000123456C"));
    }

    // Four checks are printed, then the program is closed in the same order cleanup uses before a
    // fifth check arrives.
    void browserPositionWithTheBoxOnAndOff() {
        // Four checks printed, then a fifth arrives.
        inbox(4);
        start();
        click(button("btnPrintCheck"));
        m_main = nullptr;
        m_program.reset();
        writeCheck(home(QStringLiteral("In")), kSent.addSecs(100), sampleEditor(105));
        start();

        // Showing only unprinted checks, the browser holds just 105; Next and Last stay on it.
        QCOMPARE(label("lblShowCheckN")->text(), QStringLiteral("Showing check 1 of 1"));
        QCOMPARE(label("dbCheckNumber")->text(), QStringLiteral("105"));
        QVERIFY(button("btnPrintCheck")->isEnabled());
        click("lblNext");
        click("lblLast");
        QCOMPARE(label("dbCheckNumber")->text(), QStringLiteral("105"));

        // Unticked, all five rows can be paged through. The counter is expected to keep reading 1
        // of 1, and Print is disabled on printed rows.
        findChild<QCheckBox>("chkShowOnlyUnprinted")->setChecked(false);
        click("lblFirst");
        QStringList seen{label("dbCheckNumber")->text()};
        QVERIFY(!button("btnPrintCheck")->isEnabled());
        for (int i = 0; i < 5; ++i) {
            click("lblNext");
            seen << label("dbCheckNumber")->text();
            QCOMPARE(label("lblShowCheckN")->text(), QStringLiteral("Showing check 1 of 1"));
        }
        // The inbox is taken in directory order; the last Next stays on the last row.
        QCOMPARE(seen.at(4), seen.at(5));
        // The repeated last read is dropped and the rest sorted, since directory order is not
        // fixed. This leaves each number once.
        seen.removeLast();
        seen.sort();
        QCOMPARE(seen, QStringList({"101", "102", "103", "104", "105"}));
        // The last row in the store is 105, the one unprinted check, so Print is enabled there and
        // not on the row before it.
        QVERIFY(button("btnPrintCheck")->isEnabled());
        click("lblPrev");
        QVERIFY(!button("btnPrintCheck")->isEnabled());

        // Ticking the box again brings the browser back to 105.
        findChild<QCheckBox>("chkShowOnlyUnprinted")->setChecked(true);
        QCOMPARE(label("dbCheckNumber")->text(), QStringLiteral("105"));
        QCOMPARE(label("lblShowCheckN")->text(), QStringLiteral("Showing check 1 of 1"));
    }

    void restartOpensOnTheFirstUnprintedCheck() {
        // Nothing waits in the inbox at the restart: the browser opens on the first unprinted
        // check stored, as the rows were left. The first row is printed.
        inbox(3);
        start();
        m_main = nullptr;
        m_program.reset();
        // The numbers are read in store order before any row is marked.
        const QStringList numbers = columnValues(database(), QStringLiteral("CheckNumber"));
        QCOMPARE(numbers.size(), 3);
        {
            // The block ends the Database before start() opens the same file again.
            Database db(database());
            QSqlQuery q(db.connection());
            // Marks the lowest-ID row printed (Disposition 1), leaving rows two and three
            // unprinted.
            QVERIFY(q.exec(QStringLiteral("UPDATE CheckRecv SET Disposition = 1 WHERE ID = "
                                          "(SELECT MIN(ID) FROM CheckRecv)")));
        }
        start();
        QCOMPARE(label("dbCheckNumber")->text(), numbers.at(1));
        QCOMPARE(label("lblShowCheckN")->text(), QStringLiteral("Showing check 1 of 2"));
        QVERIFY(button("btnPrintCheck")->isEnabled());
        findChild<QCheckBox>("chkShowOnlyUnprinted")->setChecked(false);
        click("lblFirst");
        QCOMPARE(label("dbCheckNumber")->text(), numbers.at(0));
        QVERIFY(!button("btnPrintCheck")->isEnabled());
    }

    // Printing takes every unprinted check, not only the one shown. It gives three PDFs and three
    // rows at Disposition 1.
    void printMarksEveryUnprintedCheck() {
        inbox(3);
        start();
        QCOMPARE(label("lblShowCheckN")->text(), QStringLiteral("Showing check 1 of 3"));
        click(button("btnPrintCheck"));

        QVERIFY(errorsShown().isEmpty());
        QCOMPARE(pdfs().size(), 3);
        QCOMPARE(columnValues(database(), QStringLiteral("Disposition")),
                 QStringList({"1", "1", "1"}));
        // Only the first 19 characters are compared (yyyy-MM-ddTHH:mm:ss), so the stamp must match
        // the scoped clock to the second.
        const QString stamp = kNow.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        for (const QString& s : columnValues(database(), QStringLiteral("DispositionTimestamp")))
            QVERIFY2(s.startsWith(stamp.left(19)), qPrintable(s));
        // The run counted three checks, so endorsing is enabled. The browser is empty because
        // every check is now printed.
        QCOMPARE(m_main->printedCount(), 3);
        QVERIFY(button("btnEndorse")->isEnabled());
        QCOMPARE(label("lblShowCheckN")->text(), QStringLiteral("Showing check 0 of 0"));

        // Nothing is left to print: no page, and nothing to endorse.
        click(button("btnPrintCheck"));
        // A run with nothing to print adds no page and sets printedCount to 0, which disables
        // endorsing again.
        QCOMPARE(pdfs().size(), 3);
        QCOMPARE(m_main->printedCount(), 0);
        QVERIFY(!button("btnEndorse")->isEnabled());
    }

    void printGoesToTheDefaultPrinter() {
        // The print server of ./test: a cups-pdf queue set as the default printer.
        const QString out = qEnvironmentVariable("NORVANE_TEST_PDF_OUT");
        // Runs only when the outside print server has set both variables; otherwise the test is
        // skipped.
        if (qEnvironmentVariable("NORVANE_TEST_PRINTER").isEmpty() || out.isEmpty())
            QSKIP("no test print server (run ./test)");
        // With the variable unset, printing follows the stored choice, and nothing stored means
        // the default printer.
        qunsetenv("NORVANE_PRINT_PDF_DIR");
        // A check number from 7000 to 7999 taken from the process id, so job names from separate
        // runs are unlikely to clash.
        const int number = 7000 + int(QCoreApplication::applicationPid() % 1000);
        QDir().mkpath(home(QStringLiteral("In")));
        writeCheck(home(QStringLiteral("In")), kSent, sampleEditor(number));
        start();
        click(button("btnPrintCheck"));
        QVERIFY(errorsShown().isEmpty());
        QCOMPARE(columnValues(database(), QStringLiteral("Disposition")), QStringList{"1"});

        // cups-pdf names its file after the job. It writes where its one system-wide
        // configuration says, which another print server on this machine may have changed.
        QStringList folders{out};
        // Adds each configured Out folder, with ${HOME} and ${USER} filled in, to the folders
        // searched.
        QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
        if (conf.open(QIODevice::ReadOnly))
            for (const QByteArray& line : conf.readAll().split('\n'))
                if (line.startsWith("Out "))
                    folders << QString::fromLocal8Bit(line.mid(4).trimmed())
                                   .replace(QStringLiteral("${HOME}"), QDir::homePath())
                                   .replace(QStringLiteral("${USER}"),
                                            qEnvironmentVariable("USER"));
        const QString job = QStringLiteral("Cashel_check_%1").arg(number);
        QString pdf;
        // Polls for up to 30000 ms for a PDF whose file name contains the job name, in any of the
        // folders.
        TestSupport::waitUntil(
            [&] {
                for (const QString& folder : folders)
                    for (const QString& f : QDir(folder).entryList({QStringLiteral("*.pdf")}))
                        if (f.contains(job))
                            pdf = QDir(folder).filePath(f);
                return !pdf.isEmpty();
            },
            30000);
        QVERIFY2(!pdf.isEmpty(), qPrintable(folders.join(u' ')));
        // The printed job must be one letter-size page.
        const QString text = waitForPdfInfo(pdf);
        QVERIFY2(text.contains(QStringLiteral("Pages:           1")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("612 x 792 pts (letter)")), qPrintable(text));
        // The file lies outside the temporary home, so it is removed here.
        QFile::remove(pdf);
    }

    // Cancel on the question prints nothing. Each OK prints one endorsement per check of the last
    // run, three each time, so the count goes 3, 6, 9 with six endorsements in all. Endorsing
    // stays enabled for repeats.
    void endorsementFollowsTheLastPrintRun() {
        inbox(3);
        start();
        click(button("btnPrintCheck"));
        QCOMPARE(pdfs().size(), 3);

        m_answer = QStringLiteral("cancel");
        click(button("btnEndorse"));
        QCOMPARE(pdfs().size(), 3);
        QCOMPARE(m_shown.last().kind, Dialogs::Shown::Kind::Question);
        QCOMPARE(m_shown.last().icon, Dialogs::Icon::Information);
        QCOMPARE(m_shown.last().text, kEndorseQuestion);

        m_answer = QStringLiteral("ok");
        click(button("btnEndorse"));
        QCOMPARE(pdfs().size(), 6);
        click(button("btnEndorse"));
        QCOMPARE(pdfs().size(), 9);
        QCOMPARE(pdfs().filter(QStringLiteral("endorsement")).size(), 6);
        QVERIFY(button("btnEndorse")->isEnabled());
    }

    // With an empty store, printing makes no page and leaves endorsing off, and Next stays at 0 of
    // 0.
    void emptyStoreShowsAnEmptyCheck() {
        start();
        click(button("btnPrintCheck"));
        QVERIFY(pdfs().isEmpty());
        QVERIFY(!button("btnEndorse")->isEnabled());
        QCOMPARE(label("dbPayeeName")->text(), QString());
        click("lblNext");
        QCOMPARE(label("lblShowCheckN")->text(), QStringLiteral("Showing check 0 of 0"));
    }

    // Both controls that close the window.
    void closingSavesTheSettings_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("the close picture") << "imgClose";
        QTest::newRow("EXIT") << "btnExit";
    }
    void closingSavesTheSettings() {
        QFETCH(QString, control);
        start();
        // Changed only in memory, so the file can hold the value only if closing saves it.
        m_program->settings().record().Domain = control + QStringLiteral(".example.org");
        QTest::mouseClick(m_main->findChild<QWidget*>(control), Qt::LeftButton);
        QVERIFY(!m_main->isVisible());
        QCOMPARE(readSettings(settingsFile()).Domain.text(),
                 control + QStringLiteral(".example.org"));
    }

    // The mail settings window is a hidden, non-modal child of the main window, filled from the
    // baseline settings when opened.
    void settingsWindowEditsTheMailAccount() {
        start();
        auto* settings = m_main->findChild<TfrmCashelSettings*>();
        QVERIFY(settings);
        QVERIFY(!settings->isVisible());
        m_main->findChild<QAction*>(QStringLiteral("mnuMailSettings"))->trigger();
        QVERIFY(settings->isVisible());
        QVERIFY(!settings->isModal());
        QCOMPARE(settings->windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(edit(settings, "edtEmailAddress")->text(), kRecipient);
        QCOMPARE(edit(settings, "edtUserID")->text(), QStringLiteral("Drafton"));
        QCOMPARE(spin(settings, "edtPOP3Port")->value(), 110);
        QCOMPARE(spin(settings, "edtEmailFrequency")->value(), 5);

        // 70 characters are typed, and the stored value holds the first 50.
        edit(settings, "edtSMTP")->setText(QString(70, QLatin1Char('s')));
        edit(settings, "edtPOP3")->setText(QStringLiteral("pop.example.org"));
        edit(settings, "edtPassword")->setText(QStringLiteral("secret"));
        spin(settings, "edtPOP3Port")->setValue(995);
        spin(settings, "edtSMTPPort")->setValue(587);
        spin(settings, "edtEmailFrequency")->setValue(15);
        auto* security = settings->findChild<QComboBox*>(QStringLiteral("cmbPOP3Security"));
        // The security choice is picked by its item data, "tls".
        security->setCurrentIndex(security->findData(QStringLiteral("tls")));
        settings->findChild<QCheckBox*>(QStringLiteral("chkAuthenticate"))->setChecked(true);
        click(settings->findChild<QPushButton*>(QStringLiteral("btnSave")));

        // Save hides the window and writes every field to the settings file.
        QVERIFY(!settings->isVisible());
        const TSettingsRecord s = readSettings(settingsFile());
        QCOMPARE(s.SMTP.text(), QString(50, QLatin1Char('s')));
        QCOMPARE(s.POP3.text(), QStringLiteral("pop.example.org"));
        QCOMPARE(s.Password.text(), QStringLiteral("secret"));
        QCOMPARE(s.POP3Port, 995);
        QCOMPARE(s.SMTPPort, 587);
        QCOMPARE(s.Frequency, 15);
        QCOMPARE(s.POP3Security.text(), QStringLiteral("tls"));
        QVERIFY(s.Authenticate);

        // Cancel keeps what is stored; the next opening shows it again.
        m_main->findChild<QAction*>(QStringLiteral("mnuMailSettings"))->trigger();
        QCOMPARE(edit(settings, "edtSMTP")->text(), QString(50, QLatin1Char('s')));
        edit(settings, "edtPOP3")->setText(QStringLiteral("other.example.org"));
        // The cancel button is found by its object name, "Cancel".
        click(settings->findChild<QPushButton*>(QStringLiteral("Cancel")));
        QCOMPARE(readSettings(settingsFile()).POP3.text(), QStringLiteral("pop.example.org"));
    }

    // The settings windows are taller than the main window they are centred over: whatever
    // the main window's place, they open wholly on the screen.
    void settingsWindowsOpenOnTheScreen_data() {
        QTest::addColumn<QString>("menu");
        QTest::newRow("mail settings") << "mnuMailSettings";
        QTest::newRow("print settings") << "mnuPrintSettings";
    }
    // Placed at the top-left of the available area, a taller window centred over it would start
    // above the screen. The frame's top and left must stay inside it.
    void settingsWindowsOpenOnTheScreen() {
        QFETCH(QString, menu);
        start();
        const QRect screen = m_main->screen()->availableGeometry();
        m_main->move(screen.topLeft());
        m_main->findChild<QAction*>(menu)->trigger();
        QWidget* window = menu == QLatin1String("mnuMailSettings")
                              ? static_cast<QWidget*>(m_main->findChild<TfrmCashelSettings*>())
                              : m_main->findChild<TfrmPrintSettings*>();
        QVERIFY(window && window->isVisible());
        qInfo("main window %d px high, this window %d px", m_main->height(), window->height());
        QVERIFY2(window->frameGeometry().top() >= screen.top() &&
                     window->frameGeometry().left() >= screen.left(),
                 qPrintable(QStringLiteral("at %1,%2")
                                .arg(window->frameGeometry().left())
                                .arg(window->frameGeometry().top())));
    }

    // The rule: centred over the owner, moved in from the edges it would cross.
    void centredOnScreenRule() {
        // Owner 0..199 wide has centre 99, and 99 minus half of 100 gives x 49. Its centre y 49
        // minus 150 is above the screen, so y becomes 0. In the second case the centred 649,449
        // would cross the right and bottom edges and is moved to 600,400. A window larger than the
        // screen goes to the screen's corner.
        QCOMPARE(CentredOnScreen(QRect(0, 0, 200, 100), QSize(100, 300), QRect(0, 0, 800, 600)),
                 QPoint(49, 0));
        QCOMPARE(CentredOnScreen(QRect(700, 500, 100, 100), QSize(200, 200), QRect(0, 0, 800, 600)),
                 QPoint(600, 400));
        QCOMPARE(CentredOnScreen(QRect(0, 0, 100, 100), QSize(900, 700), QRect(0, 0, 800, 600)),
                 QPoint(0, 0));
    }

    // The record view is a hidden child titled after the table. Its first row is 101 or 102, since
    // intake order is not fixed, and navNext moves to the other row.
    void recordViewShowsEveryColumn() {
        inbox(2);
        start();
        auto* view = m_main->findChild<TfrmViewCheckRecv*>();
        QVERIFY(view);
        QVERIFY(!view->isVisible());
        QCOMPARE(view->windowTitle(), QStringLiteral("CheckRecv Database"));
        view->show();
        auto* number = view->findChild<QLineEdit*>(QStringLiteral("CheckNumber"));
        const QString first = number->text();
        QVERIFY(first == QLatin1String("101") || first == QLatin1String("102"));
        QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("navNext")), Qt::LeftButton);
        QVERIFY(number->text() != first);
        QCOMPARE(view->findChild<QLineEdit*>(QStringLiteral("Name"))->text(),
                 QStringLiteral("Bob Payee"));
        // SignatureGraphic gets no text field, while a FrontPicture label is present.
        QVERIFY(!view->findChild<QLineEdit*>(QStringLiteral("SignatureGraphic")));
        QVERIFY(view->findChild<QLabel*>(QStringLiteral("FrontPicture")));
    }

    // The user picks PDF files into a folder and an offset, saves, and prints: the check and
    // its endorsement land in that folder, moved by the offset.
    void printSettingsMoveThePrintingIntoTheChosenFolder() {
        qunsetenv("NORVANE_PRINT_PDF_DIR");
        inbox(1);
        start();
        TfrmPrintSettings* settings = openPrintSettings();
        QVERIFY(!settings->isModal());
        QCOMPARE(settings->windowTitle(), QStringLiteral("Print Settings"));
        auto* printer = settings->findChild<QComboBox*>(QStringLiteral("cmbPrinter"));
        // Nothing stored: the default printer is preselected.
        QCOMPARE(printer->currentIndex(), 0);
        QCOMPARE(printer->currentData().toString(), QString());
        QVERIFY(!edit(settings, "edtPrintFolder")->isEnabled());

        // Choosing the PDF folder target enables the folder field.
        printer->setCurrentIndex(printer->findData(PrintChoice::PdfFolder));
        QVERIFY(edit(settings, "edtPrintFolder")->isEnabled());
        // The answer the Folder box will return when Browse is clicked.
        m_answerFolder = home(QStringLiteral("checks"));
        click(settings->findChild<QPushButton*>(QStringLiteral("btnBrowseFolder")));
        QCOMPARE(m_shown.last().kind, Dialogs::Shown::Kind::Folder);
        QCOMPARE(edit(settings, "edtPrintFolder")->text(), m_answerFolder);
        offset(settings, "edtOffsetX")->setValue(0.25);
        offset(settings, "edtOffsetY")->setValue(-0.10);
        // The offsets are limited to ±0.5 in, in steps of 0.01 with two decimals.
        QCOMPARE(offset(settings, "edtOffsetX")->maximum(), 0.5);
        QCOMPARE(offset(settings, "edtOffsetY")->minimum(), -0.5);
        QCOMPARE(offset(settings, "edtOffsetY")->singleStep(), 0.01);
        QCOMPARE(offset(settings, "edtOffsetY")->decimals(), 2);
        click(settings->findChild<QPushButton*>(QStringLiteral("btnSave")));
        QVERIFY(!settings->isVisible());
        QVERIFY(errorsShown().isEmpty());

        const TSettingsRecord stored = readSettings(settingsFile());
        QCOMPARE(stored.CashelPrinter.text(), PrintChoice::PdfFolder);
        QCOMPARE(stored.CashelPrintFolder.text(), m_answerFolder);
        QCOMPARE(stored.CashelOffsetX, 25);
        QCOMPARE(stored.CashelOffsetY, -10);

        click(button("btnPrintCheck"));
        QVERIFY(errorsShown().isEmpty());
        QCOMPARE(columnValues(database(), QStringLiteral("Disposition")), QStringList{"1"});
        // With the variable unset, nothing lands in pdfDir; the check lands in the chosen folder
        // under its own name.
        QVERIFY(pdfs().isEmpty());
        const QDir chosen(m_answerFolder);
        QCOMPARE(chosen.entryList({QStringLiteral("*.pdf")}),
                 QStringList{QStringLiteral("1 Cashel check 101.pdf")});
        // The payee stands at 1.25, 1.33 in on an unmoved check.
        verifyWordAt(chosen.filePath(QStringLiteral("1 Cashel check 101.pdf")),
                     QStringLiteral("Bob"), 1.25 + 0.25, 1.33 - 0.10);

        click(button("btnEndorse"));
        // "ENDORSE HERE" stands at 0.25, 0.40 on an unmoved endorsement page.
        verifyWordAt(chosen.filePath(QStringLiteral("1 Cashel endorsement 1.pdf")),
                     QStringLiteral("ENDORSE"), 0.25 + 0.25, 0.40 - 0.10);

        // Opened again, the window shows what is stored; Cancel changes nothing.
        settings = openPrintSettings();
        // Reopened, the window shows the stored target and offsets. Cancel hides it and the file
        // keeps 25.
        QCOMPARE(printer->currentData().toString(), PrintChoice::PdfFolder);
        QCOMPARE(offset(settings, "edtOffsetY")->value(), -0.10);
        offset(settings, "edtOffsetX")->setValue(-0.5);
        click(settings->findChild<QPushButton*>(QStringLiteral("btnCancel")));
        QVERIFY(!settings->isVisible());
        QCOMPARE(readSettings(settingsFile()).CashelOffsetX, 25);
    }

    // The alignment page goes through the target and offsets the window shows, saved or not.
    void alignmentPageIsPrintedWithTheWindowsChoice() {
        // The alignment page uses the target and offsets set in the window even though they are
        // not saved. The window stays open and no printer is stored.
        qunsetenv("NORVANE_PRINT_PDF_DIR");
        start();
        TfrmPrintSettings* settings = openPrintSettings();
        auto* printer = settings->findChild<QComboBox*>(QStringLiteral("cmbPrinter"));
        printer->setCurrentIndex(printer->findData(PrintChoice::PdfFolder));
        edit(settings, "edtPrintFolder")->setText(home(QStringLiteral("align")));
        offset(settings, "edtOffsetX")->setValue(0.10);
        offset(settings, "edtOffsetY")->setValue(0.05);
        click(settings->findChild<QPushButton*>(QStringLiteral("btnPrintAlignment")));
        QVERIFY(errorsShown().isEmpty());
        const QString pdf = home(QStringLiteral("align/1 Cashel alignment page.pdf"));
        QCOMPARE(pageSize(pdf), QStringLiteral("Pages: 1;Page size: 612 x 792 pts (letter);"));
        // The ruler's "2" stands just right of the 2 inch tick, moved by the offset.
        verifyWordAt(pdf, QStringLiteral("2"), 2.03 + 0.10, 0.12 + 0.05);
        QVERIFY(settings->isVisible());
        QCOMPARE(readSettings(settingsFile()).CashelPrinter.text(), QString());

        // A PDF choice without a folder is not saved.
        edit(settings, "edtPrintFolder")->clear();
        // Saving the PDF choice with an empty folder shows one error, keeps the window open and
        // stores nothing.
        click(settings->findChild<QPushButton*>(QStringLiteral("btnSave")));
        QCOMPARE(errorsShown(),
                 QStringList{QStringLiteral("Choose the folder for the PDF files.")});
        QVERIFY(settings->isVisible());
        QCOMPARE(readSettings(settingsFile()).CashelPrinter.text(), QString());
    }

    // A stored printer that is gone: the error names it and no check counts as printed.
    void goneStoredPrinterSaysSoAndMarksNothing() {
        // A stored printer name that does not exist, plus an X offset. Printing shows one error
        // naming the printer in quotes, marks no row, counts nothing and leaves the browser where
        // it was.
        qunsetenv("NORVANE_PRINT_PDF_DIR");
        writeSettings(settingsFile(), [](TSettingsRecord& s) {
            s.CashelPrinter = QStringLiteral("Gone Printer 42");
            s.CashelOffsetX = 10;
        });
        inbox(2);
        start();
        click(button("btnPrintCheck"));
        QCOMPARE(errorsShown(),
                 QStringList{NamedPrinterTarget::notAvailableMessage("Gone Printer 42")});
        QVERIFY(errorsShown().first().contains(QStringLiteral("\"Gone Printer 42\"")));
        QCOMPARE(columnValues(database(), QStringLiteral("Disposition")), QStringList({"0", "0"}));
        QCOMPARE(m_main->printedCount(), 0);
        QVERIFY(!button("btnEndorse")->isEnabled());
        QCOMPARE(label("lblShowCheckN")->text(), QStringLiteral("Showing check 1 of 2"));

        TfrmPrintSettings* settings = openPrintSettings();
        // The combo still lists the stored printer, marked as not available.
        QCOMPARE(settings->findChild<QComboBox*>(QStringLiteral("cmbPrinter"))->currentText(),
                 QStringLiteral("Gone Printer 42 (not available)"));
    }

    // The bank settings entry and Help show no box and leave the window open.
    void otherMenuEntriesDoNothing() {
        start();
        const int before = m_shown.size();
        for (const char* name : {"mnuBankSettings"})
            m_main->findChild<QAction*>(QLatin1String(name))->trigger();
        click(button("btnHelp"));
        QCOMPARE(m_shown.size(), before);
        QVERIFY(m_main->isVisible());
    }

private:
    // Builds the program on the current home and shows its main window. Tests that restart reset
    // m_program and null m_main themselves first, so the old program is gone before the new one
    // opens the same files.
    void start(const QString& argument = {}) {
        m_program = std::make_unique<CashelProgram>(argument);
        m_main = &m_program->frmMain();
        m_main->show();
    }
    // Writes `count` checks numbered from 101 into the inbox.
    void inbox(int count, const AccountValues& account = sampleAccount()) {
        QDir().mkpath(home(QStringLiteral("In")));
        for (int i = 0; i < count; ++i)
            writeCheck(home(QStringLiteral("In")), kSent.addSecs(i), sampleEditor(101 + i),
                       account);
    }

    // Path of a name inside the temporary home; the helpers below build the settings, PDF and
    // store paths from it.
    QString home(const QString& name) const { return m_home->filePath(name); }
    QString settingsFile() const { return home(QStringLiteral("settings.reg")); }
    QString pdfDir() const { return home(QStringLiteral("pdf")); }
    QString database() const { return home(QStringLiteral("Drafton.sqlite")); }
    // Lists only the folder named by the print variable, so PDFs written to a chosen folder are
    // not counted.
    QStringList pdfs() const { return QDir(pdfDir()).entryList({QStringLiteral("*.pdf")}); }

    template <typename W>
    W* findChild(const char* name) const {
        W* w = m_main->findChild<W*>(QLatin1String(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    QLabel* label(const char* name) const { return findChild<QLabel>(name); }
    QPushButton* button(const char* name) const { return findChild<QPushButton>(name); }
    // Text of the MICR field as stored, symbols included.
    QString micr(const char* name) const { return findChild<MicrText>(name)->text(); }
    // Unlike findChild above, these return null when the widget is absent.
    static QLineEdit* edit(QWidget* w, const char* name) {
        return w->findChild<QLineEdit*>(QLatin1String(name));
    }
    static QDoubleSpinBox* offset(QWidget* w, const char* name) {
        return w->findChild<QDoubleSpinBox*>(QLatin1String(name));
    }
    // The print settings window already exists hidden; the menu action shows it, and the run stops
    // if it does not appear.
    TfrmPrintSettings* openPrintSettings() {
        auto* settings = m_main->findChild<TfrmPrintSettings*>();
        if (!settings)
            qFatal("no print settings window");
        m_main->findChild<QAction*>(QStringLiteral("mnuPrintSettings"))->trigger();
        if (!settings->isVisible())
            qFatal("print settings not shown");
        return settings;
    }
    // A word `text` of the PDF has its top-left corner at left, top (inches).
    static void verifyWordAt(const QString& pdf, const QString& text, qreal left, qreal top) {
        const QList<Word> words = pdfWords(pdf);
        // Distance is the larger of the horizontal and vertical gaps, in inches. A word at 1.51,
        // 1.22 against 1.50, 1.23 is 0.01 away and passes the 0.02 limit.
        auto distance = [&](const Word& w) {
            return std::max(std::abs(w.left - left), std::abs(w.top - top));
        };
        const Word* nearest = nullptr;
        for (const Word& w : words)
            if (w.text == text && (!nearest || distance(w) < distance(*nearest)))
                nearest = &w;
        QVERIFY2(nearest, qPrintable(pdf));
        QVERIFY2(distance(*nearest) <= 0.02,
                 qPrintable(QStringLiteral("%1 at %2, %3; expected %4, %5")
                                .arg(text)
                                .arg(nearest->left)
                                .arg(nearest->top)
                                .arg(left)
                                .arg(top)));
    }
    static QSpinBox* spin(QWidget* w, const char* name) {
        return w->findChild<QSpinBox*>(QLatin1String(name));
    }
    // Clicks a clickable label by name; the overload below clicks a button directly.
    void click(const char* labelName) {
        QTest::mouseClick(findChild<ClickLabel>(labelName), Qt::LeftButton);
    }
    static void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    // Only Message entries with the Error icon count, so warnings and questions are left out.
    QStringList errorsShown() const {
        QStringList out;
        for (const Dialogs::Shown& s : m_shown)
            if (s.kind == Dialogs::Shown::Kind::Message && s.icon == Dialogs::Icon::Error)
                out << s.text;
        return out;
    }
    // Texts of Modal entries, which name the window that was opened.
    QStringList modalsShown() const {
        QStringList out;
        for (const Dialogs::Shown& s : m_shown)
            if (s.kind == Dialogs::Shown::Kind::Modal)
                out << s.text;
        return out;
    }

    // Owns the temporary home; resetting it deletes the folder and everything the test wrote.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<TestSupport::ScopedLocale> m_locale;
    std::unique_ptr<TestSupport::ScopedClock> m_clock;
    std::unique_ptr<CashelProgram> m_program;
    // Points into m_program and does not own the window.
    TfrmCashelMain* m_main = nullptr;
    // Every box shown since init, in order; tests read the last entry or filter by kind and icon.
    QList<Dialogs::Shown> m_shown;
    // Returned for every box except folder choices, e.g. "ok" or "cancel".
    QString m_answer;
    // Folder returned when a Folder box is shown; empty unless a test sets it.
    QString m_answerFolder;
};

// Creates the application that the widget tests need and runs every private slot through init and
// cleanup.
QTEST_MAIN(TestCashelWindow)
#include "tst_cashel_window.moc"
