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
