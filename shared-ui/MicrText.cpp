/*
 * Draws one MICR text as a widget sized to fit it. The constructor fixes the height from the
 * pitch's digit height with an inset above and below. setText fixes the width, and paintEvent
 * draws the text along the baseline.
 */
#include "MicrText.h"

#include "bankcodes/MicrDrawing.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

MicrText::MicrText(qreal fontPixels, QWidget* parent)
    : QWidget(parent), m_pitch(MicrPitchForFontSize(fontPixels)) {
    // The width stays 1 until setText sets the text's width. The height is the baseline rounded
    // up, plus one more inset below it.
    setFixedSize(1, static_cast<int>(std::ceil(baseline())) + kInset);
}

qreal MicrText::baseline() const {
    return kInset + MicrDigitHeight(m_pitch);
}

void MicrText::setText(const QString& text) {
    m_text = text;
    setFixedWidth(std::max(1, static_cast<int>(std::ceil(MicrTextWidth(text, m_pitch))) + kInset));
    update();
}

void MicrText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    DrawMicrText(p, QPointF(0, baseline()), m_text, m_pitch);
}
