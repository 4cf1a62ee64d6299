/*
 * Helpers the windows use while building controls: a pixel-sized Arial font with a fallback
 * family, a caption sized to its text at a fixed point, a silver background, a named spinner and a
 * named button at a fixed place.
 */
#include "Widgets.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>

QFont arialFont(int pixels, bool bold) {
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QLabel* caption(QWidget* parent, const QString& text, QPoint at, const QFont& font) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    // Sized to the text before the move, so the top-left lands at `at` with the width the font
    // needs.
    l->adjustSize();
    l->move(at);
    return l;
}

void fillSilver(QWidget* widget) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    widget->setPalette(palette);
}

QSpinBox* numberSpinner(const char* name, int maximum, int initial, QWidget* parent) {
    auto* s = named(new QSpinBox(parent), name);
    // The lowest value is 1, and QSpinBox clamps an initial value outside 1..maximum.
    s->setRange(1, maximum);
    s->setValue(initial);
    return s;
}

QPushButton* placedButton(QWidget* parent, const char* name, const QString& text,
                          const QRect& geometry, const QString& hint) {
    auto* b = named(new QPushButton(text, parent), name);
    b->setGeometry(geometry);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}
