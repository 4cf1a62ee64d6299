#include "Labels.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kDepth = 2;

std::function<void(const QUrl&)>& opener() {
    static std::function<void(const QUrl&)> o;
    return o;
}
} // namespace

ShadowLabel::ShadowLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

QSize ShadowLabel::sizeHint() const {
    return QLabel::sizeHint() + QSize(kDepth, kDepth);
}

void ShadowLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    const QRect r = contentsRect().adjusted(0, 0, -kDepth, -kDepth);
    p.setPen(QColor(60, 60, 60));
    for (int d = kDepth; d > 0; --d)
        p.drawText(r.translated(d, d), int(alignment()), text());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, int(alignment()), text());
}

WebLinkLabel::WebLinkLabel(const QString& text, const QUrl& url, QWidget* parent)
    : QLabel(text, parent), m_url(url) {
    setCursor(Qt::PointingHandCursor);
}

void WebLinkLabel::setOpener(std::function<void(const QUrl&)> o) {
    opener() = std::move(o);
}

void WebLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openWebAddress(m_url);
    QLabel::mouseReleaseEvent(event);
}

void openWebAddress(const QUrl& url) {
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
}
