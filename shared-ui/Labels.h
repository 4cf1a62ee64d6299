#pragma once

#include <QLabel>
#include <QUrl>
#include <functional>

// Text with an extruded (3-D) shadow, as the programs' titles and version label show it.
class ShadowLabel : public QLabel {
    Q_OBJECT

public:
    explicit ShadowLabel(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label that opens a web address in the user's browser when clicked.
class WebLinkLabel : public QLabel {
    Q_OBJECT

public:
    WebLinkLabel(const QString& text, const QUrl& url, QWidget* parent = nullptr);
    QUrl url() const { return m_url; }

    // Test hook: where clicks go instead of the system's browser (empty = the browser).
    static void setOpener(std::function<void(const QUrl&)> opener);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QUrl m_url;
};

// Opens a web address with the system's handler (or the test hook); failures are silent.
void openWebAddress(const QUrl& url);
