#include "CheckPageLayout.h"

#include "TdataCashel.h"
#include "bankcodes/MicrDrawing.h"
#include "bankcodes/MicrLine.h"
#include "core/ServiceConfig.h"
#include "record/AccountBlocks.h"
#include "record/CheckRecordBuild.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <iterator>

namespace {
enum Style { Plain = 0, Bold = 1, Italic = 2 };

const QColor kGrey(128, 128, 128);
const QColor kLightGrey(200, 200, 200);

// The check outline on the sheet, in inches.
const QRectF kOutline(0.29, 0.28, 7.93, 3.06);

QFont arial(qreal points, int style = Plain) {
    QFont f;
    // Arial where it is installed; Liberation Sans has the same metrics.
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setPointSizeF(points);
    f.setBold(style & Bold);
    f.setItalic(style & Italic);
    return f;
}

QFont script(qreal points) {
    QFont f;
    f.setFamilies({QStringLiteral("Rage Italic LET"), QStringLiteral("Dancing Script")});
    f.setPointSizeF(points);
    return f;
}

// Draws in inches on a painter whose unit is the device's pixel.
class Sheet {
public:
    explicit Sheet(QPainter& painter)
        : m_p(painter), m_dpi(painter.device()->logicalDpiX()),
          m_dpiY(painter.device()->logicalDpiY()) {}

    qreal x(qreal inches) const { return inches * m_dpi; }
    qreal y(qreal inches) const { return inches * m_dpiY; }

    enum class Align { Left, Right, Centre };

    // A single-line text whose box has its top at `top`. Left: starts at `at`. Right: ends at
    // `at`. Centre: centred in the box from `at`, `box` wide. A text wider than `fit` inches
    // (when given) is drawn smaller until it fits, down to `smallest` points, and what is still
    // too long is cut with an ellipsis: it never runs into its neighbours.
    void text(qreal at, qreal top, QString s, QFont font, const QColor& colour = Qt::black,
              Align align = Align::Left, qreal box = 0, qreal fit = 0, qreal smallest = 5) {
        QFontMetricsF fm(font, m_p.device());
        qreal width = fm.horizontalAdvance(s);
        if (fit > 0 && width > x(fit)) {
            qreal points = std::max(smallest, font.pointSizeF() * x(fit) / width);
            for (;;) {
                font.setPointSizeF(points);
                fm = QFontMetricsF(font, m_p.device());
                width = fm.horizontalAdvance(s);
                if (width <= x(fit) || points <= smallest)
                    break;
                points = std::max(smallest, points * 0.97);
            }
            if (width > x(fit)) {
                s = fm.elidedText(s, Qt::ElideRight, x(fit));
                width = fm.horizontalAdvance(s);
            }
        }
        qreal left = x(at);
        if (align == Align::Right)
            left -= width;
        else if (align == Align::Centre)
            left += (x(box) - width) / 2;
        m_p.setFont(font);
        m_p.setPen(colour);
        m_p.drawText(QPointF(left, y(top) + fm.ascent()), s);
    }

    // A horizontal line across the middle of a box.
    void rule(qreal left, qreal top, qreal width, qreal height, Qt::PenStyle style = Qt::SolidLine,
              qreal pixels = 1) {
        m_p.setPen(QPen(Qt::black, pen(pixels), style));
        const qreal mid = y(top + height / 2);
        m_p.drawLine(QPointF(x(left), mid), QPointF(x(left + width), mid));
    }

    // A framed rectangle filled with yellow "\" hatching.
    void hatchedFrame(qreal left, qreal top, qreal width, qreal height) {
        const QRectF r(x(left), y(top), x(width), y(height));
        m_p.save();
        m_p.setClipRect(r);
        m_p.setPen(QPen(Qt::yellow, pen(1)));
        const qreal step = x(1.0 / 12);
        for (qreal from = r.left() - r.height(); from < r.right(); from += step)
            m_p.drawLine(QPointF(from, r.top()), QPointF(from + r.height(), r.bottom()));
        m_p.restore();
        m_p.setPen(QPen(Qt::black, pen(2)));
        m_p.setBrush(Qt::NoBrush);
        m_p.drawRect(r);
    }

    // A straight line between two points.
    void line(qreal x1, qreal y1, qreal x2, qreal y2, const QColor& colour = Qt::black,
              qreal pixels = 1) {
        m_p.setPen(QPen(colour, pen(pixels)));
        m_p.drawLine(QPointF(x(x1), y(y1)), QPointF(x(x2), y(y2)));
    }

