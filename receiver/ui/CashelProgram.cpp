/*
 * Builds the receiver's parts in dependency order and holds them until the program ends. Folders
 * are made up front, but a failure there never stops the start. The database comes before the data
 * module, intake and mail fetch that use it, and the main window before the windows it opens; the
 * destructor releases them in reverse.
 */
#include "CashelProgram.h"

#include "CheckIntake.h"
#include "Command.h"
#include "MailFetch.h"
#include "TdataCashel.h"
#include "TfrmCashelMain.h"
#include "TfrmCashelSettings.h"
#include "TfrmPrintSettings.h"
#include "TfrmUpgrade.h"
#include "TfrmViewCheckRecv.h"
#include "core/DataFolder.h"
#include "core/Error.h"
#include "settings/ProgramSettings.h"
#include "store/Database.h"

namespace {
// A folder that cannot be made shows up later, in the command that needs it.
QString folderOr(QString (*make)(), const QString& name) {
    try {
        return make();
    } catch (const Error&) {
        // The path is still given, as the data root plus "/" plus the name, so the program can
        // start.
        return DataFolder::root() + QLatin1Char('/') + name;
    }
}
} // namespace

CashelProgram::CashelProgram(const QString& argument)
    : m_settings(std::make_unique<ProgramSettings>(ProgramSettings::Program::Receiver)) {
    try {
        // Called only to make the out folder; its path is not kept, and an error is left for
        // later.
        DataFolder::outFolder();
    } catch (const Error&) {
    }
    const QString inFolder = folderOr(&DataFolder::inFolder, QStringLiteral("In"));
    const QString doneFolder = folderOr(&DataFolder::doneFolder, QStringLiteral("Done"));

    m_db = std::make_unique<Database>(DataFolder::databasePath());
    m_data = std::make_unique<TdataCashel>(*m_db);
    m_intake = std::make_unique<CheckIntake>(*m_data, doneFolder);
    m_fetch = std::make_unique<MailFetch>();

    m_main = std::make_unique<TfrmCashelMain>(
        TfrmCashelMain::Parts{*m_settings, *m_data, *m_intake, *m_fetch, inFolder}, argument);
    // Settings are loaded once the main window exists, as a command run on it.
    runCommand(m_main.get(), [this] { m_settings->load(); });
    m_frmSettings = std::make_unique<TfrmCashelSettings>(*m_settings, m_main.get());
    m_frmPrintSettings = std::make_unique<TfrmPrintSettings>(*m_settings, m_main.get());
    m_frmViewCheckRecv = std::make_unique<TfrmViewCheckRecv>(*m_db, m_main.get());
    m_frmUpgrade = std::make_unique<TfrmUpgrade>(m_main.get());
    // The main window was built before these windows, so they are handed to it afterwards.
    m_main->setWindows(m_frmSettings.get(), m_frmPrintSettings.get(), m_frmUpgrade.get());
}

void CashelProgram::end() {
    // Skipped when the main window's close already saved, so settings are not saved twice.
    if (!m_main->settingsSavedOnClose())
        m_main->SaveSettings();
}

// The windows go before the main window they belong to, the record view's cursor before the
// database, the data module's users before it.
CashelProgram::~CashelProgram() {
    m_frmUpgrade.reset();
    m_frmViewCheckRecv.reset();
    m_frmPrintSettings.reset();
    m_frmSettings.reset();
    m_main.reset();
    m_fetch.reset();
    m_intake.reset();
    m_data.reset();
    m_db.reset();
}
