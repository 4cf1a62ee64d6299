#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class ProgramSettings;
class MailSignInPanel;

// "Settings": the receiver's mail account. Not modal; created once and shown again and again.
class TfrmCashelSettings : public QDialog {
    Q_OBJECT

public:
    TfrmCashelSettings(ProgramSettings& settings, QWidget* parent);

    // Shows the window centred over `owner`, filled from freshly loaded settings.
    void showOver(QWidget* owner);

    void FormShow();
    void btnSaveClick();
    void CancelClick();

private:
    ProgramSettings& m_settings;
    QLineEdit* m_edtPOP3 = nullptr;
    QLineEdit* m_edtSMTP = nullptr;
    QLineEdit* m_edtUserID = nullptr;
    QLineEdit* m_edtPassword = nullptr;
    QLineEdit* m_edtDomain = nullptr;
    QLineEdit* m_edtEmailAddress = nullptr;
    QSpinBox* m_edtEmailFrequency = nullptr;
    QSpinBox* m_edtPOP3Port = nullptr;
    QSpinBox* m_edtSMTPPort = nullptr;
    QComboBox* m_cmbPOP3Security = nullptr;
    QCheckBox* m_chkAuthenticate = nullptr;
    MailSignInPanel* m_signIn = nullptr;

    void updateClearText();
};
