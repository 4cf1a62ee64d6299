// The MICR line's texts on screen: both programs place them by the tops of their characters, as
// the printed page does, whatever the size.
#include "MicrText.h"
#include "bankcodes/MicrDrawing.h"
#include "bankcodes/MicrLine.h"

#include <QImage>
#include <QtTest>

namespace {
QRect inkBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

QImage drawn(MicrText& text) {
    QImage image(text.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    text.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
} // namespace

class TestMicrText : public QObject {
    Q_OBJECT

private slots:
    void charactersHangFromTheTop_data() {
        QTest::addColumn<qreal>("fontPixels");
        QTest::newRow("Drafton's check face") << WriterMicr::kFontPixels;
        QTest::newRow("Cashel's check face") << ReceiverMicr::kFontPixels;
        QTest::newRow("a large text") << qreal(40);
    }

    // The digits' tops stand one pixel below the text's top and the baseline one digit height
    // further down, so texts placed at one height form one line in either program.
    void charactersHangFromTheTop() {
        QFETCH(qreal, fontPixels);
        MicrText text(fontPixels);
        text.setText(QStringLiteral("A0123456789A"));
        const qreal digitHeight = MicrDigitHeight(MicrPitchForFontSize(fontPixels));
        QCOMPARE(text.baseline(), MicrText::kInset + digitHeight);

        const QRect ink = inkBounds(drawn(text));
        QVERIFY(!ink.isEmpty());
        QCOMPARE(ink.top(), MicrText::kInset);
        // The last inked row is the one the baseline closes, give or take antialiasing.
        QVERIFY2(qAbs(ink.bottom() + 1 - text.baseline()) <= 1.0,
                 qPrintable(QStringLiteral("ink ends at %1, baseline %2")
                                .arg(ink.bottom() + 1)
                                .arg(text.baseline())));
        // Nothing is cut off at the widget's edges.
        QVERIFY(ink.bottom() < text.height());
        QVERIFY(ink.right() < text.width());
        QVERIFY(text.width() >= MicrTextWidth(text.text(), text.pitch()));
    }
};

QTEST_MAIN(TestMicrText)
#include "tst_micr_text.moc"
