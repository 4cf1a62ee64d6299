#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

// The check face's own small widgets; a namespace of their own keeps them apart from widgets of
// the same name in the receiver.
namespace DraftonUi {

// A label that reports clicks (the check face's blocks and "< Prev" / "Next >").
class ClickLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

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

// A line edit that shows its text in E-13B characters while it is not being typed into (the
// account editor's route code and account number).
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

// One text of the MICR line, drawn with our E-13B outlines; its width follows the text.
class MicrText : public QWidget {
    Q_OBJECT

public:
    MicrText(const QString& name, qreal fontPixels, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    qreal pitch() const { return m_pitch; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    qreal m_pitch;
};

} // namespace DraftonUi
