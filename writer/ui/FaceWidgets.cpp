/*
 * Implements the small widgets of the check face and the account editor. BlockMemo is a read-only
 * text block without focus that turns mouse clicks into a clicked signal. MicrLineEdit paints its
 * text with DrawMicrText whenever it lacks focus. MoneyEdit holds its text within AmountText's
 * rule through a validator, and value and setValue convert through AmountText with the same
 * decimal character.
 */
#include "FaceWidgets.h"

#include "bankcodes/MicrDrawing.h"
#include "record/CheckRecordBuild.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>
#include <QWheelEvent>
#include <cmath>

namespace DraftonUi {

BlockMemo::BlockMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    viewport()->setCursor(Qt::PointingHandCursor);
    // With no focus policy, a click on the block never takes the keyboard from the field being
    // typed into.
    setFocusPolicy(Qt::NoFocus);
}

void BlockMemo::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QPlainTextEdit::mouseReleaseEvent(event);
}

void BlockMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    // Emits for any button, so a left double-click emits clicked here as well as on its releases.
    emit clicked();
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

MicrLineEdit::MicrLineEdit(qreal fontPixels, QWidget* parent)
    : QLineEdit(parent), m_pitch(MicrPitchForFontSize(fontPixels)), m_fontPixels(fontPixels) {}

void MicrLineEdit::paintEvent(QPaintEvent* event) {
    // While focused, the plain line edit draws, so the typed text and the caret show as usual.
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
    // The baseline sits half the font size below the content centre; for example, a centre at y=10
    // with fontPixels 13 gives 16.5.
    const qreal baseline = r.center().y() + m_fontPixels / 2;
    DrawMicrText(p, QPointF(r.left() + 3, baseline), text(), m_pitch);
}

} // namespace DraftonUi

namespace {
class AmountValidator final : public QValidator {
public:
    AmountValidator(QChar decimal, QObject* parent) : QValidator(parent), m_decimal(decimal) {}
    // Intermediate lets a partly typed amount stay while it is being edited, and Invalid makes
    // QLineEdit refuse the keystroke; the cursor position is not used.
    State validate(QString& input, int&) const override {
        switch (AmountText::check(input, m_decimal)) {
        case AmountText::State::Acceptable:
            return Acceptable;
        case AmountText::State::Intermediate:
            return Intermediate;
        case AmountText::State::Invalid:
            break;
        }
        return Invalid;
    }

private:
    QChar m_decimal;
};
} // namespace

namespace DraftonUi {
MoneyEdit::MoneyEdit(QChar decimal, QWidget* parent) : QLineEdit(parent), m_decimal(decimal) {
    // The validator is parented to the edit, so it is deleted with it.
    setValidator(new AmountValidator(decimal, this));
    setAlignment(Qt::AlignRight);
    setText(AmountText::format(0.0, decimal));
}

double MoneyEdit::value() const {
    return AmountText::value(text(), m_decimal);
}

void MoneyEdit::setValue(double amount) {
    setText(AmountText::format(amount, m_decimal));
}

void MoneyEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    selectAll();
    // A click that brings the focus would otherwise put the caret where it landed.
    m_selectOnPress = event->reason() == Qt::MouseFocusReason;
}

void MoneyEdit::mousePressEvent(QMouseEvent* event) {
    // Only the press that brought the focus selects all. The move is swallowed so a drag cannot
    // shrink the selection, and the release clears the flag so later clicks place the caret.
    if (m_selectOnPress) {
        selectAll();
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void MoneyEdit::mouseMoveEvent(QMouseEvent* event) {
    if (m_selectOnPress) {
        event->accept();
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

void MoneyEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (m_selectOnPress) {
        m_selectOnPress = false;
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void MoneyEdit::wheelEvent(QWheelEvent* event) {
    // Ignoring the event hands the wheel on to the parent, so a surrounding view still scrolls.
    event->ignore(); // an amount never changes under the wheel
}

void MoneyEdit::keyPressEvent(QKeyEvent* event) {
    // These keys are accepted and dropped, so they reach neither QLineEdit nor the parent.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}
} // namespace DraftonUi
