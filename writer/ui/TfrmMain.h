#pragma once

#include "CheckDispatch.h"
#include "SkinnedWindow.h"
#include "SmtpTransport.h"
#include "crypto/CheckCipher.h"
#include "record/CheckFileRecord.h"
#include "settings/SettingsRecord.h"

#include <QList>
#include <memory>

namespace DraftonUi {
class BlockMemo;
class MoneyEdit;
} // namespace DraftonUi
class ClickLabel;
class MicrText;
class QCheckBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;
class ShadowLabel;
class TDataModule1;
class TfrmAccountEdit;
class TfrmSendStatus;
class ProgramSettings;
class TfrmSettings;
class TfrmUpgrade;

// "Norvane >> Drafton": the check editor. It draws the check of the current account, keeps the
// check record in step with what the payer types, and sends the check.
class TfrmMain : public SkinnedWindow {
    Q_OBJECT

public:
    // The program's settings, which the settings window edits too.
    explicit TfrmMain(ProgramSettings& settings);
    ~TfrmMain() override;

    // The other objects of the program, made after this window (see DraftonProgram).
    void setAccountEditor(TfrmAccountEdit* editor) { m_accountEdit = editor; }
    void setDataModule(TDataModule1* dataModule);
    void setWindows(TfrmSettings* settings, TfrmSendStatus* status, TfrmUpgrade* upgrade);

    bool settingsIncomplete() const { return m_settingsIncomplete; }
    void LoadSettings();

    const TCheckFileRecord& checkRecord() const { return *m_check; }
    const TCheckFileRecord& feeRecord() const { return *m_fee; }
    QString outFolder() const { return m_outFolder; }
    QString checkFilePath() const { return m_checkPath; }
    QString feeFilePath() const { return m_feePath; }
    // How long a send waits for a silent mail server.
    void setMailTimeout(int ms) { m_mailTimeoutMs = ms; }

    // Window shown (once) and activated.
    void FormShow();
    void FormActivate();
    bool formShown() const { return m_formShown; }

    // The account step and the commands of the editor.
    void LoadAccountIntoCheck();
    void ShowPayerBlock();
    void ShowBankBlock();
    void NextCheckNumber();
    void NewCheck();
    void ResetCheckForm();
    CheckEditorValues BuildCheckRecord();
    void ValidateAndSend();
    void SaveCheck();
    void OpenAccountEditor();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildChrome();
    void buildCheckFace();
    void buildCommands();
    void accountDataChanged();
    void placeMicrLine();
    void showSignature();
    void edtAmountChange();
    void edtCheckNumberChange();
    void edtPayeeEnter();
    void edtEmailAddressEnter();
    SmtpAccount smtpAccount() const;

    ProgramSettings& m_settings;
    bool m_settingsIncomplete = false;
    std::unique_ptr<TCheckFileRecord> m_check;
    std::unique_ptr<TCheckFileRecord> m_fee;
    QString m_outFolder;
    QString m_checkPath;
    QString m_feePath;
    CheckCipher m_cipher;
    SmtpTransport m_transport;
    int m_mailTimeoutMs = 60000;
    bool m_formShowQueued = false;
    bool m_formShown = false;
    bool m_sending = false;
    bool m_closeAfterSend = false;

    TDataModule1* m_data = nullptr;
    TfrmAccountEdit* m_accountEdit = nullptr;
    TfrmSettings* m_settingsWindow = nullptr;
    TfrmSendStatus* m_sendStatus = nullptr;
    TfrmUpgrade* m_upgrade = nullptr;

    // Chrome
    ShadowLabel* lblVersion = nullptr;
    // Check face
    QWidget* pnlCheck = nullptr;
    DraftonUi::BlockMemo* memoPayerInfo1 = nullptr;
    DraftonUi::BlockMemo* memoPayerBankInfo = nullptr;
    ClickLabel* dbLbBankNum1 = nullptr;
    ClickLabel* dbLblBankNum2 = nullptr;
    QSpinBox* edtCheckNumber = nullptr;
    QDateEdit* edtCheckDate = nullptr;
    QLineEdit* edtPayee = nullptr;
    DraftonUi::MoneyEdit* edtAmount = nullptr;
    QLabel* lblCurrency = nullptr;
    QLineEdit* edtMemo = nullptr;
    QLineEdit* edtSignature = nullptr;
    QLabel* imgSignature = nullptr;
    QLabel* imgLine = nullptr;
    QLabel* dbSignatureGraphic = nullptr;
    QList<MicrText*> m_micr;
    // Below the check
    QLineEdit* edtEmailAddress = nullptr;
};
