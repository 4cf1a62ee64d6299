#include "FaceWidgets.h"

#include "bankcodes/MicrDrawing.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cmath>

namespace DraftonUi {

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    emit doubleClicked();
    QLabel::mouseDoubleClickEvent(event);
}

BlockMemo::BlockMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    viewport()->setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void BlockMemo::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QPlainTextEdit::mouseReleaseEvent(event);
}

void BlockMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    emit clicked();
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

MicrLineEdit::MicrLineEdit(qreal fontPixels, QWidget* parent)
    : QLineEdit(parent), m_pitch(MicrPitchForFontSize(fontPixels)), m_fontPixels(fontPixels) {}

void MicrLineEdit::paintEvent(QPaintEvent* event) {
    if (hasFocus())
        return QLineEdit::paintEvent(event);
    QPainter p(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(palette().color(QPalette::Text));
    p.setClipRect(r);
    const qreal baseline = r.center().y() + m_fontPixels / 2;
    DrawMicrText(p, QPointF(r.left() + 3, baseline), text(), m_pitch);
}

MicrText::MicrText(const QString& name, qreal fontPixels, QWidget* parent)
    : QWidget(parent), m_pitch(MicrPitchForFontSize(fontPixels)) {
    setObjectName(name);
    setFixedHeight(static_cast<int>(std::ceil(fontPixels)) + 4);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void MicrText::setText(const QString& text) {
    m_text = text;
    setFixedWidth(std::max(1, static_cast<int>(std::ceil(MicrTextWidth(text, m_pitch)))));
    update();
}

void MicrText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    DrawMicrText(p, QPointF(0, height() - 2), m_text, m_pitch);
}

} // namespace DraftonUi
