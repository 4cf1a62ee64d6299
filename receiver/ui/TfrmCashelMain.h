#pragma once

#include "MailFetch.h"
#include "SkinnedWindow.h"
#include "TdataCashel.h"

#include <QString>
#include <QStringList>

class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class CheckIntake;
class ClickLabel;
class MicrText;
class ProgramSettings;
class ShrinkLabel;
class TfrmCashelSettings;
class TfrmPrintSettings;
class TfrmUpgrade;

// Cashel's main window: the on-screen check of the current received check, the browser, and
// the commands "Check Mail", "Print" and "Endorsement". The program (CashelProgram) owns what it
// works with and the other windows.
class TfrmCashelMain : public SkinnedWindow {
    Q_OBJECT

public:
    struct Parts {
        ProgramSettings& settings;
        TdataCashel& data;
        CheckIntake& intake;
        MailFetch& fetch;
        QString inFolder; // where fetched attachments wait for intake
    };
    // `argument` is the program's first command-line argument (an e-check file), or empty.
    explicit TfrmCashelMain(const Parts& parts, const QString& argument = {},
                            QWidget* parent = nullptr);
    ~TfrmCashelMain() override;
    // The other windows, made after this one (see CashelProgram).
    void setWindows(TfrmCashelSettings* settings, TfrmPrintSettings* printSettings,
                    TfrmUpgrade* upgrade);

    int printedCount() const { return m_printedCount; }

    // False when the store refused the values (the error box has been shown).
    bool SaveSettings();
    bool settingsSavedOnClose() const { return m_savedOnClose; }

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

    ProgramSettings& m_settings;
    TdataCashel* m_data;
    CheckIntake* m_intake;
    MailFetch& m_fetch;
    QString m_inFolder;
    QString m_argument;
    bool m_savedOnClose = false;
    bool m_shown = false;
    quint64 m_rowsDrawn = 0; // how often CheckRecvSourceDataChange drew the current row
    quint64 m_rowsDrawnWhenCreated = 0;
    int m_printedCount = 0;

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
