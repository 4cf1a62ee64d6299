#include "OnScreen.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

QPoint CentredOnScreen(const QRect& owner, const QSize& size, const QRect& screen) {
    QPoint at = owner.center() - QPoint(size.width() / 2, size.height() / 2);
    at.setX(std::max(screen.left(), std::min(at.x(), screen.right() + 1 - size.width())));
    at.setY(std::max(screen.top(), std::min(at.y(), screen.bottom() + 1 - size.height())));
    return at;
}

void ShowCentredOver(QWidget* window, QWidget* owner) {
    window->adjustSize();
    QScreen* screen = owner->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // The frame (title bar, borders) is known once the window was shown; until then its
    // client size stands for it.
    const QSize frame = window->frameGeometry().size().expandedTo(window->size());
    const QPoint at = area.isValid() ? CentredOnScreen(owner->frameGeometry(), frame, area)
                                     : owner->geometry().center() - window->rect().center();
    window->move(at);
    window->show();
    window->raise();
    window->activateWindow();
}
