/*
 * Custom-drawn labels and small text helpers used across the user interface. ShadowLabel paints
 * offset dark copies of its text under the real text. ClickLabel and WebLinkLabel react to a
 * left-button release that stays inside the label. ShrinkLabel scales its font down to fit its
 * width and elides the text when even the smallest allowed size is too wide. Web addresses go to a
 * replaceable opener hook, falling back to the desktop service.
 */
#include "Labels.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {
// Shadow depth in pixels; it sets both the number of shadow copies and their furthest offset.
constexpr int kDepth = 2;

std::function<void(const QUrl&)>& opener() {
    static std::function<void(const QUrl&)> o;
    return o;
}
} // namespace

ShadowLabel::ShadowLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

QSize ShadowLabel::sizeHint() const {
    // The widget grows by the depth so the offset shadow is not clipped.
    return QLabel::sizeHint() + QSize(kDepth, kDepth);
}

void ShadowLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    // The text keeps the top-left area, leaving room on the right and at the bottom for the
    // shadow.
    const QRect r = contentsRect().adjusted(0, 0, -kDepth, -kDepth);
    p.setPen(QColor(60, 60, 60));
    // With depth 2, dark copies are drawn at offsets (2,2) and then (1,1); the real text is
    // painted over them last.
    for (int d = kDepth; d > 0; --d)
        p.drawText(r.translated(d, d), int(alignment()), text());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, int(alignment()), text());
}

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The base handler runs before any click signal is emitted.
    QLabel::mouseReleaseEvent(event);
    // A press that is dragged off the label and released elsewhere is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

QString shownText(const QString& text) {
    QString t = text;
    // Only "\r\n" pairs are converted; a lone "\r" stays in the text.
    return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString shownText(const char* utf8) {
    return shownText(QString::fromUtf8(utf8));
}

WebLinkLabel::WebLinkLabel(const QString& text, const QUrl& url, QWidget* parent)
    : QLabel(text, parent), m_url(url) {
    setCursor(Qt::PointingHandCursor);
}

void WebLinkLabel::setOpener(std::function<void(const QUrl&)> o) {
    opener() = std::move(o);
}

void WebLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Unlike ClickLabel, the address is opened before the base handler runs.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openWebAddress(m_url);
    QLabel::mouseReleaseEvent(event);
}

void openWebAddress(const QUrl& url) {
    // The result of openUrl is ignored, so a failure to open stays silent.
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
}

qreal ShrinkLabel::drawnPixelSize() const {
    const QFontMetricsF fm(font());
    const qreal width = fm.horizontalAdvance(text());
    const qreal size = QFontInfo(font()).pixelSize();
    // The size is scaled by the ratio of the available width to the text width: a 20 px font with
    // text 300 px wide in a 150 px label gives 10 px.
    const qreal fitted =
        width > contentsRect().width() ? size * contentsRect().width() / width : size;
    // The result never falls below the smallest size, or below the font's own size when that is
    // smaller. With a smallest size of 12, the 10 px from the example becomes 12, and drawnText
    // then elides the text.
    return std::max<qreal>(std::min<qreal>(m_smallest, size), fitted);
}

QString ShrinkLabel::drawnText() const {
    QFont f = font();
    f.setPixelSize(std::max(1, static_cast<int>(drawnPixelSize())));
    const QFontMetricsF fm(f);
    // The text is measured at the drawn size; it is returned whole when it fits, and cut with an
    // ellipsis otherwise.
    if (fm.horizontalAdvance(text()) <= contentsRect().width())
        return text();
    return fm.elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ShrinkLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont f = font();
    // The size is truncated to whole pixels and kept at 1 or more.
    f.setPixelSize(std::max(1, static_cast<int>(drawnPixelSize())));
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, drawnText());
}
