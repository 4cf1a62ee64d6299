#pragma once

#include "CheckIntake.h"
#include "MailFetch.h"
#include "SkinnedWindow.h"
#include "TdataCashel.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"
#include "store/Database.h"

#include <QString>
#include <QStringList>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class ClickLabel;
class MicrText;
class ShrinkLabel;
class TfrmCashelSettings;
class TfrmPrintSettings;
class TfrmUpgrade;
class TfrmViewCheckRecv;

// Cashel's main window: the on-screen check of the current received check, the browser, and
// the commands "Check Mail", "Print" and "Endorsement". It owns the program's settings record,
// the data module and the other windows.
class TfrmCashelMain : public SkinnedWindow {
    Q_OBJECT

public:
    // `argument` is the program's first command-line argument (an e-check file), or empty.
    explicit TfrmCashelMain(const QString& argument = {}, QWidget* parent = nullptr);
    ~TfrmCashelMain() override;

    TSettingsRecord& settings() { return m_settings; }
    TdataCashel& data() { return *m_data; }
    int printedCount() const { return m_printedCount; }

    void LoadSettings();
    // False when the store refused the values (the error box has been shown).
    bool SaveSettings();

    // The window commands, as the buttons run them.
    void btnGetMailClick();
    // A file handed over by a later start of Cashel: taken in, and the window comes to the
    // front (also for an empty path).
    void takeHandedOver(const QString& path);
    void btnPrintCheckClick();
    void btnEndorseClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void buildWindow();
    void buildCheckPanel();
    void CheckRecvSourceDataChange();
    void setPositionText();
    void navigate(void (TableCursor::*step)());
    void chkShowOnlyUnprintedChange();
    void openCheck(const QString& path);
    // Takes one file in; what went wrong is added to `failures` rather than shown.
    void takeIn(const QString& path, QStringList& failures);
    // One box for the files that did not open at start, offering to move the inbox's ones
    // into Failed/ beside In/.
    void offerToMoveAside(const QStringList& files, const QStringList& lines);
    QString failedFolder() const;
    Pop3Account mailAccount() const;

    QString m_argument;
    QString m_inFolder;
    QString m_doneFolder;
    SettingsStore m_store;
    TSettingsRecord m_settings;
    bool m_savedOnClose = false;
    bool m_shown = false;
    int m_printedCount = 0;

    std::unique_ptr<Database> m_db;
    std::unique_ptr<TdataCashel> m_data;
    std::unique_ptr<CheckIntake> m_intake;
    std::unique_ptr<TfrmViewCheckRecv> m_frmViewCheckRecv; // its cursor goes before the database
    MailFetch m_fetch;

    TfrmCashelSettings* m_frmSettings = nullptr;
    TfrmPrintSettings* m_frmPrintSettings = nullptr;
    TfrmUpgrade* m_frmUpgrade = nullptr;
    QMenu* m_popupMenuSettings = nullptr;

    QLabel* m_lblVersion = nullptr;
    QLabel* m_lblShowCheckN = nullptr;
    QCheckBox* m_chkShowOnlyUnprinted = nullptr;
    QPushButton* m_btnPrintCheck = nullptr;
    QPushButton* m_btnEndorse = nullptr;

    QFrame* m_pnlCheck = nullptr;
    QPlainTextEdit* m_memoAccount = nullptr;
    QPlainTextEdit* m_memoBankInfo = nullptr;
    QLabel* m_dbBankNum1 = nullptr;
    QLabel* m_dbBankNum2 = nullptr;
    QLabel* m_dbCheckNumber = nullptr;
    QLabel* m_dbCheckDate = nullptr;
    QLabel* m_dbCheckAmount = nullptr;
    ShrinkLabel* m_dbPayeeName = nullptr;
    ShrinkLabel* m_dbAmountText = nullptr;
    ShrinkLabel* m_dbCheckMemo1 = nullptr;
    QLabel* m_imgSignature = nullptr;
    ShrinkLabel* m_dbSignature = nullptr;
    MicrText* m_dbLblCheckNumber = nullptr;
    MicrText* m_dblblRouteCode = nullptr;
    MicrText* m_dblblAccountNumber = nullptr;
};
