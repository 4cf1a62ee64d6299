#pragma once

#include <QDialog>

// "Upgrade Available": the notice both programs show at start from a fixed date on.
class TfrmUpgrade : public QDialog {
    Q_OBJECT

public:
    explicit TfrmUpgrade(QWidget* parent = nullptr);

    // Shows the notice modally when today's date calls for it.
    void checkAndShow(const QDate& today);
};
