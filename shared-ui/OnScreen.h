#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window of `size` goes when it is centred over `owner` (both frames, in screen
// coordinates) but must stay on `screen`: moved in from any edge it would cross, its top-left
// corner kept on the screen when it is larger than the screen.
QPoint CentredOnScreen(const QRect& owner, const QSize& size, const QRect& screen);

// Shows `window` centred over `owner`, wholly on the owner's screen (its available area).
void ShowCentredOver(QWidget* window, QWidget* owner);
