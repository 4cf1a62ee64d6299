#include "ScreenParts.h"

#include "bankcodes/MicrDrawing.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

MicrText::MicrText(qreal fontPixels, QWidget* parent)
    : QWidget(parent), m_pitch(MicrPitchForFontSize(fontPixels)) {
    resize(0, static_cast<int>(fontPixels) + 2);
}

void MicrText::setText(const QString& text) {
    m_text = text;
    resize(static_cast<int>(MicrTextWidth(text, m_pitch)) + 2, height());
    update();
}

void MicrText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(palette().color(QPalette::WindowText));
    const qreal baseline = m_pitch / Micr::kSquaresPerPitch * Micr::kDigitHeightSquares + 1;
    DrawMicrText(p, QPointF(0, baseline), m_text, m_pitch);
}

qreal ShrinkLabel::drawnPixelSize() const {
    const QFontMetricsF fm(font());
    const qreal width = fm.horizontalAdvance(text());
    const qreal size = QFontInfo(font()).pixelSize();
    const qreal fitted =
        width > contentsRect().width() ? size * contentsRect().width() / width : size;
    return std::max<qreal>(std::min<qreal>(m_smallest, size), fitted);
}

QString ShrinkLabel::drawnText() const {
    QFont f = font();
    f.setPixelSize(std::max(1, static_cast<int>(drawnPixelSize())));
    const QFontMetricsF fm(f);
    if (fm.horizontalAdvance(text()) <= contentsRect().width())
        return text();
    return fm.elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ShrinkLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont f = font();
    f.setPixelSize(std::max(1, static_cast<int>(drawnPixelSize())));
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, drawnText());
}
