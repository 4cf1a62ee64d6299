#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class ProgramSettings;
class TfrmAccountEdit;
class MailSignInPanel;

// "Settings": the writer's mail account, and the way to the bank and account settings.
class TfrmSettings : public QDialog {
    Q_OBJECT

public:
    // `accountEdit` is opened by "Bank and Account Settings".
    TfrmSettings(ProgramSettings& settings, TfrmAccountEdit& accountEdit, QWidget* parent);

    // Shown without blocking the main window, centred over it; a second call shows the same one.
    void ShowNonModal(QWidget* owner);

    void FormShow(); // fills the fields from freshly loaded settings
    void btnSave();  // "Save and Exit"
    void Cancel();   // "Close": nothing is kept

protected:
    void showEvent(QShowEvent* event) override;

private:
    ProgramSettings& m_settings;
    TfrmAccountEdit& m_accountEdit;
    QLineEdit* edtPOP3 = nullptr;
    QLineEdit* edtSMTP = nullptr;
    QLineEdit* edtUserID = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLineEdit* edtDomain = nullptr;
    QLineEdit* edtEmailAddress = nullptr;
    QSpinBox* edtPOP3Port = nullptr;
    QSpinBox* edtSMTPPort = nullptr;
    QComboBox* cmbSMTPSecurity = nullptr;
    QCheckBox* chkAuthenticate = nullptr;
    MailSignInPanel* m_signIn = nullptr;

    void updateClearText();
};
