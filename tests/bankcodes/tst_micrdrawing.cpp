/*
 * Renders MICR characters with DrawMicrText into black-on-white images and checks them by their
 * inked pixels. Each glyph stays inside its one-pitch cell, digits are true height, and the shapes
 * differ from each other. Text width is one pitch per character, and unknown characters leave
 * blank cells. The pen colour is used. A pixel counts as ink when its grey level is under 128.
 */
#include "bankcodes/MicrDrawing.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {
// The ten digits and the four letters the tests treat as MICR symbols.
const QString kAllCharacters = QStringLiteral("0123456789ABCD");

// One character drawn alone in the middle of three cells, black on white.
struct Rendered {
    QImage image;
    QRectF cell; // the character's cell: one pitch wide, baseline at the bottom edge
};

Rendered render(const QString& text, qreal pitch) {
    // At a 600-dpi pitch of 75 pixels, a 0.117-inch digit comes to 70.2 pixels, the figure
    // digitHeightIsTrueSize expects.
    const qreal height = Micr::kDigitHeightInches / Micr::kPitchInches * pitch;
    Rendered r;
    // The cell starts one pitch in from the top and left, and the image adds a pitch beyond its
    // right and bottom, so ink straying past the cell is still captured.
    r.cell = QRectF(pitch, pitch, MicrTextWidth(text, pitch), height);
    r.image = QImage(QSize(qCeil(r.cell.right() + pitch), qCeil(r.cell.bottom() + pitch)),
                     QImage::Format_RGB32);
    r.image.fill(Qt::white);
    QPainter p(&r.image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    // DrawMicrText takes the baseline's left end, so characters sit on the cell's bottom edge.
    DrawMicrText(p, r.cell.bottomLeft(), text, pitch);
    return r;
}

bool inked(const QImage& image, int x, int y) {
    // Half coverage or more counts as ink, so faint antialiased edge pixels do not.
    return qGray(image.pixel(x, y)) < 128;
}

QRect inkBounds(const QImage& image) {
    // Starts as a null rectangle. Uniting 1×1 rectangles grows it to the box around all ink, and
    // it stays empty when nothing is inked.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (inked(image, x, y))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

int inkCount(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += inked(image, x, y) ? 1 : 0;
    return n;
}
} // namespace

class TestMicrDrawing : public QObject {
    Q_OBJECT

private slots:
    void glyphFitsItsCell_data() {
        QTest::addColumn<QChar>("c");
        QTest::addColumn<qreal>("pitch");
        // Print resolutions and the 11-pixel characters of the writer's check.
        const QList<std::pair<const char*, qreal>> sizes{
            {"600dpi", 0.125 * 600}, {"300dpi", 0.125 * 300}, {"11px", MicrPitchForFontSize(11)}};
        for (const QChar c : kAllCharacters)
            for (const auto& [name, pitch] : sizes)
                QTest::addRow("%c %s", c.toLatin1(), name) << c << pitch;
    }
    void glyphFitsItsCell() {
        QFETCH(QChar, c);
        QFETCH(qreal, pitch);
        const Rendered r = render(QString(c), pitch);
        const QRect ink = inkBounds(r.image);
        QVERIFY(!ink.isEmpty());
        // Anti-aliasing may grey one pixel beyond the outline; "inked" needs half coverage.
        const QRectF allowed = r.cell.adjusted(-0.5, -0.5, 0.5, 0.5);
        QVERIFY2(allowed.contains(QRectF(ink)),
                 qPrintable(QStringLiteral("ink %1,%2 %3x%4 outside the cell")
                                .arg(ink.x())
                                .arg(ink.y())
                                .arg(ink.width())
                                .arg(ink.height())));
        // Side bearings keep neighbours apart.
        QVERIFY(ink.left() > r.cell.left() && ink.right() < r.cell.right());
        // A digit is nine grid squares tall. Digits must match that within 1.5 pixels; symbols may
        // be shorter but not taller.
        const qreal digitHeight = 9 / Micr::kSquaresPerPitch * pitch;
        if (c.isDigit())
            QVERIFY2(qAbs(ink.height() - digitHeight) <= 1.5,
                     qPrintable(
                         QStringLiteral("height %1, want %2").arg(ink.height()).arg(digitHeight)));
        else
            QVERIFY(ink.height() <= digitHeight + 1.5);
    }

    void digitHeightIsTrueSize() {
        // 0.117 in at 600 dpi is 70.2 pixels; the ink sits on the baseline.
        const Rendered r = render(QStringLiteral("8"), 0.125 * 600);
        const QRect ink = inkBounds(r.image);
        QVERIFY(qAbs(ink.height() - 70.2) <= 1.5);
        // The last inked row ends within a pixel of the baseline, the cell's bottom edge.
        QVERIFY(qAbs(ink.bottom() + 1 - r.cell.bottom()) <= 1);
    }

    void glyphsArePairwiseDistinct() {
        const qreal pitch = 0.125 * 600;
        QList<QImage> images;
        QList<int> counts;
        for (const QChar c : kAllCharacters) {
            images << render(QString(c), pitch).image;
            // Ink counts are kept so each pair's threshold can use the lighter glyph.
            counts << inkCount(images.last());
        }
        for (qsizetype i = 0; i < images.size(); ++i) {
            for (qsizetype j = i + 1; j < images.size(); ++j) {
                // Every image holds one cell at the same pitch, so all share one size and pixels
                // compare position by position.
                int differing = 0;
                for (int y = 0; y < images[i].height(); ++y)
                    for (int x = 0; x < images[i].width(); ++x)
                        differing += inked(images[i], x, y) != inked(images[j], x, y) ? 1 : 0;
                // At least a fifth of the lighter shape must differ, not a stray pixel or two.
                const int needed = std::min(counts[i], counts[j]) / 5;
                QVERIFY2(differing >= needed,
                         qPrintable(QStringLiteral("%1 and %2 differ in %3 pixels only")
                                        .arg(kAllCharacters[i])
                                        .arg(kAllCharacters[j])
                                        .arg(differing)));
            }
        }
    }

    void textTakesOneCellPerCharacter() {
        const qreal pitch = 0.125 * 300;
        // Five characters at 37.5 pixels give 187.5, and an empty text is 0 wide.
        QCOMPARE(MicrTextWidth(QStringLiteral("A123A"), pitch), 5 * pitch);
        QCOMPARE(MicrTextWidth(QString(), pitch), 0.0);
        // A character without a shape leaves its cell empty; the next one keeps its place.
        const QPainterPath spaced = MicrTextPath(QStringLiteral("1-2"), QPointF(10, 50), pitch);
        const QPainterPath two =
            MicrTextPath(QStringLiteral("2"), QPointF(10 + 2 * pitch, 50), pitch);
        const QPainterPath one = MicrTextPath(QStringLiteral("1"), QPointF(10, 50), pitch);
        // The "-" cell adds nothing, so the bounds equal those of "1" at x 10 united with "2" two
        // pitches further on.
        QCOMPARE(spaced.boundingRect(), one.boundingRect().united(two.boundingRect()));
        QVERIFY(MicrTextPath(QStringLiteral(" -xa"), QPointF(), pitch).isEmpty());
        // Only upper-case A to D are symbols: lower-case a and E are refused.
        QVERIFY(!IsMicrCharacter(u'a') && !IsMicrCharacter(u'E') && IsMicrCharacter(u'D'));
        // An outline sits on its baseline at y 0, with the shape above it at negative y.
        QCOMPARE(MicrGlyphOutline(u'A').boundingRect().bottom(), 0.0);
    }

    void drawsInThePenColour() {
        QImage image(QSize(100, 60), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(QColor(200, 0, 0));
        // Antialiasing is left off here, so pixels inside the stroke take the pen colour exactly.
        DrawMicrText(p, QPointF(10, 50), QStringLiteral("0"), 75);
        // Ending the painter finishes the drawing before pixels are read.
        p.end();
        // The middle of the zero's heavy left side.
        QCOMPARE(image.pixelColor(10 + qRound(75 / Micr::kSquaresPerPitch * 2.5), 25),
                 QColor(200, 0, 0));
    }
};

QTEST_MAIN(TestMicrDrawing)
#include "tst_micrdrawing.moc"
