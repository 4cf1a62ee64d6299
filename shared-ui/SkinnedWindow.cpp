/*
 * A frameless fixed-size window paints its own rounded, accent-coloured body and masks itself to
 * the same rounded outline, which both painting and the mask take from one function. It is moved
 * by a left-button drag on it. The window system is asked to take the move when it can; otherwise
 * press, move and release track it here. A separate helper paints the round close picture.
 */
#include "SkinnedWindow.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>

namespace {
constexpr qreal kRadius = 22;

QPainterPath outline(const QRect& r) {
    QPainterPath p;
    // Inset by half a pixel so the path runs through the centres of the edge pixels, not along the
    // widget's border.
    p.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    return p;
}
} // namespace

SkinnedWindow::SkinnedWindow(const QSize& size, const QColor& accent, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Window), m_accent(accent) {
    setFixedSize(size);
    setAttribute(Qt::WA_Hover);
}

void SkinnedWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect();
    QLinearGradient body(r.topLeft(), r.bottomLeft());
    body.setColorAt(0.0, m_accent.lighter(160));
    body.setColorAt(0.12, m_accent);
    body.setColorAt(0.85, m_accent.darker(130));
    body.setColorAt(1.0, m_accent.darker(170));
    p.fillPath(outline(r), body);
    // A lighter inner panel where the content sits, and a bevelled rim.
    QPainterPath inner;
    // The inner panel leaves 12 pixels at the sides, 58 at the top and 70 at the bottom. On a
    // 400×300 window it spans (12,58) to (388,230).
    inner.addRoundedRect(QRectF(r).adjusted(12, 58, -12, -70), 12, 12);
    p.fillPath(inner, QColor(245, 243, 236));
    p.setPen(QPen(m_accent.darker(200), 2));
    p.drawPath(outline(r));
    p.setPen(QPen(QColor(255, 255, 255, 120), 1));
    p.drawPath(inner);
}

void SkinnedWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The mask follows the same outline turned into an integer polygon, so the corners outside the
    // rounding are not part of the window.
    setMask(QRegion(outline(rect()).toFillPolygon().toPolygon()));
}

void SkinnedWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Let the window manager move it where it can (Wayland); otherwise move it ourselves.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    // The press's offset from the frame's top-left is kept, so each move holds the window under
    // the same point of the cursor.
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void SkinnedWindow::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
    else
        QWidget::mouseMoveEvent(event);
}

void SkinnedWindow::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared on any button's release, which ends a self-tracked drag.
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

QPixmap CloseButtonPicture(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setBrush(QColor(170, 35, 35));
    p.setPen(QPen(QColor(90, 15, 15), 1));
    // At size 18 the cross runs from 5.58 to 12.42 on each axis, with a 2-pixel stroke.
    p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
    p.setPen(QPen(Qt::white, s / 9));
    const qreal a = s * 0.31, b = s * 0.69;
    p.drawLine(QPointF(a, a), QPointF(b, b));
    p.drawLine(QPointF(b, a), QPointF(a, b));
    return pm;
}
