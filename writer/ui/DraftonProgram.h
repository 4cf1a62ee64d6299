#pragma once

#include <memory>

class TDataModule1;
class TfrmAccountEdit;
class TfrmCheckHelp;
class TfrmMain;
class TfrmSendStatus;
class TfrmSettings;
class TfrmUpgrade;

// Everything Drafton is made of, created in its fixed order (main window, account editor, data
// module, settings, check help, send status, upgrade notice) and kept until the program ends.
// None is shown here; the caller shows the main window.
class DraftonProgram {
public:
    DraftonProgram();
    ~DraftonProgram();
    DraftonProgram(const DraftonProgram&) = delete;
    DraftonProgram& operator=(const DraftonProgram&) = delete;

    TfrmMain& frmMain() { return *m_main; }
    TfrmAccountEdit& frmAccountEdit() { return *m_accountEdit; }
    TDataModule1& dataModule() { return *m_data; }
    TfrmSettings& frmSettings() { return *m_settings; }
    TfrmCheckHelp& frmCheckHelp() { return *m_checkHelp; }
    TfrmSendStatus& frmSendStatus() { return *m_sendStatus; }
    TfrmUpgrade& frmUpgrade() { return *m_upgrade; }

private:
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<TfrmAccountEdit> m_accountEdit;
    std::unique_ptr<TDataModule1> m_data;
    std::unique_ptr<TfrmSettings> m_settings;
    std::unique_ptr<TfrmCheckHelp> m_checkHelp;
    std::unique_ptr<TfrmSendStatus> m_sendStatus;
    std::unique_ptr<TfrmUpgrade> m_upgrade;
};
