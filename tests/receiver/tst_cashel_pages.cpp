/*
 * Tests where the check page, the endorsement page and the alignment page put their text and ink,
 * and how print targets and printer choices follow from settings. Pages are printed to PDF through
 * PdfFolderTarget and read back by pdfWords as words with positions in inches, or drawn straight
 * into a 300 dpi image whose dark pixels are measured. Positions are compared to fixed values
 * within kTolerance. The last tests cover how MakePrintTarget chooses between the environment
 * folder, the chosen PDF folder, an offset wrapper, a named printer and the default printer, as
 * well as the order of the printer list and the clamping of offsets.
 */
#include "CashelTestSupport.h"
#include "CheckPageLayout.h"
#include "PrintChoice.h"
#include "PrintRun.h"
#include "TestSupport.h"
#include "core/Error.h"
#include "settings/SettingsRecord.h"

#include <QDir>
#include <QPainter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using CashelTest::pageSize;
using CashelTest::pdfWords;
using CashelTest::Word;

// Fills every field the check draws with short, distinct texts so each can be found by its words
// in the PDF.
CheckPageData sample() {
    CheckPageData d;
    d.account.AccountName1 = QStringLiteral("Ada Payer");
    d.account.AccountName2 = QStringLiteral("Jr");
    d.account.AccountAddress1 = QStringLiteral("1 Main Street");
    d.account.AccountAddress2 = QStringLiteral("Apt 4");
    d.account.AccountCity = QStringLiteral("Springfield");
    d.account.AccountState = QStringLiteral("IL");
    d.account.AccountZip = QStringLiteral("62701");
    d.Phone1 = QStringLiteral("555-0111");
    d.account.BankName = QStringLiteral("Firstbank");
    d.account.BankAddress = QStringLiteral("2 Bank Road");
    d.account.BankCityStateZip = QStringLiteral("Bankville");
    d.account.BankBranch = QStringLiteral("Downtown");
    d.account.BankTelephone = QStringLiteral("555-0222");
    d.account.BankNum1 = QStringLiteral("12-3456");
    d.account.BankNum2 = QStringLiteral("7890");
    d.CheckNumber = QStringLiteral("1042");
    d.CheckDate = QStringLiteral("12/10/26");
    d.CheckAmount = QStringLiteral("$12.50");
    d.Name = QStringLiteral("Bob Payee");
    d.AmountText = QStringLiteral("Twelve and 050/100 Dollars");
    d.CheckMemo1 = QStringLiteral("Rent");
    d.GUID = QStringLiteral("{0123ABCD-0000-1111-2222-333344445555}");
    d.account.RouteCode = QStringLiteral("123456780");
    d.account.AccountNumber = QStringLiteral("000123456");
    return d;
}
// One expected line of text: where it should start, end or be centred, and the top of its line, in
// inches; box is the width of the centring box and counts only with 'C'.
struct Expected {
    QString text;
    char align; // 'L' left edge at x, 'R' right edge at x, 'C' centred in the box from x
    qreal x;
    qreal top;
    qreal box = 0;
};

constexpr qreal kTolerance = 0.02; // inches

// Finds the words of `e` on its line and checks where the line starts, ends or is centred.
void verifyPlaced(const QList<Word>& words, const Expected& e) {
    // Words are matched by text and by lying within 0.05 in of the expected top; the same token
    // elsewhere on that line would widen the span.
    const QStringList tokens = e.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qreal left = 1e9;
    qreal right = -1e9;
    qreal top = 0;
    int found = 0;
    for (const Word& w : words) {
        if (std::abs(w.top - e.top) < 0.05 && tokens.contains(w.text)) {
            left = std::min(left, w.left);
            right = std::max(right, w.right);
            top = w.top;
            ++found;
        }
    }
    // At least as many matches as tokens are required; more occur when a token repeats on the
    // line.
    QVERIFY2(found >= tokens.size(), qPrintable(QStringLiteral("missing: ") + e.text));
    // The measured point follows the alignment: the leftmost left edge, the rightmost right edge,
    // or the midpoint of the span. For 'C' the wanted point is the box centre, so x 6.08 with box
    // 0.54 gives 6.35.
    const qreal at = e.align == 'L' ? left : e.align == 'R' ? right : (left + right) / 2;
    const qreal want = e.align == 'C' ? e.x + e.box / 2 : e.x;
    QVERIFY2(std::abs(at - want) <= kTolerance,
             qPrintable(QStringLiteral("%1: x %2, expected %3").arg(e.text).arg(at).arg(want)));
    // top comes from the last matched word; all matches lie within 0.05 in of the expected top,
    // but only the tighter kTolerance passes here.
    QVERIFY2(std::abs(top - e.top) <= kTolerance,
             qPrintable(QStringLiteral("%1: top %2, expected %3").arg(e.text).arg(top).arg(e.top)));
}