    // A white area, so that text on it reads clear of the lines beneath.
    void blank(const QRectF& inches) {
        m_p.fillRect(
            QRectF(x(inches.left()), y(inches.top()), x(inches.width()), y(inches.height())),
            Qt::white);
    }

    // An empty framed rectangle.
    void frame(const QRectF& inches, const QColor& colour = Qt::black, qreal pixels = 1) {
        m_p.setPen(QPen(colour, pen(pixels)));
        m_p.setBrush(Qt::NoBrush);
        m_p.drawRect(
            QRectF(x(inches.left()), y(inches.top()), x(inches.width()), y(inches.height())));
    }

    // A small arrow pointing up at the sheet's top edge, `length` inches long from `top`.
    void feedArrow(qreal centre, qreal top, qreal length) {
        m_p.setPen(QPen(kGrey, pen(1)));
        m_p.setBrush(kGrey);
        const qreal head = 0.06;
        m_p.drawLine(QPointF(x(centre), y(top + head)), QPointF(x(centre), y(top + length)));
        QPolygonF tip;
        tip << QPointF(x(centre), y(top)) << QPointF(x(centre - head / 2), y(top + head))
            << QPointF(x(centre + head / 2), y(top + head));
        m_p.drawPolygon(tip);
        m_p.setBrush(Qt::NoBrush);
    }

    // E-13B characters at their true size: 0.117 in high, 8 to the inch.
    void micr(qreal left, qreal top, const QString& s) {
        m_p.setPen(Qt::black);
        DrawMicrText(m_p, QPointF(x(left), y(top + Micr::kDigitHeightInches)), s,
                     x(Micr::kPitchInches));
    }

private:
    // Screen pixels of the layout as device units.
    qreal pen(qreal pixels) const { return pixels * m_dpi / 96.0; }

    QPainter& m_p;
    qreal m_dpi;
    qreal m_dpiY;
};
} // namespace

CheckPageData CheckPageData::fromRow(const TableCursor& row) {
    auto t = [&row](const char* field) { return displayText(row, QLatin1String(field)); };
    CheckPageData d;
    d.account = StoredAccountValues(row);
    d.Phone1 = t("Phone1");
    d.CheckNumber = t("CheckNumber");
    d.CheckDate = t("CheckDate");
    d.CheckAmount = t("CheckAmount");
    d.Name = t("Name");
    d.AmountText = t("AmountText");
    d.CheckMemo1 = t("CheckMemo1");
    d.GUID = t("GUID");
    return d;
}

namespace CheckPageLayout {
QPageLayout checkPage() {
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                       QMarginsF(0.25, 0.25, 0.25, 0.5), QPageLayout::Inch);
}

QPageLayout endorsementPage() {
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                       QMarginsF(0.25, 0.4, 0.5, 0.5), QPageLayout::Inch);
}

QString securityText() {
    return QStringLiteral("THIS CHECK PRINTED FROM HIGH SECURITY SOFTWARE:   ") +
           QStringLiteral("Norvane").toUpper();
}

qreal cutLineInches() {
    return PrintedMicr::kTopInches + Micr::kDigitHeightInches + 0.25;
}

QRectF micrBand() {
    const qreal cut = cutLineInches();
    return QRectF(0, cut - 7.0 / 16, 8.5, 0.25);
}

