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
