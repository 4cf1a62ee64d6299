#pragma once

#include "record/CheckFileRecord.h"

#include <QDialog>

class QLabel;

// "Send Status": what went out in the last send, the check and its fee check.
class TfrmSendStatus : public QDialog {
    Q_OBJECT

public:
    explicit TfrmSendStatus(QWidget* parent = nullptr);

    // Fills the rows from both records and shows the window modally over the main window.
    void ShowStatus(const TCheckFileRecord& check, const TCheckFileRecord& fee);

private:
    QLabel* m_title = nullptr;
    QLabel* m_cells[2][4] = {};
};
