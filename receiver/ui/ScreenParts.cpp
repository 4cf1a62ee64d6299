/*
 * Small widgets for the main window: a label that reports clicks and a widget that draws a line of
 * MICR characters sized to its text.
 */
#include "ScreenParts.h"

#include "bankcodes/MicrDrawing.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Only a left-button release still over the label counts, so dragging off cancels the click.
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
    // The baseline sits one digit height below the top, plus one pixel of margin.
    const qreal baseline = m_pitch / Micr::kSquaresPerPitch * Micr::kDigitHeightSquares + 1;
    DrawMicrText(p, QPointF(0, baseline), m_text, m_pitch);
}
