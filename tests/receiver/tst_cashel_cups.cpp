/*
 * Runs the check printing flow against a private CUPS server and checks the outcome. Each test
 * makes its own cups-pdf queue with lpadmin, stores sample checks through CheckIntake into a new
 * SQLite database, and prints them with PrintUnprintedChecks or the echeck program. The results
 * are read from the Disposition column and from CupsJob's view of the queue. The layout tests also
 * read the PDF the queue writes into the output folder, render it as a 300 dpi grey image and
 * measure it with ink. init builds the folder, database and data object in that order, and cleanup
 * deletes every queue recorded by makeQueue before freeing them in reverse.
 */
#include "CashelTestSupport.h"
#include "CheckIntake.h"
#include "CheckPageLayout.h"
#include "CupsJob.h"
#include "PrintRun.h"
#include "TdataCashel.h"
#include "TestSupport.h"
#include "core/Error.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace CashelTest;

namespace {
// Runs a CUPS administration command against the private print server of ./test.
bool cups(const QString& program, const QStringList& args) {
    // The wait lasts at most 30 seconds. A program that fails to start, runs out of time, crashes
    // or exits with a nonzero code all count as failure, so callers can hand the result straight
    // to QVERIFY.
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The dark pixels of a picture region, as a box in inches.
QRectF ink(const QImage& page, const QRectF& inches, int darkerThan = 100) {
    // The box starts empty, and |= with an empty QRectF yields the other rectangle. The first dark
    // pixel therefore sets the box and later pixels only grow it.
    QRectF box;
    // Inches become pixels at 300 per inch, the resolution printedPage renders at; a left edge of
    // 1.5 in starts at column 450. Both loops also stop at the image edge, so a region reaching
    // past the page reads nothing beyond it.
    for (int y = int(inches.top() * 300); y < int(inches.bottom() * 300) && y < page.height(); ++y)
        for (int x = int(inches.left() * 300); x < int(inches.right() * 300) && x < page.width();
             ++x)
            if (qGray(page.pixel(x, y)) < darkerThan)
                box |= QRectF(x / 300.0, y / 300.0, 1 / 300.0, 1 / 300.0);
    // Each dark pixel adds a square 1/300 in wide. An empty result means no pixel in the region
    // was darker than the threshold.
    return box;
}
} // namespace

// Printing on the real print server: a check is marked printed only when CUPS completed its
// job, and a job that cannot complete is canceled.
class TestCashelCups : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The device URI is used for each new queue; m_out is the folder where cups-pdf leaves its
        // files.
        m_device = qEnvironmentVariable("NORVANE_TEST_PDF_DEVICE");
        m_out = qEnvironmentVariable("NORVANE_TEST_PDF_OUT");
        if (m_device.isEmpty() || m_out.isEmpty())
            QSKIP("no test print server (run ./test)");
        // The variable is cleared so a value set in the calling environment does not reach the
        // code under test.
        qunsetenv("NORVANE_PRINT_PDF_DIR");
        // Holds a US English locale for the whole case until the test object is destroyed.
        m_locale = std::make_unique<TestSupport::ScopedLocale>(QStringLiteral("en_US"));
    }

    void init() {
        // Each test gets a fresh folder and database file, so dispositions() sees only the checks
        // that test stored.
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<Database>(m_dir->filePath(QStringLiteral("Drafton.sqlite")));
        m_data = std::make_unique<TdataCashel>(*m_db);
    }

    void cleanup() {
        // Every queue made during the test is deleted first, and a failing lpadmin here is
        // ignored. The objects are then freed in reverse order of creation, because m_data was
        // built on a reference to *m_db.
        for (const QString& q : std::as_const(m_queues))
            cups(QStringLiteral("lpadmin"), {QStringLiteral("-x"), q});
        m_queues.clear();
        m_data.reset();
        m_db.reset();
        m_dir.reset();
    }

    void completedJobsMarkTheirChecks() {
        // Two checks, 501 and 502, go to a working queue. The callback must hear both numbers in
        // order, both Disposition values must become 1, and no job may be left on the queue.
        const QString queue = makeQueue(QStringLiteral("good"), m_device);
        store(2);
        NamedPrinterTarget target(queue);
        // Starting at -1 proves that PrintUnprintedChecks wrote the count rather than the value
        // being left over.
        int printed = -1;
        QStringList heard;
        PrintUnprintedChecks(*m_data, target, printed,
                             [&heard](const QString& number) { heard << number; });
        QCOMPARE(printed, 2);
        QCOMPARE(heard, QStringList({QStringLiteral("501"), QStringLiteral("502")}));
        QCOMPARE(dispositions(), QStringList({QStringLiteral("1"), QStringLiteral("1")}));
        QVERIFY(!CupsJob::hasActiveJobs(queue));
    }

    void failedJobsMarkNothing_data() {
        // Each row names a fault to apply once the queue exists, and a fragment that the error
        // message must contain. The empty fragment for a failing device matches any message.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason"); // part of the message
        QTest::newRow("queue rejects jobs") << "reject"
                                            << "not accepting jobs";
        QTest::newRow("queue stopped") << "disable"
                                       << "stopped";
        QTest::newRow("device fails") << "device"
                                      << "";
        QTest::newRow("queue gone after the start") << "gone"
                                                    << "no longer there";
    }
    void failedJobsMarkNothing() {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        // Nothing listens on the discard port: the device cannot be opened.
        const QString device =
            fault == QLatin1String("device") ? QStringLiteral("socket://127.0.0.1:9") : m_device;
        // The fault name is part of the queue name, so each row gets its own queue, recorded for
        // cleanup even if the test fails midway.
        const QString queue = makeQueue(fault, device);
        store(2);
        NamedPrinterTarget target(queue);
        // A printer that never finishes is given up well before the minute a user waits.
        target.setTimeLimit(std::chrono::seconds(5));
        // The fault is applied only after the checks are stored. For "gone" the queue is deleted
        // but still listed in m_queues, so cleanup's second lpadmin -x fails and is ignored.
        if (fault == QLatin1String("reject"))
            QVERIFY(cups(QStringLiteral("cupsreject"), {queue}));
        else if (fault == QLatin1String("disable"))
            QVERIFY(cups(QStringLiteral("cupsdisable"), {queue}));
        else if (fault == QLatin1String("gone"))
            QVERIFY(cups(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue}));

        int printed = -1;
        QString message;
        // The run is expected to throw Error. If it returns instead, message stays empty and the
        // check for the quoted queue name fails.
        try {
            PrintUnprintedChecks(*m_data, target, printed);
        } catch (const Error& e) {
            message = e.message();
        }
        qInfo("%s", qPrintable(message));
        // The message must name the queue in double quotes, and must also contain the row's
        // reason.
        QVERIFY2(message.contains(QStringLiteral("\"%1\"").arg(queue)), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(printed, 0);
        // Neither check may be marked printed. For "gone" the queue no longer exists, so it is not
        // polled for leftover jobs.
        QCOMPARE(dispositions(), QStringList({QStringLiteral("0"), QStringLiteral("0")}));
        // No job is left behind to come out later.
        if (fault != QLatin1String("gone"))
            QTRY_VERIFY_WITH_TIMEOUT(!CupsJob::hasActiveJobs(queue), 30000);
    }

    // `echeck print`: the same run from a script, one line per check, exit 1 when a check
    // was not printed; `--endorse` then prints one endorsement per check of that run.
    void echeckPrint_data() {
        // One row prints normally; the other makes the queue refuse jobs before echeck runs.
        QTest::addColumn<bool>("refused");
        QTest::newRow("printed") << false;
        QTest::newRow("queue rejects jobs") << true;
    }
    void echeckPrint() {
        QFETCH(bool, refused);
        const QString queue = makeQueue(QStringLiteral("echeck"), m_device);
        if (refused)
            QVERIFY(cups(QStringLiteral("cupsreject"), {queue}));
        store(2);
        // The settings file points echeck at this queue. The program runs with a home environment
        // in the test folder, so it works on the same database that dispositions() reads.
        const QString settings = m_dir->filePath(QStringLiteral("settings.reg"));
        writeSettings(settings, [&queue](TSettingsRecord& s) { s.CashelPrinter = queue; });
        const QProcessEnvironment env = TestSupport::homeEnvironment(m_dir->path());
        // Runs echeck with the given arguments, hands back its standard output through out, and
        // returns its exit code.
        const auto echeck = [&env](const QStringList& args, QString& out) {
            const TestSupport::ProgramRun r =
                TestSupport::runProgram(QStringLiteral("echeck"), args, env);
            out = r.out;
            return r.code;
        };
        QString out;
        const int code = echeck({QStringLiteral("print")}, out);
        if (!refused) {
            QCOMPARE(code, 0);
            QCOMPARE(out, QStringLiteral("printed: check 501\nprinted: check 502\n"));
            QCOMPARE(dispositions(), QStringList({QStringLiteral("1"), QStringLiteral("1")}));
            // --endorse numbers the endorsements 1 and 2 for the two checks of the run just
            // printed. Adding --count 1 --json limits the output to one JSON object.
            QCOMPARE(echeck({QStringLiteral("print"), QStringLiteral("--endorse")}, out), 0);
            QCOMPARE(out, QStringLiteral("printed: endorsement 1\nprinted: endorsement 2\n"));
            QCOMPARE(
                echeck({QStringLiteral("print"), QStringLiteral("--endorse"),
                        QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--json")},
                       out),
                0);
            QCOMPARE(out, QStringLiteral("{\"endorsement\":\"1\",\"printed\":true}\n"));
            return;
        }
        // On a refused queue the exit code is 1 with one line per check. The first line carries
        // the printer's message; the second says the run stopped before reaching that check.
        QCOMPARE(code, 1);
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(
                     QStringLiteral("not printed: check 501: The printer \"%1\"").arg(queue)),
                 qPrintable(lines[0]));
        QCOMPARE(lines[1], QStringLiteral("not printed: check 502: the run stopped before it"));
        QCOMPARE(dispositions(), QStringList({QStringLiteral("0"), QStringLiteral("0")}));
        QVERIFY(!CupsJob::hasActiveJobs(queue));

        // The same for scripts: one JSON object per check.
        QCOMPARE(echeck({QStringLiteral("print"), QStringLiteral("--json")}, out), 1);
        const QStringList objects = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(objects.size(), 2);
        const QJsonObject first = QJsonDocument::fromJson(objects[0].toUtf8()).object();
        QCOMPARE(first.value(QStringLiteral("check")).toString(), QStringLiteral("501"));
        // toBool(true) defaults to true, so a missing "printed" key fails the comparison instead
        // of passing as false.
        QCOMPARE(first.value(QStringLiteral("printed")).toBool(true), false);
        QVERIFY(first.value(QStringLiteral("message"))
                    .toString()
                    .startsWith(QStringLiteral("The printer \"%1\"").arg(queue)));
        const QJsonObject second = QJsonDocument::fromJson(objects[1].toUtf8()).object();
        QCOMPARE(second.value(QStringLiteral("check")).toString(), QStringLiteral("502"));
        QCOMPARE(second.value(QStringLiteral("message")).toString(),
                 QStringLiteral("the run stopped before it"));
        QVERIFY(!CupsJob::hasActiveJobs(queue));
    }

    // The MICR line of the cut check stands in its band: measured on the PDF the print server
    // made of a printed page.
    void micrLineStandsInItsBand() {
        const QImage page = printedPage(QStringLiteral("micr"), [](QPainter& p) {
            // A check number, routing code and account number give the MICR line characters to
            // measure.
            CheckPageData d;
            d.CheckNumber = QStringLiteral("1042");
            d.account.RouteCode = QStringLiteral("123456780");
            d.account.AccountNumber = QStringLiteral("000123456");
            CheckPageLayout::drawCheck(p, d);
        });
        QVERIFY(!page.isNull());
        // The MICR characters are the only black ink between the memo lines and the outline.
        const QRectF micr = ink(page, QRectF(1.5, 3.0, 6.6, 0.31));
        // The cut line is the only black ink below the outline.
        const QRectF cut = ink(page, QRectF(0.1, 3.37, 8.35, 0.4));
        QVERIFY(!micr.isEmpty() && !cut.isEmpty());
        // The vertical centre of the cut line is the reference edge. bottom and top are the
        // heights of the lowest and highest MICR ink above that edge.
        const qreal edge = cut.center().y();
        const qreal bottom = edge - micr.bottom();
        const qreal top = edge - micr.top();
        qInfo("cut line at %.3f in; MICR characters %.3f-%.3f in above it, %.3f in high", edge,
              bottom, top, micr.height());
        // The measured cut line must lie within 0.02 in of where CheckPageLayout puts it.
        QVERIFY(std::abs(edge - CheckPageLayout::cutLineInches()) <= 0.02);
        // The MICR characters must sit between 3/16 and 7/16 in above the cut, with their lowest
        // ink within 1/32 in of a quarter inch.
        QVERIFY(bottom >= 3.0 / 16 && top <= 7.0 / 16);
        QVERIFY(std::abs(bottom - 0.25) <= 1.0 / 32);
    }

    // Through the print server the landscape endorsement comes out turned onto the portrait
    // sheet: a sheet turned over top to bottom has it behind the cut check.
    void endorsementLandsBehindTheCheck() {
        // The endorsement is drawn on the endorsement page layout, not on the default check page.
        const QImage page = printedPage(
            QStringLiteral("endorse"), [](QPainter& p) { CheckPageLayout::drawEndorsement(p); },
            CheckPageLayout::endorsementPage());
        QVERIFY(!page.isNull());
        // 8 * 300 + 150 is 2550 pixels, an 8.5 in wide portrait sheet at 300 dpi. This shows the
        // landscape endorsement came out turned.
        QCOMPARE(page.width(), 8 * 300 + 150);
        // A threshold of 200 also counts lighter grey ink than the default of 100 does.
        const QRectF endorsement = ink(page, QRectF(0, 0, 8.5, 11), 200);
        QVERIFY(!endorsement.isEmpty());
        // Turned over top to bottom, a point at y on the back is behind 11 - y on the front.
        const QRectF front(endorsement.left(), 11 - endorsement.bottom(), endorsement.width(),
                           endorsement.height());
        qInfo("endorsement on the sheet %.2f,%.2f to %.2f,%.2f in; behind the front's "
              "%.2f,%.2f to %.2f,%.2f in",
              endorsement.left(), endorsement.top(), endorsement.right(), endorsement.bottom(),
              front.left(), front.top(), front.right(), front.bottom());
        // Mirrored onto the front, the endorsement must fit above the cut line and lie between
        // 0.29 and 8.22 in across.
        QVERIFY(front.top() >= 0 && front.bottom() <= CheckPageLayout::cutLineInches());
        QVERIFY(front.left() >= 0.29 && front.right() <= 8.22);
    }

