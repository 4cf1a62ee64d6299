#pragma once

#include <QDialog>

// "Check Help": a sample paper check with callouts showing where the bank codes are found.
class TfrmCheckHelp : public QDialog {
    Q_OBJECT

public:
    explicit TfrmCheckHelp(QWidget* parent = nullptr);

    // Shows it, not modal, centred over the window that asked for it.
    void ShowOver(QWidget* owner);

    // The sample check as drawn in the window.
    static QPixmap SampleCheckPicture(const QSize& size);
};
