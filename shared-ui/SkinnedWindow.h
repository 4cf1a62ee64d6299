#pragma once

#include <QPixmap>
#include <QPoint>
#include <QWidget>

// A borderless main window drawn from our own background picture, whose rounded outline gives
// the window its shape. It is moved by dragging anywhere on its background.
class SkinnedWindow : public QWidget {
    Q_OBJECT

public:
    SkinnedWindow(const QSize& size, const QColor& accent, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_accent;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

// The round red close picture of the programs' frames, `size` pixels square.
QPixmap CloseButtonPicture(int size);
