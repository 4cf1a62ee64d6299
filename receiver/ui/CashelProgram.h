#pragma once

#include <QString>
#include <memory>

class CheckIntake;
class Database;
class MailFetch;
class ProgramSettings;
class TdataCashel;
class TfrmCashelMain;
class TfrmCashelSettings;
class TfrmPrintSettings;
class TfrmUpgrade;
class TfrmViewCheckRecv;

// Everything Cashel is made of: its folders and settings, the database with the data module,
// intake and mail fetch, and the windows (main window, settings, print settings, record view,
// upgrade notice), kept until the program ends. None is shown here; the caller shows the main
// window.
class CashelProgram {
public:
    // `argument` is the program's first command-line argument (an e-check file), or empty.
    explicit CashelProgram(const QString& argument = {});
    ~CashelProgram();
    CashelProgram(const CashelProgram&) = delete;
    CashelProgram& operator=(const CashelProgram&) = delete;

    ProgramSettings& settings() { return *m_settings; }
    TdataCashel& data() { return *m_data; }
    CheckIntake& intake() { return *m_intake; }
    MailFetch& fetch() { return *m_fetch; }
    TfrmCashelMain& frmMain() { return *m_main; }
    TfrmCashelSettings& frmSettings() { return *m_frmSettings; }
    TfrmPrintSettings& frmPrintSettings() { return *m_frmPrintSettings; }
    TfrmViewCheckRecv& frmViewCheckRecv() { return *m_frmViewCheckRecv; }
    TfrmUpgrade& frmUpgrade() { return *m_frmUpgrade; }

    // The end of the program's run, however it came: the settings are saved unless closing the
    // main window saved them.
    void end();

private:
    std::unique_ptr<ProgramSettings> m_settings;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<TdataCashel> m_data;
    std::unique_ptr<CheckIntake> m_intake;
    std::unique_ptr<MailFetch> m_fetch;
    std::unique_ptr<TfrmCashelMain> m_main;
    std::unique_ptr<TfrmCashelSettings> m_frmSettings;
    std::unique_ptr<TfrmPrintSettings> m_frmPrintSettings;
    std::unique_ptr<TfrmViewCheckRecv> m_frmViewCheckRecv;
    std::unique_ptr<TfrmUpgrade> m_frmUpgrade;
};