void drawCheck(QPainter& painter, const CheckPageData& c) {
    using A = Sheet::Align;
    Sheet s(painter);
    const AccountValues& a = c.account;
    s.hatchedFrame(kOutline.left(), kOutline.top(), kOutline.width(), kOutline.height());

    // Every text keeps to its place: the payer block ends before the bank block, the bank
    // block before the fraction, and so on; a long one shrinks and then is cut.
    constexpr qreal kPayerWidth = 3.92 - 0.42 - 0.08;
    constexpr qreal kBankWidth = 6.08 - 3.92 - 0.08;
    const QStringList payer = PayerBlockLines(a, BlockForm::PrintedPage);
    const qreal payerTops[] = {0.42, 0.58, 0.75};
    for (qsizetype i = 0; i < qsizetype(std::size(payerTops)); ++i)
        s.text(0.42, payerTops[i], payer.value(i), arial(8, Italic), Qt::black, A::Left, 0,
               kPayerWidth);
    s.text(0.42, 0.92, c.Phone1, arial(8), Qt::black, A::Left, 0, kPayerWidth);

    const QStringList bank = BankBlockLines(a, BlockForm::PrintedPage);
    const qreal bankTops[] = {0.42, 0.58, 0.75, 0.92, 1.08};
    for (qsizetype i = 0; i < qsizetype(std::size(bankTops)); ++i)
        s.text(3.92, bankTops[i], bank.value(i), i == 0 ? arial(9, Bold) : arial(8), Qt::black,
               A::Left, 0, kBankWidth);

    s.text(6.08, 0.42, a.BankNum1, arial(8), Qt::black, A::Centre, 0.54, 0.54);
    s.rule(6.08, 0.48, 0.51, 0.18);
    s.text(6.08, 0.58, a.BankNum2, arial(8), Qt::black, A::Centre, 0.54, 0.54);

    // Right-aligned at 8.06: the check number keeps clear of the fraction, the date of its
    // caption, the amount of the payee line.
    s.text(8.06, 0.42, c.CheckNumber, arial(10), Qt::black, A::Right, 0, 8.06 - 6.70);
    s.text(6.83, 0.83, QStringLiteral("Date:"), arial(10, Bold | Italic));
    s.text(8.06, 0.83, c.CheckDate, arial(10), Qt::black, A::Right, 0, 8.06 - 7.25);
    s.text(8.06, 1.17, c.CheckAmount, arial(12, Bold), Qt::black, A::Right, 0, 8.06 - 6.98);

    s.text(0.42, 1.25, QStringLiteral("Pay To The"), arial(10, Bold | Italic));
    s.text(0.42, 1.42, QStringLiteral("Order Of"), arial(10, Bold | Italic));
    s.text(1.25, 1.33, c.Name, arial(10, Bold), Qt::black, A::Left, 0, 6.93 - 1.25);
    s.rule(1.17, 1.42, 5.76, 0.26);

    s.text(0.42, 1.83, c.AmountText, arial(10), Qt::black, A::Left, 0, 7.09);
    s.rule(0.42, 1.92, 7.09, 0.26);

    s.text(0.42, 2.33, QStringLiteral("Memo"), arial(10, Bold | Italic));
    s.text(0.42, 2.50, c.CheckMemo1, arial(10), Qt::black, A::Left, 0, 2.43);
    s.rule(0.42, 2.58, 2.43, 0.26);
    s.text(0.42, 2.75, c.GUID, arial(8), kGrey, A::Left, 0, 5.17 - 0.42 - 0.08);

    // The signature ends inside the outline, the script no smaller than a hand would write.
    s.text(5.25, 2.56, a.AccountName1, script(28), Qt::black, A::Left, 0,
           kOutline.right() - 0.12 - 5.25, 12);
    s.rule(5.17, 2.75, 2.93, 0.26);
    s.text(5.25, 2.92, QLatin1String(kSignatureText), arial(8), kGrey);

    // Characters that would cross the outline are left off: the line is wrong then anyway,
    // and the account editor warns of such a line long before.
    const qreal micrEnd = kOutline.right() - 0.05;
    for (MicrLabel m : PrintedMicrLabels(c.CheckNumber, a.RouteCode, a.AccountNumber)) {
        const auto cells = static_cast<qsizetype>(
            std::max(0.0, std::floor((micrEnd - m.x) / Micr::kPitchInches + 1e-6)));
        s.micr(m.x, PrintedMicr::kTopInches, m.text.left(cells));
    }

    s.text(0.42, 3.33, securityText(), arial(5), kGrey);
    s.text(6.17, 3.33, c.GUID, arial(5), kGrey, A::Left, 0, 8.20 - 6.17);
    // The cut line 0.25 in below the MICR characters, so that the cut check carries its MICR
    // line in the band a reader expects, measured from the check's bottom edge.
    const qreal cut = cutLineInches();
    s.rule(0.17, cut - 0.09, 8.26, 0.18, Qt::DashDotDotLine);
    s.text(3.03, cut + 0.09, QStringLiteral("fold and tear, or cut at above dashed line"),
           arial(10), kGrey, A::Centre, 2.45);

    // Which edge went into the printer first, for putting the sheets back in for the
    // endorsement (turned over top to bottom, this edge then goes in last).
    s.feedArrow(kOutline.center().x(), 0.1, 0.16);
    s.text(kOutline.center().x() + 0.06, 0.12, QStringLiteral("this edge in first"), arial(5),
           kGrey);
}

