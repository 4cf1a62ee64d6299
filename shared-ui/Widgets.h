#pragma once

#include <QLatin1String>
#include <QRect>
#include <QString>

class QFont;
class QLabel;
class QPoint;
class QPushButton;
class QSpinBox;
class QWidget;

// Small steps both programs' windows take when they build their controls.

// Gives a new control its name (the objectName tests and the window's code find it by):
//     m_edtPOP3 = named(new QLineEdit, "edtPOP3");
template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The programs' texts are Arial (Liberation Sans where Arial is not installed), sized in pixels.
QFont arialFont(int pixels, bool bold = false);

// A caption at a fixed place, as wide as its text.
QLabel* caption(QWidget* parent, const QString& text, QPoint at, const QFont& font);

// The programs' windows and check panels are silver: fills the widget's background with it.
void fillSilver(QWidget* widget);

// A spinner of whole numbers from 1 to `maximum` (a port, a number of minutes).
QSpinBox* numberSpinner(const char* name, int maximum, int initial, QWidget* parent = nullptr);

// A button at a fixed place on a window drawn to measure, with its hint when it has one.
QPushButton* placedButton(QWidget* parent, const char* name, const QString& text,
                          const QRect& geometry, const QString& hint = {});
