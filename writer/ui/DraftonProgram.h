#pragma once

#include <memory>

class ProgramSettings;
class TDataModule1;
class TfrmAccountEdit;
class TfrmCheckHelp;
class TfrmMain;
class TfrmSendStatus;
class TfrmSettings;
class TfrmUpgrade;

// Everything Drafton is made of: its settings, then the windows and the data module in their
// fixed order (main window, account editor, data module, settings window, check help, send
// status, upgrade notice), kept until the program ends. None is shown here; the caller shows
// the main window.
class DraftonProgram {
public:
    DraftonProgram();
    ~DraftonProgram();
    DraftonProgram(const DraftonProgram&) = delete;
    DraftonProgram& operator=(const DraftonProgram&) = delete;

    ProgramSettings& settings() { return *m_programSettings; }
    TfrmMain& frmMain() { return *m_main; }
    TfrmAccountEdit& frmAccountEdit() { return *m_accountEdit; }
    TDataModule1& dataModule() { return *m_data; }
    TfrmSettings& frmSettings() { return *m_settings; }
    TfrmCheckHelp& frmCheckHelp() { return *m_checkHelp; }
    TfrmSendStatus& frmSendStatus() { return *m_sendStatus; }
    TfrmUpgrade& frmUpgrade() { return *m_upgrade; }

    // The end of the program's run, however it came: the main window, when still open, is
    // closed, so that typed account changes and the window's place are kept.
    void end();

private:
    std::unique_ptr<ProgramSettings> m_programSettings;
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<TfrmAccountEdit> m_accountEdit;
    std::unique_ptr<TDataModule1> m_data;
    std::unique_ptr<TfrmSettings> m_settings;
    std::unique_ptr<TfrmCheckHelp> m_checkHelp;
    std::unique_ptr<TfrmSendStatus> m_sendStatus;
    std::unique_ptr<TfrmUpgrade> m_upgrade;
};
