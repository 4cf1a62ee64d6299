#pragma once

#include <QString>
#include <QWidget>

// One text of a check's MICR line on screen, in E-13B characters drawn from our own outlines.
// Like a label it is placed by its top-left corner, and the rule is the printed page's: the
// digits' tops stand at the top (kInset pixel in, so antialiased edges are not cut) and the
// baseline lies one digit height below. Its width follows the text. Drawn black, as check ink.
class MicrText : public QWidget {
    Q_OBJECT

public:
    static constexpr int kInset = 1;

    explicit MicrText(qreal fontPixels, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    qreal pitch() const { return m_pitch; }
    // The baseline's distance from the widget's top.
    qreal baseline() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_pitch;
    QString m_text;
};
