/*
 * Builds the program's parts in a fixed order and destroys them in the reverse order. Settings
 * come first because the main and settings windows take them. The account editor is parented to
 * the main window and registered with it. Only then is the data module made and handed to both
 * windows.
 */
#include "DraftonProgram.h"

#include "TDataModule1.h"
#include "TfrmAccountEdit.h"
#include "TfrmCheckHelp.h"
#include "TfrmMain.h"
#include "TfrmSendStatus.h"
#include "TfrmSettings.h"
#include "TfrmUpgrade.h"
#include "core/DataFolder.h"
#include "settings/ProgramSettings.h"

DraftonProgram::DraftonProgram()
    : m_programSettings(std::make_unique<ProgramSettings>(ProgramSettings::Program::Writer)) {
    m_main = std::make_unique<TfrmMain>(*m_programSettings);
    m_accountEdit = std::make_unique<TfrmAccountEdit>(m_main.get());
    m_main->setAccountEditor(m_accountEdit.get());
    m_data = std::make_unique<TDataModule1>(DataFolder::databasePath());
    m_accountEdit->setDataModule(m_data.get());
    m_main->setDataModule(m_data.get());
    // The settings window takes the account editor by reference, so it has to be built after it.
    m_settings = std::make_unique<TfrmSettings>(*m_programSettings, *m_accountEdit, m_main.get());
    m_checkHelp = std::make_unique<TfrmCheckHelp>(m_main.get());
    m_accountEdit->setCheckHelp(m_checkHelp.get());
    m_sendStatus = std::make_unique<TfrmSendStatus>(m_main.get());
    m_upgrade = std::make_unique<TfrmUpgrade>(m_main.get());
    m_main->setWindows(m_settings.get(), m_sendStatus.get(), m_upgrade.get());
}

void DraftonProgram::end() {
    // Only a visible main window is closed; a call after it has closed does nothing.
    if (m_main->isVisible())
        m_main->close();
}

// Children of the main window go first, the data module before the windows that follow it.
DraftonProgram::~DraftonProgram() {
    m_upgrade.reset();
    m_sendStatus.reset();
    m_checkHelp.reset();
    m_settings.reset();
    m_data.reset();
    m_accountEdit.reset();
    m_main.reset();
}
