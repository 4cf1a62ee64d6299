/*
 * Draws a sample paper check into a pixmap and shows it in a fixed 601 by 308 dialog with a Close
 * button under it. SampleCheckPicture paints the check body and its printed text. It then lays out
 * the three MICR groups from left to right, measuring each with MicrTextWidth so the next one
 * starts 14 pixels after it. Last, callout links a caption to each code with a red line and dot.
 * ShowOver shows the dialog without making it modal and centres it over the asking window.
 */
#include "TfrmCheckHelp.h"

#include "Widgets.h"
#include "bankcodes/MicrDrawing.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {
// Draws a red line from the caption point to the feature, ending in a dot on the feature. The
// caption box is measured centred in a 160-wide strip just above from, then moved so it lies
// wholly inside the picture.
void callout(QPainter& p, const QPointF& from, const QPointF& to, const QString& text) {
    p.setPen(QPen(QColor(200, 0, 0), 1.5));
    p.drawLine(from, to);
    p.setBrush(QColor(200, 0, 0));
    p.drawEllipse(to, 2.5, 2.5);
    p.setFont(arialFont(11, true));
    QRectF box =
        p.boundingRect(QRectF(from.x() - 80, from.y() - 16, 160, 16), Qt::AlignCenter, text);
    // The caption stays whole inside the picture, its frame included.
    const QRectF inside =
        QRectF(0, 0, p.device()->width(), p.device()->height()).adjusted(4, 2, -4, -2);
    // Clamps the box against the inset area; for example, a from.x of 20 gives a strip starting at
    // -60, and the box's left edge is pulled to 4.
    box.moveLeft(qBound(inside.left(), box.left(), inside.right() - box.width()));
    box.moveTop(qBound(inside.top(), box.top(), inside.bottom() - box.height()));
    p.setBrush(QColor(255, 255, 220));
    p.setPen(QPen(QColor(200, 0, 0), 1));
    // The frame reaches 3 pixels past the text box at each side and 1 above and below, which is
    // why the clamping area is inset by 4 and 2: the frame then still lies inside the picture.
    p.drawRect(box.adjusted(-3, -1, 3, 1));
    p.setPen(QColor(150, 0, 0));
    p.drawText(box, Qt::AlignCenter, text);
}
} // namespace

TfrmCheckHelp::TfrmCheckHelp(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmCheckHelp"));
    setWindowTitle(QStringLiteral("Check Help"));
    setFixedSize(601, 308);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgSampleCheck"));
    picture->setGeometry(0, 0, 601, 270);
    picture->setPixmap(SampleCheckPicture(picture->size()));

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setStyleSheet(QStringLiteral("color: red"));
    close->setGeometry(260, 276, 80, 26);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

// rect() is in the dialog's own coordinates, so its centre is half the dialog's size; with the
// owner's centre at (500, 400), the 601 by 308 dialog moves to (200, 247). With no owner it shows
// wherever it already is.
void TfrmCheckHelp::ShowOver(QWidget* owner) {
    show();
    if (owner)
        move(owner->geometry().center() - rect().center());
    raise();
}

QPixmap TfrmCheckHelp::SampleCheckPicture(const QSize& size) {
    QPixmap pm(size);
    pm.fill(QColor(236, 240, 232));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The check body is inset 20 pixels at each side, 28 at the top and 16 at the bottom; for the
    // dialog's 601 by 270 picture its bottom edge falls at y 254.
    const QRectF check(20, 28, size.width() - 40, size.height() - 44);
    p.setPen(QPen(QColor(90, 110, 90), 1.5));
    p.setBrush(QColor(214, 228, 206));
    p.drawRoundedRect(check, 6, 6);

    const QFont f = arialFont(10);
    p.setFont(f);
    p.setPen(Qt::black);
    const qreal l = check.left() + 12;
    const qreal t = check.top() + 10;
    p.drawText(QPointF(l, t + 10), QStringLiteral("JOHN Q. SAMPLE"));
    p.drawText(QPointF(l, t + 22), QStringLiteral("123 Main Street"));
    p.drawText(QPointF(l, t + 34), QStringLiteral("Anytown, ST 12345"));
    p.drawText(QPointF(check.left() + 200, t + 10), QStringLiteral("FIRST SAMPLE BANK"));
    // The branch number fraction at the top right.
    QFont u = f;
    u.setUnderline(true);
    p.setFont(u);
    p.drawText(QPointF(check.right() - 150, t + 10), QStringLiteral("12-3456"));
    p.setFont(f);
    p.drawText(QPointF(check.right() - 143, t + 22), QStringLiteral("1234"));
    p.drawText(QPointF(check.right() - 60, t + 10), QStringLiteral("1001"));
    p.drawText(QPointF(check.right() - 150, t + 48), QStringLiteral("Date ________"));
    p.drawText(QPointF(l, t + 70), QStringLiteral("PAY TO THE ORDER OF ______________________"));
    p.drawText(QPointF(check.right() - 110, t + 70), QStringLiteral("$ ________"));
    p.drawText(QPointF(l, t + 96), QStringLiteral("____________________________________ DOLLARS"));
    p.drawText(QPointF(l, t + 130), QStringLiteral("MEMO ____________"));
    p.drawText(QPointF(check.right() - 200, t + 130), QStringLiteral("______________________"));

    // The MICR line: transit, routing number, transit, account number, on-us, check number.
    const qreal pitch = MicrPitchForFontSize(13);
    // The MICR baseline sits 14 pixels above the check's bottom edge, at y 240 in the dialog's
    // picture.
    const qreal base = check.bottom() - 14;
    const QString route = QStringLiteral("A123456780A");
    const QString account = QStringLiteral("000123456789C");
    const QString number = QStringLiteral("1001C");
    const qreal xRoute = l + 20;
    // Each group starts where the previous one's measured width ends, plus a 14-pixel gap, so the
    // spacing follows the pitch chosen for size 13.
    const qreal xAccount = xRoute + MicrTextWidth(route, pitch) + 14;
    const qreal xNumber = xAccount + MicrTextWidth(account, pitch) + 14;
    p.setPen(Qt::black);
    DrawMicrText(p, QPointF(xRoute, base), route, pitch);
    DrawMicrText(p, QPointF(xAccount, base), account, pitch);
    DrawMicrText(p, QPointF(xNumber, base), number, pitch);

    callout(p, QPointF(check.right() - 210, 14), QPointF(check.right() - 130, t + 6),
            QStringLiteral("Branch Number"));
    // The routing and account captions sit 8 pixels above the picture's bottom edge, below the
    // check. Their lines end 6 pixels above the baseline, at the middle of the measured group.
    callout(p, QPointF(xRoute + 60, size.height() - 8),
            QPointF(xRoute + MicrTextWidth(route, pitch) / 2, base - 6),
            QStringLiteral("Routing Number"));
    callout(p, QPointF(xAccount + 110, size.height() - 8),
            QPointF(xAccount + MicrTextWidth(account, pitch) / 2, base - 6),
            QStringLiteral("Account Number"));
    callout(p, QPointF(xNumber + 100, base - 50),
            QPointF(xNumber + MicrTextWidth(number, pitch) / 2, base - 10),
            QStringLiteral("Check Number"));
    return pm;
}