private:
    QString makeQueue(const QString& what, const QString& device) {
        // The name carries the purpose and this process's id, so queues of different test
        // processes do not collide.
        const QString name =
            QStringLiteral("Norvane_%1_%2").arg(what).arg(QCoreApplication::applicationPid());
        // QVERIFY returns from the function it sits in when it fails. Wrapping it in a void lambda
        // lets makeQueue return a QString, but on failure it still records and returns the name of
        // a queue that was not made.
        [&] {
            // -E enables the queue and lets it accept jobs. The cups-pdf PPD with PageSize=Letter
            // turns each job into a Letter-size PDF.
            QVERIFY(cups(QStringLiteral("lpadmin"),
                         {QStringLiteral("-p"), name, QStringLiteral("-v"), device,
                          QStringLiteral("-E"), QStringLiteral("-P"),
                          QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"),
                          QStringLiteral("-o"), QStringLiteral("PageSize=Letter")}));
        }();
        // Recorded so that cleanup deletes the queue.
        m_queues << name;
        return name;
    }

    void store(int count) {
        // Checks are written into In/ and opened through CheckIntake, with Done/ as the folder
        // handed to the intake.
        const QString in = m_dir->filePath(QStringLiteral("In"));
        const QString done = m_dir->filePath(QStringLiteral("Done"));
        QDir().mkpath(in);
        QDir().mkpath(done);
        CheckIntake intake(*m_data, done);
        intake.setRecipient(kRecipient);
        // Check numbers count up from 501, with sent times one minute apart from 9:00. A count of
        // 2 gives check 501 at 9:00 and check 502 at 9:01.
        for (int i = 0; i < count; ++i)
            intake.OpenCheck(
                writeCheck(in, QDateTime(QDate(2026, 12, 1), QTime(9, i)), sampleEditor(501 + i)));
    }

    QStringList dispositions() const {
        // Reads the Disposition column straight from the database file, one string per stored
        // check. The tests expect 0 for not printed and 1 for printed.
        return columnValues(m_dir->filePath(QStringLiteral("Drafton.sqlite")),
                            QStringLiteral("Disposition"));
    }

    // Prints one page through a cups-pdf queue and reads back what the print server made.
    QImage printedPage(const QString& what, const std::function<void(QPainter&)>& draw,
                       const QPageLayout& layout = CheckPageLayout::checkPage()) {
        const QString queue = makeQueue(what, m_device);
        // The process id in the title keeps PDFs from other test processes from matching the
        // search below.
        const QString title = QStringLiteral("Norvane measure %1 %2")
                                  .arg(what)
                                  .arg(QCoreApplication::applicationPid());
        NamedPrinterTarget target(queue);
        target.printPage(title, layout, draw);
        // Completed means cups-pdf has written its file, named after the job.
        QString pdf;
        // The search stem is the title with spaces replaced by underscores.
        const QString stem = QString(title).replace(QLatin1Char(' '), QLatin1Char('_'));
        // If several files match, the last one listed is used.
        for (const QString& f : QDir(m_out).entryList({QStringLiteral("*.pdf")}))
            if (f.contains(stem))
                pdf = QDir(m_out).filePath(f);
        // When no PDF is found the result is a null image, which every caller rejects with
        // QVERIFY.
        if (pdf.isEmpty())
            return {};
        // The page is rendered at 300 dpi, as ink assumes. The PDF is then deleted so a later
        // search cannot pick it up.
        const QImage page = renderGrey(pdf, m_dir->path(), 300);
        QFile::remove(pdf);
        return page;
    }

    // Both values come from the environment in initTestCase and stay the same for the whole case.
    QString m_device;
    QString m_out;
    // Names of the queues made by makeQueue during the current test, for cleanup to delete.
    QStringList m_queues;
    std::unique_ptr<TestSupport::ScopedLocale> m_locale;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<TdataCashel> m_data;
};

QTEST_MAIN(TestCashelCups)
#include "tst_cashel_cups.moc"
