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

// A label that reacts to a click, as the check face's blocks, "< Prev" / "Next >", the
// browser's "First"/"Prev"/"Next"/"Last" and the close pictures do.
class ClickLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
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

// The programs write line breaks in their texts as "\r\n"; a widget shows them with "\n".
QString shownText(const QString& text);
QString shownText(const char* utf8);

// Opens a web address with the system's handler (or the test hook); failures are silent.
void openWebAddress(const QUrl& url);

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