// Prints a single page into folder, either the endorsement page or the check drawn from d, and
// returns the path of the one PDF found there, or an empty string when there is not exactly one.
QString printOne(const QString& folder, bool endorsement, const CheckPageData& d = {}) {
    PdfFolderTarget target(folder);
    if (endorsement)
        PrintEndorsements(target, 1);
    else
        target.printPage(QStringLiteral("check"), CheckPageLayout::checkPage(),
                         [&d](QPainter& p) { CheckPageLayout::drawCheck(p, d); });
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.pdf")});
    return files.size() == 1 ? QDir(folder).filePath(files.first()) : QString();
}
} // namespace

class TestCashelPages : public QObject {
    Q_OBJECT

private slots:
    // Each test runs under the en_US locale, released again in cleanup.
    void init() { m_locale = std::make_unique<TestSupport::ScopedLocale>(QStringLiteral("en_US")); }
    void cleanup() { m_locale.reset(); }

    // Each row names one text of the sample check with its alignment, x, line top and centring box
    // in inches; right-aligned fields share the right edge at 8.06, and left columns start at
    // 0.42, 3.92 and 5.25. The cut instruction's top works out as 3.12 + 0.117 + 0.25 + 0.09 =
    // 3.577 in, and its 2.45 in box from 3.03 centres it at 4.255.
    void checkPageTextsStandAtTheirPlaces_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<char>("align");
        QTest::addColumn<qreal>("x");
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("box");
        auto row = [](const char* name, const char* text, char align, qreal x, qreal top,
                      qreal box = 0) {
            QTest::newRow(name) << QString::fromUtf8(text) << align << x << top << box;
        };
        row("payer name", "Ada Payer Jr", 'L', 0.42, 0.42);
        row("payer address", "1 Main Street Apt 4", 'L', 0.42, 0.58);
        row("payer city", "Springfield, IL 62701", 'L', 0.42, 0.75);
        row("telephone", "555-0111", 'L', 0.42, 0.92);
        row("bank name", "Firstbank", 'L', 3.92, 0.42);
        row("bank address", "2 Bank Road", 'L', 3.92, 0.58);
        row("bank city", "Bankville", 'L', 3.92, 0.75);
        row("bank branch", "Downtown", 'L', 3.92, 0.92);
        row("bank telephone", "555-0222", 'L', 3.92, 1.08);
        row("fraction upper", "12-3456", 'C', 6.08, 0.42, 0.54);
        row("fraction lower", "7890", 'C', 6.08, 0.58, 0.54);
        row("check number", "1042", 'R', 8.06, 0.42);
        row("date caption", "Date:", 'L', 6.83, 0.83);
        row("check date", "12/10/26", 'R', 8.06, 0.83);
        row("amount", "$12.50", 'R', 8.06, 1.17);
        row("payee caption 1", "Pay To The", 'L', 0.42, 1.25);
        row("payee caption 2", "Order Of", 'L', 0.42, 1.42);
        row("payee", "Bob Payee", 'L', 1.25, 1.33);
        row("amount in words", "Twelve and 050/100 Dollars", 'L', 0.42, 1.83);
        row("memo caption", "Memo", 'L', 0.42, 2.33);
        row("memo", "Rent", 'L', 0.42, 2.50);
        row("identifier", "{0123ABCD-0000-1111-2222-333344445555}", 'L', 0.42, 2.75);
        row("signature", "Ada Payer", 'L', 5.25, 2.56);
        row("authorisation", "This draft is pre-authorized by your account holder", 'L', 5.25,
            2.92);
        row("security line", "THIS CHECK PRINTED FROM HIGH SECURITY SOFTWARE: NORVANE", 'L', 0.42,
            3.33);
        row("identifier small", "{0123ABCD-0000-1111-2222-333344445555}", 'L', 6.17, 3.33);
        // Below the cut line, which stands 0.25 in under the MICR characters (3.12 + 0.117).
        row("cut instruction", "fold and tear, or cut at above dashed line", 'C', 3.03,
            3.12 + 0.117 + 0.25 + 0.09, 2.45);
    }
    // Prints the sample check afresh for each row and checks where that row's text stands.
    void checkPageTextsStandAtTheirPlaces() {
        QFETCH(QString, text);
        QFETCH(char, align);
        QFETCH(qreal, x);
        QFETCH(qreal, top);
        QFETCH(qreal, box);
        QTemporaryDir dir;
        const QString pdf = printOne(dir.path(), false, sample());
        QVERIFY(!pdf.isEmpty());
        verifyPlaced(pdfWords(pdf), {text, align, x, top, box});
    }

    // The check is a portrait letter page of 612 by 792 points, and the endorsement is the same
    // sheet turned to landscape.
    void pageIsOneLetterPage_data() {
        QTest::addColumn<bool>("endorsement");
        QTest::addColumn<QString>("size");
        QTest::newRow("check") << false << "Pages: 1;Page size: 612 x 792 pts (letter);";
        QTest::newRow("endorsement, landscape")
            << true << "Pages: 1;Page size: 792 x 612 pts (letter);";
    }
    void pageIsOneLetterPage() {
        QFETCH(bool, endorsement);
        QFETCH(QString, size);
        QTemporaryDir dir;
        QCOMPARE(pageSize(printOne(dir.path(), endorsement, sample())), size);
    }

    // A long amount in words must keep every word, in order, on the line at top 1.83 and end
    // within 7.09 in of its left edge at 0.42.
    void longAmountInWordsShrinksToItsLine() {
        CheckPageData d = sample();
        d.AmountText = QStringLiteral("Seven Hundred and Seventy Seven Million, Seven Hundred and "
                                      "Seventy Seven Thousand, Seven Hundred and Seventy Seven and "
                                      "077/100 Dollars");
        QTemporaryDir dir;
        const QList<Word> words = pdfWords(printOne(dir.path(), false, d));
        QStringList line;
        qreal right = 0;
        for (const Word& w : words) {
            if (std::abs(w.top - 1.83) < 0.05) {
                line << w.text;
                right = std::max(right, w.right);
            }
        }
        // Joining the words found on the line gives back the whole text, so no word was cut off or
        // moved to another line.
        QCOMPARE(line.join(QLatin1Char(' ')), d.AmountText);
        QVERIFY2(right <= 0.42 + 7.09 + kTolerance, qPrintable(QString::number(right)));
    }

    // A 100-character text keeps to its place: shrunk, and cut with an ellipsis when even the
    // smallest size is too wide, never over the next field or the outline.
    void longTextsKeepToTheirPlaces_data() {
        // Each row gives the field, its left edge and line top, and the limit its text must stay
        // before; the Signature row fills AccountName1, which is also drawn on the signature line
        // at 5.25.
        QTest::addColumn<QString>("field");
        QTest::addColumn<qreal>("left");
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("limit"); // where the next field or the outline begins
        QTest::newRow("payer name") << "AccountName1" << 0.42 << 0.42 << 3.92;
        QTest::newRow("bank name") << "BankName" << 3.92 << 0.42 << 6.08;
        QTest::newRow("payee") << "Name" << 1.25 << 1.33 << 6.93;
        QTest::newRow("memo") << "CheckMemo1" << 0.42 << 2.50 << 0.42 + 2.43;
        QTest::newRow("signature") << "Signature" << 5.25 << 2.56 << 8.22;
    }
    void longTextsKeepToTheirPlaces() {
        QFETCH(QString, field);
        QFETCH(qreal, left);
        QFETCH(qreal, top);
        QFETCH(qreal, limit);
        // Ten-letter words of their own, so no other text on the line is taken for them.
        const QString word = QStringLiteral("Qzwxlongtx");
        QString text;
        while (text.size() < 100)
            text += word + QLatin1Char(' ');
        // Ten word-and-space pairs make 110 characters; the first 100 are nine whole words with
        // their spaces and one letter Q, which the Qzw filter below ignores.
        text = text.left(100);
        CheckPageData d = sample();
        if (field == QLatin1String("AccountName1") || field == QLatin1String("Signature"))
            d.account.AccountName1 = text;
        else if (field == QLatin1String("BankName"))
            d.account.BankName = text;
        else if (field == QLatin1String("Name"))
            d.Name = text;
        else
            d.CheckMemo1 = text;
        QTemporaryDir dir;
        const QList<Word> words = pdfWords(printOne(dir.path(), false, d));
        qreal from = 1e9;
        qreal right = 0;
        // Only words starting with Qzw, within 0.15 in of the field's top and not left of its
        // start, are counted, so the same text drawn on another line stays out.
        for (const Word& w : words) {
            if (w.text.startsWith(QStringLiteral("Qzw")) && std::abs(w.top - top) < 0.15 &&
                w.left >= left - kTolerance) {
                from = std::min(from, w.left);
                right = std::max(right, w.right);
            }
        }
        // The text must still start at the field's left edge and end before the limit, however it
        // was shrunk or cut.
        QVERIFY2(std::abs(from - left) <= 0.05, qPrintable(QString::number(from)));
        QVERIFY2(right < limit, qPrintable(QStringLiteral("ends at %1").arg(right)));
    }

    void micrLineIsTrueSize() {
        // Rendered at 300 dpi: the black ink of the MICR line, below the signature and above the
        // security line.
        QImage image(8.5 * 300, 4 * 300, QImage::Format_RGB32);
        // The image is 8.5 by 4 in at 300 pixels to the inch, and the dots-per-metre values give
        // it that resolution, which the pixel-to-inch divisions below assume.
        image.setDotsPerMeterX(qRound(300 / 0.0254));
        image.setDotsPerMeterY(qRound(300 / 0.0254));
        image.fill(Qt::white);
        {
            QPainter p(&image);
            CheckPageLayout::drawCheck(p, sample());
        }
        int top = image.height(), bottom = -1, left = image.width(), right = -1;
        // Only the window from 3.06 to 3.31 in down and 1.5 to 7.9 in across is scanned, and only
        // pixels with a grey value below 100 count as ink.
        for (int y = int(3.06 * 300); y < int(3.31 * 300); ++y) {
            for (int x = int(1.5 * 300); x < int(7.9 * 300); ++x) {
                if (qGray(image.pixel(x, y)) < 100) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        QVERIFY(bottom > 0);
        // The ink must begin at 3.12 in down, stand 0.117 in tall and start 1.75 in from the left.
        QVERIFY2(std::abs(top / 300.0 - 3.12) <= kTolerance,
                 qPrintable(QString::number(top / 300.0)));
        QVERIFY2(std::abs((bottom - top) / 300.0 - 0.117) <= kTolerance,
                 qPrintable(QString::number((bottom - top) / 300.0)));
        QVERIFY2(std::abs(left / 300.0 - 1.75) <= kTolerance,
                 qPrintable(QString::number(left / 300.0)));
        // "C1042C" then "A123456780A000123456C" from 2.80 in, 8 characters to the inch.
        QVERIFY2(std::abs(right / 300.0 - (2.80 + 21 * 0.125)) <= 0.07,
                 qPrintable(QString::number(right / 300.0)));
    }

    // Rows for the endorsement page, in the landscape sheet's inches; the two centred lines give
    // the start and width of their boxes.
    void endorsementTextsStandAtTheirPlaces_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<char>("align");
        QTest::addColumn<qreal>("x");
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("box");
        // Block corner at 0.25, 0.4 of the landscape sheet.
        QTest::newRow("endorse here") << "ENDORSE HERE" << 'L' << 0.25 << 0.40 << 0.0;
        QTest::newRow("signature rule")
            << "X _________________________________" << 'L' << 0.25 << 0.65 << 0.0;
        QTest::newRow("do not write")
            << "DO NOT WRITE, STAMP OR ENDORSE BELOW THIS LINE" << 'C' << 0.44 << 1.57 << 2.22;
        QTest::newRow("reserved") << "RESERVED FOR FINANCIAL INSTITUION USE" << 'C' << 0.66 << 1.65
                                  << 1.78;
    }
    void endorsementTextsStandAtTheirPlaces() {
        QFETCH(QString, text);
        QFETCH(char, align);
        QFETCH(qreal, x);
        QFETCH(qreal, top);
        QFETCH(qreal, box);
        QTemporaryDir dir;
        const QString pdf = printOne(dir.path(), true);
        QVERIFY(!pdf.isEmpty());
        QList<Word> words = pdfWords(pdf);
        // Underscore words below 1 in are removed so that only the upper rule, after the X, is
        // matched.
        if (text.startsWith(QLatin1Char('X')))
            words.removeIf([](const Word& w) { return w.top > 1; }); // the lower rule
        verifyPlaced(words, {text, align, x, top, box});
    }

    // The lower underscore rule must share the reserved text's line at top 1.65 and be centred at
    // 0.33 + 1.21 = 1.54 in.
    void endorsementRuleSharesTheReservedBand() {
        QTemporaryDir dir;
        const QList<Word> words = pdfWords(printOne(dir.path(), true));
        const auto rule = std::find_if(words.begin(), words.end(), [](const Word& w) {
            return w.top > 1 && w.text == QLatin1String("_________________________________");
        });
        QVERIFY(rule != words.end());
        QVERIFY(std::abs(rule->top - 1.65) <= kTolerance);
        QVERIFY(std::abs((rule->left + rule->right) / 2 - (0.33 + 1.21)) <= kTolerance);
    }

    // The whole inches are labelled just right of their ticks on both rulers, and the MICR
    // line's box is there.
    void alignmentPageHasRulersAndTheMicrBox() {
        // Prints the alignment page and checks the single PDF's name and letter size before
        // reading its words.
        QTemporaryDir dir;
        PdfFolderTarget target(dir.path());
        PrintAlignmentPage(target);
        const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.pdf")});
        QCOMPARE(files, QStringList{QStringLiteral("1 Cashel alignment page.pdf")});
        const QString pdf = dir.filePath(files.first());
        QCOMPARE(pageSize(pdf), QStringLiteral("Pages: 1;Page size: 612 x 792 pts (letter);"));
        const QList<Word> words = pdfWords(pdf);
        auto at = [&words](const QString& text, qreal left, qreal top) {
            return std::any_of(words.begin(), words.end(), [&](const Word& w) {
                return w.text == text && std::abs(w.left - left) <= kTolerance &&
                       std::abs(w.top - top) <= kTolerance;
            });
        };
        // Labels 1 to 8 of the horizontal ruler stand 0.03 in right of each inch at top 0.12;
        // labels 1 to 10 of the vertical ruler stand at x 0.33, 0.02 in below each inch.
        for (int inch = 1; inch <= 8; ++inch)
            QVERIFY2(at(QString::number(inch), inch + 0.03, 0.12),
                     qPrintable(QString::number(inch)));
        for (int inch = 1; inch <= 10; ++inch)
            QVERIFY2(at(QString::number(inch), 0.33, inch + 0.02),
                     qPrintable(QString::number(inch)));
        const QRectF box = CheckPageLayout::micrLineBox();
        // The MICR label stands at the box's left edge, 0.17 in above its top.
        QVERIFY(at(QStringLiteral("MICR"), box.left(), box.top() - 0.17));
        // The band the MICR line must stand in, measured from the cut line.
        const QRectF band = CheckPageLayout::micrBand();
        // The band ends 3/16 in above the cut line, its label stands 0.03 in below its top, and it
        // encloses the MICR box.
        QVERIFY(std::abs(CheckPageLayout::cutLineInches() - band.bottom() - 3.0 / 16) < 1e-9);
        QVERIFY(std::any_of(words.begin(), words.end(), [&band](const Word& w) {
            return w.text == QLatin1String("band") &&
                   std::abs(w.top - (band.top() + 0.03)) <= kTolerance;
        }));
        QVERIFY(band.contains(box));
    }

    // However long the routing text and account number, the MICR line stops short of the
    // check outline's right edge.
    void micrLineNeverCrossesTheOutline() {
        // A 30-digit routing text and a 20-digit account number make the line longer than the
        // check can hold.
        CheckPageData d = sample();
        d.account.RouteCode = QString(30, QLatin1Char('5'));
        d.account.AccountNumber = QString(20, QLatin1Char('8'));
        QImage image(8.5 * 300, 4 * 300, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(300 / 0.0254));
        image.setDotsPerMeterY(qRound(300 / 0.0254));
        image.fill(Qt::white);
        {
            QPainter p(&image);
            CheckPageLayout::drawCheck(p, d);
        }
        int beyond = 0;
        int before = 0;
        // Rows from 3.12 to 3.24 in cover the MICR characters; beyond counts ink from 8.24 in to
        // the image edge, and before counts ink in the strip from 7.9 to 8.15 in.
        for (int y = int(3.12 * 300); y < int(3.24 * 300); ++y) {
            for (int x = int(8.24 * 300); x < image.width(); ++x)
                beyond += qGray(image.pixel(x, y)) < 100;
            for (int x = int(7.9 * 300); x < int(8.15 * 300); ++x)
                before += qGray(image.pixel(x, y)) < 100;
        }
        QCOMPARE(beyond, 0);
        QVERIFY(before > 0); // the line does run up to the outline
    }

    // The longest MICR line a check can carry stays inside the box the alignment page shows.
    void micrBoxHoldsTheLongestMicrLine() {
        // 2147483647 is the largest 32-bit int, and with a 20-digit account number it gives the
        // longest line this test draws.
        CheckPageData d = sample();
        d.CheckNumber = QStringLiteral("2147483647");
        d.account.AccountNumber = QString(20, QLatin1Char('8'));
        QImage image(8.5 * 300, 4 * 300, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(300 / 0.0254));
        image.setDotsPerMeterY(qRound(300 / 0.0254));
        image.fill(Qt::white);
        {
            QPainter p(&image);
            CheckPageLayout::drawCheck(p, d);
        }
        QRectF ink;
        // Each ink pixel is joined into one bounding rectangle in inches, and x stops at 8.1 in to
        // leave the outline out.
        for (int y = int(3.06 * 300); y < int(3.31 * 300); ++y)
            for (int x = int(1.5 * 300); x < int(8.1 * 300); ++x) // short of the frame
                if (qGray(image.pixel(x, y)) < 100)
                    ink |= QRectF(x / 300.0, y / 300.0, 1 / 300.0, 1 / 300.0);
        const QRectF box = CheckPageLayout::micrLineBox();
        QVERIFY(!ink.isEmpty());
        // The ink must lie inside the box widened by kTolerance on every side, and its right end
        // within 0.07 in of the box's right edge, so the box is not much wider than the line.
        QVERIFY2(box.adjusted(-kTolerance, -kTolerance, kTolerance, kTolerance).contains(ink),
                 qPrintable(QStringLiteral("ink %1,%2 to %3,%4")
                                .arg(ink.left())
                                .arg(ink.top())
                                .arg(ink.right())
                                .arg(ink.bottom())));
        QVERIFY(std::abs(ink.right() - box.right()) <= 0.07);
    }

    // Without a choice the default printer prints, as it always did.
    void nothingChosenIsTheDefaultPrinter() {
        // The environment override is removed first, since the chosenTargets rows show it winning
        // over any stored choice.
        qunsetenv("NORVANE_PRINT_PDF_DIR");
        if (QPrinterInfo::defaultPrinter().isNull())
            QSKIP("no default printer here (tst_cashel_noprinter covers that case)");
        // An empty settings record stands for no choice made.
        const std::unique_ptr<PrintTarget> target = MakePrintTarget(TSettingsRecord{});
        QVERIFY(dynamic_cast<DefaultPrinterTarget*>(target.get()));
    }

    // Each row sets the stored printer, whether a PDF folder is stored, the X offset and the
    // environment override, and names the expected outcome: the folder, the environment folder, an
    // OffsetTarget, or the message thrown.
    void chosenTargets_data() {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<bool>("withFolder");
        QTest::addColumn<int>("offsetX");
        QTest::addColumn<bool>("environment"); // NORVANE_PRINT_PDF_DIR set
        QTest::addColumn<QString>("result");   // "folder", "environment", "offset", or the error
        const QString pdf = PrintChoice::PdfFolder;
        QTest::newRow("pdf folder") << pdf << true << 0 << false << "folder";
        QTest::newRow("pdf folder, moved") << pdf << true << -12 << false << "offset";
        QTest::newRow("pdf folder without a folder")
            << pdf << false << 0 << false << NoPrintFolderMessage;
        // A printer name that no system printer has gives that name's not-available message,
        // unless the environment folder is set.
        QTest::newRow("printer that is gone")
            << "Gone Printer 42" << false << 0 << false
            << NamedPrinterTarget::notAvailableMessage(QStringLiteral("Gone Printer 42"));
        QTest::newRow("environment over a gone printer")
            << "Gone Printer 42" << false << 0 << true << "environment";
        QTest::newRow("environment over the pdf folder")
            << pdf << true << 0 << true << "environment";
    }
    void chosenTargets() {
        QFETCH(QString, printer);
        QFETCH(bool, withFolder);
        QFETCH(int, offsetX);
        QFETCH(bool, environment);
        QFETCH(QString, result);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("chosen"));
        const QString override = dir.filePath(QStringLiteral("override"));
        if (environment)
            qputenv("NORVANE_PRINT_PDF_DIR", override.toLocal8Bit());
        else
            qunsetenv("NORVANE_PRINT_PDF_DIR");
        TSettingsRecord s;
        s.CashelPrinter = printer;
        if (withFolder)
            s.CashelPrintFolder = folder;
        s.CashelOffsetX = offsetX;
        std::unique_ptr<PrintTarget> target;
        QString error;
        // MakePrintTarget reports a refused choice by throwing Error; its message is kept for
        // comparison in the error rows.
        try {
            target = MakePrintTarget(s);
        } catch (const Error& e) {
            error = e.message();
        }
        // Removed before any check can return, so later tests see no override.
        qunsetenv("NORVANE_PRINT_PDF_DIR");
        if (!target) {
            QCOMPARE(error, result);
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Among these rows, only the one with a non-zero X offset yields an OffsetTarget.
        QCOMPARE(dynamic_cast<OffsetTarget*>(target.get()) != nullptr, result == "offset");
        PrintEndorsements(*target, 1);
        // One printed endorsement page must land as one PDF in the environment folder when set,
        // otherwise in the chosen folder, which the test never creates.
        const QString landed = result == QLatin1String("environment") ? override : folder;
        QCOMPARE(QDir(landed).entryList({QStringLiteral("*.pdf")}),
                 QStringList{QStringLiteral("1 Cashel endorsement 1.pdf")});
    }

    // Each row gives the stored printer choice and the text and value the current item must show;
    // an empty expected text is not compared.
    void printerList_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("currentText");
        QTest::addColumn<QString>("currentValue");
        QTest::newRow("nothing stored: the default") << ""
                                                     << ""
                                                     << "";
        QTest::newRow("pdf folder")
            << PrintChoice::PdfFolder << PrintChoice::PdfFolder << PrintChoice::PdfFolder;
        QTest::newRow("gone printer shown as such") << "Gone Printer 42"
                                                    << "Gone Printer 42 (not available)"
                                                    << "Gone Printer 42";
    }
    void printerList() {
        QFETCH(QString, stored);
        QFETCH(QString, currentText);
        QFETCH(QString, currentValue);
        int current = -1;
        // Items reports the stored choice's index through current, which starts at -1 so that a
        // missing index fails the range check.
        const QList<PrintChoice::Item> items = PrintChoice::Items(stored, current);
        QVERIFY(current >= 0 && current < items.size());
        QCOMPARE(items.at(current).value, currentValue);
        if (!currentText.isEmpty())
            QCOMPARE(items.at(current).text, currentText);
        // The default printer comes first, the PDF folder last, every printer once.
        QCOMPARE(items.first().value, QString());
        QCOMPARE(items.last().value, PrintChoice::PdfFolder);
        QStringList values;
        for (const PrintChoice::Item& item : items)
            values << item.value;
        // removeDuplicates returns how many entries it removed, so zero means every value is
        // distinct.
        QCOMPARE(values.removeDuplicates(), 0);
    }

    // Offsets are stored in hundredths of an inch and held within half an inch either way: 80
    // becomes 0.5, -37 becomes -0.37 and -5000 becomes -0.5.
    void offsetsAreHeldToTheirRange() {
        TSettingsRecord s;
        s.CashelOffsetX = 80;
        s.CashelOffsetY = -37;
        QCOMPARE(PrintChoice::OffsetInches(s), QPointF(0.5, -0.37));
        s.CashelOffsetX = -5000;
        QCOMPARE(PrintChoice::OffsetInches(s).x(), -0.5);
    }

private:
    std::unique_ptr<TestSupport::ScopedLocale> m_locale;
};

QTEST_MAIN(TestCashelPages)
#include "tst_cashel_pages.moc"