void drawEndorsement(QPainter& painter) {
    using A = Sheet::Align;
    Sheet s(painter);
    // The block sits at the top-left margin corner of the landscape sheet.
    constexpr qreal L = 0.25;
    constexpr qreal T = 0.4;
    s.text(L + 0.00, T + 0.00, QStringLiteral("ENDORSE HERE"), arial(6), kGrey);
    s.text(L + 0.00, T + 0.25, QStringLiteral("X _________________________________"), arial(10),
           kGrey);
    s.text(L + 0.19, T + 1.17, QStringLiteral("DO NOT WRITE, STAMP OR ENDORSE BELOW THIS LINE"),
           arial(6), kGrey, A::Centre, 2.22);
    s.text(L + 0.08, T + 1.25, QStringLiteral("_________________________________"), arial(10),
           kGrey, A::Centre, 2.42);
    s.text(L + 0.41, T + 1.25, QStringLiteral("RESERVED FOR FINANCIAL INSTITUION USE"), arial(6),
           kGrey, A::Centre, 1.78);
}

QPageLayout alignmentPage() {
    return checkPage();
}

QRectF micrLineBox() {
    const QList<MicrLabel> longest = PrintedMicrLabels(
        QString(10, QLatin1Char('9')), QString(9, QLatin1Char('9')), QString(20, QLatin1Char('9')));
    const qreal left = longest.first().x;
    const qreal right = longest.last().x + MicrTextWidth(longest.last().text, Micr::kPitchInches);
    return QRectF(left, PrintedMicr::kTopInches, right - left, Micr::kDigitHeightInches);
}

void drawAlignment(QPainter& painter) {
    using A = Sheet::Align;
    Sheet s(painter);
    constexpr int kWidthTenths = 85;
    constexpr int kHeightTenths = 110;

    // Lines across the sheet every half inch, stronger at whole inches.
    for (int t = 5; t < kWidthTenths; t += 5)
        s.line(t / 10.0, 0, t / 10.0, 11, t % 10 ? kLightGrey : kGrey);
    for (int t = 5; t < kHeightTenths; t += 5)
        s.line(0, t / 10.0, 8.5, t / 10.0, t % 10 ? kLightGrey : kGrey);

    // The rulers from the sheet's edges: ticks every 0.1 in, longer at half and whole inches.
    auto tick = [](int t) { return t % 10 == 0 ? 0.30 : t % 5 == 0 ? 0.20 : 0.10; };
    for (int t = 1; t < kWidthTenths; ++t)
        s.line(t / 10.0, 0, t / 10.0, tick(t));
    for (int t = 1; t < kHeightTenths; ++t)
        s.line(0, t / 10.0, tick(t), t / 10.0);
    for (int inch = 1; inch <= 8; ++inch)
        s.text(inch + 0.03, 0.12, QString::number(inch), arial(8));
    for (int inch = 1; inch <= 10; ++inch)
        s.text(0.33, inch + 0.02, QString::number(inch), arial(8));

    // The band the MICR line must stand in, measured from the cut line, and the cut line.
    const QRectF band = micrBand();
    s.frame(band, kGrey, 1);
    s.text(0.6, band.top() + 0.03, QStringLiteral("MICR band"), arial(6), kGrey);
    s.rule(0.17, cutLineInches() - 0.09, 8.26, 0.18, Qt::DashDotDotLine);

    // The MICR line's box, as the check page prints it.
    const QRectF micr = micrLineBox();
    s.frame(micr, Qt::black, 2);
    s.text(micr.left(), micr.top() - 0.17, QStringLiteral("MICR line"), arial(8, Bold));

    s.blank(QRectF(0.6, 4.4, 7.3, 1.6));
    s.text(0.5, 4.5, QStringLiteral("Cashel print alignment page"), arial(14, Bold), Qt::black,
           A::Centre, 7.5);
    const QString lines[] = {
        QStringLiteral("The rulers start at the top and left edges of the sheet: ticks every 0.1 "
                       "inch, lines every 0.5 inch."),
        QStringLiteral("Measure from the edges where the lines marked 1 landed. A line at 1.05 "
                       "inches needs an offset of -0.05,"),
        QStringLiteral(
            "one at 0.97 inches an offset of +0.03 (right and down are positive). Set it "
            "in Print Settings and print this page again."),
        QStringLiteral("Held against a check form, the box marked MICR line shows where the MICR "
                       "line will be printed;"),
        QStringLiteral("it must stay in the MICR band, 3/16 to 7/16 inch above the dashed cut "
                       "line."),
    };
    qreal top = 4.9;
    for (const QString& l : lines) {
        s.text(0.5, top, l, arial(8), Qt::black, A::Centre, 7.5, 7.5);
        top += 0.2;
    }
}
} // namespace CheckPageLayout
