#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

// A label that reacts to a click, as the browser's "First"/"Prev"/"Next"/"Last" and the close
// picture do.
class ClickLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickLabel(const QString& text, QWidget* parent = nullptr) : QLabel(text, parent) {
        setCursor(Qt::PointingHandCursor);
    }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// One text in E-13B check characters, drawn from our own outlines.
class MicrText : public QWidget {
    Q_OBJECT

public:
    MicrText(qreal fontPixels, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_pitch;
    QString m_text;
};

// A one-line text that is drawn smaller when it is wider than the label, so that it is shown
// whole (the amount in words). With a smallest size set, a text that does not fit even then is
// cut with an ellipsis: it never runs past the label.
class ShrinkLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;
    // The point or pixel size the text is drawn at now (smaller than the font's when shrunk).
    qreal drawnPixelSize() const;
    void setSmallestPixelSize(int pixels) { m_smallest = pixels; }
    // The text as drawn: whole, or cut with an ellipsis at the smallest size.
    QString drawnText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_smallest = 1;
};
