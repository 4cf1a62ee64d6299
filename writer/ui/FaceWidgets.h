#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

// The check face's and the account editor's own small widgets.
namespace DraftonUi {

// A read-only text block of the check face that opens the account editor when clicked.
class BlockMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit BlockMemo(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The check's amount: a money field, not a spinner. Entering it (Tab, click, focus set by the
// program) selects the whole text so typing replaces it; the wheel and the arrow keys never
// change it; the typed text is kept exactly, within the amount rule (AmountText).
class MoneyEdit : public QLineEdit {
    Q_OBJECT

public:
    MoneyEdit(QChar decimal, QWidget* parent = nullptr);
    double value() const;
    void setValue(double amount);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QChar m_decimal;
    bool m_selectOnPress = false;
};

// A line edit that shows its text in E-13B characters while it is not being typed into (the
// account editor's route code and account number).
class MicrLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit MicrLineEdit(qreal fontPixels, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_pitch;
    qreal m_fontPixels;
};

} // namespace DraftonUi
