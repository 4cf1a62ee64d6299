/*
 * Runs the program's main window: a skinned frame, a check face on a silver panel, and command
 * buttons down the side. Two records, the check and its fee check, start zeroed and are kept in
 * step with the face: account data comes in through the data module's accountDataChanged signal,
 * while amount and number changes are written at once. On send, BuildCheckRecord fills both
 * records from the widgets, and ValidateCheck checks them. The mail goes out through CheckDispatch
 * while the rest of the window is disabled. setDataModule and setWindows are called after
 * construction. FormShow runs once, queued after the first show.
 */
#include "TfrmMain.h"

#include "Command.h"
#include "Dialogs.h"
#include "FaceWidgets.h"
#include "Labels.h"
#include "MicrText.h"
#include "SkinnedWindow.h"
#include "TDataModule1.h"
#include "TfrmAccountEdit.h"
#include "TfrmSendStatus.h"
#include "TfrmSettings.h"
#include "TfrmUpgrade.h"
#include "Widgets.h"
#include "bankcodes/MicrLine.h"
#include "core/Clock.h"
#include "core/DataFolder.h"
#include "core/Error.h"
#include "core/Locale.h"
#include "core/ServiceConfig.h"
#include "core/Text.h"
#include "core/Version.h"
#include "mail/ClearTextConsent.h"
#include "numwords/NumWords.h"
#include "record/AccountBlocks.h"
#include "record/CheckFileRecord.h"
#include "record/CheckRecordBuild.h"
#include "settings/ProgramSettings.h"
#include "settings/WindowPlacement.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

using DraftonUi::BlockMemo;

namespace {
// A 250 by 3 transparent strip with a 1-pixel black line across its middle row, sized to match
// imgLine, which is shown under the signature picture.
QPixmap underlinePicture() {
    QPixmap pm(250, 3);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(0, 1, 249, 1);
    return pm;
}

} // namespace

// The three build steps run before LoadSettings because it writes the version text into
// lblVersion, which buildChrome creates.
TfrmMain::TfrmMain(ProgramSettings& settings)
    : SkinnedWindow(QSize(773, 510), QColor(40, 78, 120)), m_settings(settings),
      m_check(std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed())),
      m_fee(std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed())) {
    setObjectName(QStringLiteral("TfrmMain"));
    setWindowTitle(QStringLiteral("Norvane >> Drafton"));
    buildChrome();
    buildCheckFace();
    buildCommands();

    // FormCreate: settings first, then the out folder beside the data.
    runCommand(this, [this] { LoadSettings(); });
    m_outFolder = QDir(DataFolder::root()).filePath(QStringLiteral("out")) + QLatin1Char('/');
    QDir().mkpath(m_outFolder); // a failure shows up when the first e-check file is written

    const WindowPlacement placement = LoadWindowPlacement(QStringLiteral("Drafton"));
    // With no saved placement, or one that restoreGeometry rejects, the window is centred on the
    // primary screen; if there is no primary screen it stays where it was made.
    if (placement.geometry.isEmpty() || !restoreGeometry(placement.geometry)) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

TfrmMain::~TfrmMain() = default;

// The connection is made before the first data-change step so that any accountDataChanged it emits
// already reaches this window.
void TfrmMain::setDataModule(TDataModule1* dataModule) {
    m_data = dataModule;
    connect(m_data, &TDataModule1::accountDataChanged, this, &TfrmMain::accountDataChanged);
    // The first data-change step of the opened tables.
    m_data->AccountSourceDataChange();
}

// Every use of these windows below checks for null, so any of them may be left unset.
void TfrmMain::setWindows(TfrmSettings* settings, TfrmSendStatus* status, TfrmUpgrade* upgrade) {
    m_settingsWindow = settings;
    m_sendStatus = status;
    m_upgrade = upgrade;
}

// ---- Layout

void TfrmMain::buildChrome() {
    auto* title = new ShadowLabel(QStringLiteral("Drafton ™"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setFont(arialFont(30, true));
    title->setStyleSheet(QStringLiteral("color: white"));
    title->move(28, 10);
    title->adjustSize();

    auto* close = new ClickLabel(QString(), this);
    close->setObjectName(QStringLiteral("imgClose"));
    close->setPixmap(CloseButtonPicture(22));
    close->setToolTip(QStringLiteral("Close Drafton"));
    close->setGeometry(733, 16, 22, 22);
    connect(close, &ClickLabel::clicked, this, &QWidget::close);

    auto* minimize = new ClickLabel(QStringLiteral("--"), this);
    minimize->setObjectName(QStringLiteral("lblMinimize"));
    minimize->setToolTip(QStringLiteral("Minimize"));
    minimize->setStyleSheet(QStringLiteral("color: white; font-weight: bold"));
    minimize->setGeometry(706, 16, 22, 22);
    connect(minimize, &ClickLabel::clicked, this, &QWidget::showMinimized);

    auto* web = new WebLinkLabel(QStringLiteral("Norvane"),
                                 QUrl(QStringLiteral("http://") + ServiceConfig::webSite()), this);
    web->setObjectName(QStringLiteral("lblWebLink"));
    web->setToolTip(QStringLiteral("click to go to the web site"));
    web->setStyleSheet(QStringLiteral("color: white; text-decoration: underline"));
    web->setGeometry(620, 18, 70, 20);

    lblVersion = new ShadowLabel(QStringLiteral("Version"), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setFont(arialFont(11, true));
    lblVersion->setStyleSheet(QStringLiteral("color: white"));
    lblVersion->setGeometry(28, 470, 140, 18);

    auto* settings =
        placedButton(this, "btnSettings", QStringLiteral("Settings"), {430, 462, 90, 26});
    connect(settings, &QPushButton::clicked, this, [this] {
        runCommand(this, [this] {
            if (m_settingsWindow)
                m_settingsWindow->ShowNonModal(this);
        });
    });
    placedButton(this, "btnHelp", QStringLiteral("Help"), {526, 462, 90, 26}); // does nothing
    auto* exitButton = placedButton(this, "btnExit", QStringLiteral("EXIT"), {622, 462, 90, 26});
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
}

// Every face widget is a child of pnlCheck, so the geometries below are in panel coordinates,
// apart from the send-to caption and field, which belong to the window.
void TfrmMain::buildCheckFace() {
    pnlCheck = new QWidget(this);
    pnlCheck->setObjectName(QStringLiteral("pnlCheck"));
    pnlCheck->setGeometry(20, 88, 601, 265);
    fillSilver(pnlCheck);

    const QFont small = arialFont(9);

    memoPayerInfo1 = new BlockMemo(pnlCheck);
    memoPayerInfo1->setObjectName(QStringLiteral("memoPayerInfo1"));
    memoPayerInfo1->setGeometry(8, 6, 185, 89);
    memoPayerInfo1->setFont(small);
    memoPayerInfo1->setStyleSheet(
        QStringLiteral("QPlainTextEdit { color: black; background: transparent; }"));
    memoPayerBankInfo = new BlockMemo(pnlCheck);
    memoPayerBankInfo->setObjectName(QStringLiteral("memoPayerBankInfo"));
    memoPayerBankInfo->setGeometry(200, 6, 193, 89);
    memoPayerBankInfo->setFont(small);
    memoPayerBankInfo->setStyleSheet(
        QStringLiteral("QPlainTextEdit { color: blue; background: transparent; }"));

    // The two bank numbers are stacked, the upper one underlined, to look like the branch-number
    // fraction of a printed check. Clicking either of them, or either text block, opens the
    // account editor.
    dbLbBankNum1 = new ClickLabel(QString(), pnlCheck);
    dbLbBankNum1->setObjectName(QStringLiteral("dbLbBankNum1"));
    QFont underlined = small;
    underlined.setPixelSize(10);
    underlined.setUnderline(true);
    dbLbBankNum1->setFont(underlined);
    dbLbBankNum1->setAlignment(Qt::AlignHCenter);
    dbLbBankNum1->setGeometry(405, 8, 80, 14);
    dbLblBankNum2 = new ClickLabel(QString(), pnlCheck);
    dbLblBankNum2->setObjectName(QStringLiteral("dbLblBankNum2"));
    QFont plain = small;
    plain.setPixelSize(10);
    dbLblBankNum2->setFont(plain);
    dbLblBankNum2->setAlignment(Qt::AlignHCenter);
    dbLblBankNum2->setGeometry(405, 23, 80, 14);
    for (auto* block : {memoPayerInfo1, memoPayerBankInfo})
        connect(block, &BlockMemo::clicked, this, &TfrmMain::OpenAccountEditor);
    for (auto* num : {dbLbBankNum1, dbLblBankNum2})
        connect(num, &ClickLabel::clicked, this, &TfrmMain::OpenAccountEditor);

    caption(pnlCheck, QStringLiteral("Check Number"), {500, 6}, arialFont(11));
    edtCheckNumber = new QSpinBox(pnlCheck);
    edtCheckNumber->setObjectName(QStringLiteral("edtCheckNumber"));
    // The starting value 101 is replaced once FormShow asks the data module for the next number;
    // without a data module it stays.
    edtCheckNumber->setRange(0, kLargestCheckNumber);
    edtCheckNumber->setAlignment(Qt::AlignRight);
    edtCheckNumber->setGeometry(500, 22, 90, 22);
    edtCheckNumber->setValue(101);
    connect(edtCheckNumber, &QSpinBox::valueChanged, this, &TfrmMain::edtCheckNumberChange);

    caption(pnlCheck, QStringLiteral("Check Date"), {405, 60}, arialFont(11));
    edtCheckDate = new QDateEdit(pnlCheck);
    edtCheckDate->setObjectName(QStringLiteral("edtCheckDate"));
    edtCheckDate->setCalendarPopup(true);
    // The date format is the current locale's short format, and the date starts as today by Clock,
    // not by the system clock directly.
    edtCheckDate->setDisplayFormat(LocaleInfo::current().qlocale.dateFormat(QLocale::ShortFormat));
    edtCheckDate->setGeometry(470, 56, 120, 22);
    edtCheckDate->setDate(Clock::current().now().date());
    // Weeks in the pop-up calendar start on Sunday, and both weekend days are shown in red.
    if (QCalendarWidget* cal = edtCheckDate->calendarWidget()) {
        cal->setFirstDayOfWeek(Qt::Sunday);
        QTextCharFormat weekend;
        weekend.setForeground(Qt::red);
        cal->setWeekdayTextFormat(Qt::Saturday, weekend);
        cal->setWeekdayTextFormat(Qt::Sunday, weekend);
    }

    caption(pnlCheck, QStringLiteral("Pay to the Order of"), {8, 104}, arialFont(11));
    // The placeholder contains "XXX", which edtPayeeEnter looks for to clear it on focus;
    // ResetCheckForm puts back the same text.
    edtPayee = new QLineEdit(QStringLiteral("XXX - Click here to enter Payee's Name"), pnlCheck);
    edtPayee->setObjectName(QStringLiteral("edtPayee"));
    edtPayee->setToolTip(QStringLiteral("click in here to edit the Payee name"));
    edtPayee->setGeometry(110, 100, 340, 22);
    edtPayee->installEventFilter(this);

    // The field uses the locale's decimal separator. Each text change runs edtAmountChange, so the
    // record's amount and the words line follow every keystroke.
    edtAmount = new DraftonUi::MoneyEdit(LocaleInfo::current().decimalSeparator, pnlCheck);
    edtAmount->setObjectName(QStringLiteral("edtAmount"));
    edtAmount->setToolTip(QStringLiteral("Click here to edit the amount of the check.\nThe written "
                                         "amount will appear automatically"));
    edtAmount->setGeometry(470, 100, 120, 22);
    connect(edtAmount, &QLineEdit::textChanged, this,
            [this] { runCommand(this, [this] { edtAmountChange(); }); });

    // Long amounts in words are drawn smaller to be shown whole on the line.
    lblCurrency = new ShrinkLabel(QStringLiteral("Zero and 000/100 dollars"), pnlCheck);
    lblCurrency->setObjectName(QStringLiteral("lblCurrency"));
    QFont words = arialFont(12);
    words.setItalic(true);
    lblCurrency->setFont(words);
    lblCurrency->setGeometry(8, 134, 585, 18);
    auto* wordsLine = new QFrame(pnlCheck);
    wordsLine->setFrameShape(QFrame::HLine);
    wordsLine->setGeometry(8, 152, 585, 2);

    caption(pnlCheck, QStringLiteral("Memo"), {8, 192}, arialFont(11));
    edtMemo = new QLineEdit(pnlCheck);
    edtMemo->setObjectName(QStringLiteral("edtMemo"));
    edtMemo->setGeometry(46, 188, 230, 22);

    caption(pnlCheck, QStringLiteral("Signature"), {290, 192}, arialFont(11));
    edtSignature = new QLineEdit(QString::fromLatin1(kSignatureText), pnlCheck);
    edtSignature->setObjectName(QStringLiteral("edtSignature"));
    // Cursor at 0 so a signature text longer than the field shows its beginning.
    edtSignature->setCursorPosition(0);
    edtSignature->setGeometry(340, 188, 252, 22);
    // The picture covers the area above the signature line (y 145 to 212), scaled to fit and with
    // a see-through background, so the lines under it stay visible.
    imgSignature = new QLabel(pnlCheck);
    imgSignature->setObjectName(QStringLiteral("imgSignature"));
    imgSignature->setGeometry(370, 145, 200, 67);
    imgSignature->setScaledContents(true);
    imgSignature->setAttribute(Qt::WA_TranslucentBackground);
    imgLine = new QLabel(pnlCheck);
    imgLine->setObjectName(QStringLiteral("imgLine"));
    imgLine->setPixmap(underlinePicture());
    imgLine->setGeometry(340, 212, 250, 3);
    // Holds the decoded signature picture without ever being shown.
    dbSignatureGraphic = new QLabel(pnlCheck);
    dbSignatureGraphic->setObjectName(QStringLiteral("dbSignatureGraphic"));
    dbSignatureGraphic->hide();

    // placeMicrLine matches these names against the names WriterMicrLabels returns; a label whose
    // name it does not return is never filled. Index 1 is the routing code and index 3 the account
    // number, as the tooltips below assume.
    const char* micrNames[] = {"lblMicrCode1",       "dblblRouteCode",     "lblMicrCodeRouteEnd",
                               "dblblAccountNumber", "lblMicrCodeAcctEnd", "lblMicrCode4",
                               "lblCheckNumber",     "lblMicrCodeNumEnd"};
    for (const char* name : micrNames) {
        auto* t = named(new MicrText(WriterMicr::kFontPixels, pnlCheck), name);
        // Every MICR label sits at y 241 in the panel; placeMicrLine changes only the x.
        t->move(0, 241);
        m_micr.append(t);
    }
    m_micr[1]->setToolTip(QStringLiteral("Bank Routing Code"));
    m_micr[3]->setToolTip(QStringLiteral("Account Number"));
    placeMicrLine();

    // Below the check.
    caption(this, QStringLiteral("Send to:"), {22, 372}, arialFont(12));
    // The placeholder has no '@', which is what edtEmailAddressEnter uses to clear it on focus.
    edtEmailAddress = new QLineEdit(QStringLiteral("Enter Recipient's email address here"), this);
    edtEmailAddress->setObjectName(QStringLiteral("edtEmailAddress"));
    edtEmailAddress->setToolTip(QStringLiteral("click in here to enter the Payee's email address"));
    edtEmailAddress->setGeometry(80, 368, 330, 24);
    edtEmailAddress->installEventFilter(this);

    // Tab order on the face: number, date, payee, memo, amount, signature text.
    setTabOrder(edtCheckNumber, edtCheckDate);
    setTabOrder(edtCheckDate, edtPayee);
    setTabOrder(edtPayee, edtMemo);
    setTabOrder(edtMemo, edtAmount);
    setTabOrder(edtAmount, edtSignature);
    setTabOrder(edtSignature, edtEmailAddress);
}

void TfrmMain::buildCommands() {
    caption(this, QStringLiteral("Select Bank Account"), {22, 66}, arialFont(12));
    auto* prev = new ClickLabel(QStringLiteral("< Prev"), this);
    prev->setObjectName(QStringLiteral("lblPrev"));
    prev->setGeometry(150, 66, 50, 16);
    auto* next = new ClickLabel(QStringLiteral("Next >"), this);
    next->setObjectName(QStringLiteral("llblNext"));
    next->setGeometry(205, 66, 50, 16);
    // Prev and Next step the account table's current row and do nothing before a data module is
    // set.
    connect(prev, &ClickLabel::clicked, this, [this] {
        runCommand(this, [this] {
            if (m_data)
                m_data->tblSourceAccount().prior();
        });
    });
    connect(next, &ClickLabel::clicked, this, [this] {
        runCommand(this, [this] {
            if (m_data)
                m_data->tblSourceAccount().next();
        });
    });

    // One send action is shared by the side button and the large button under the check.
    auto send = [this] { runCommand(this, [this] { ValidateAndSend(); }); };
    auto* btnSend = placedButton(this, "btnSend", QStringLiteral("Send Check"), {634, 88, 120, 28},
                                 QStringLiteral("saves check and send it"));
    connect(btnSend, &QPushButton::clicked, this, send);
    auto* btnNewCheck =
        placedButton(this, "btnNewCheck", QStringLiteral("New Check"), {634, 122, 120, 28});
    connect(btnNewCheck, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { NewCheck(); }); });
    placedButton(this, "btnList", QStringLiteral("List"), {634, 156, 120, 28},
                 QStringLiteral("show all your checks")); // does nothing
    auto* design =
        placedButton(this, "btnCheckDesign", QStringLiteral("Check Design"), {634, 190, 120, 28},
                     QStringLiteral("not available in the personal edition"));
    design->setEnabled(false);
    auto* batch = placedButton(this, "btnBatchOperations", QStringLiteral("Batch Operations"),
                               {634, 224, 120, 28});
    batch->setEnabled(false);
    for (auto* b : {design, batch})
        connect(b, &QPushButton::clicked, this,
                [this] { Dialogs::message(this, Dialogs::Icon::Information, {}, QString()); });
    auto* save = placedButton(this, "btnSave", QStringLiteral("Save"), {634, 258, 120, 28});
    // Save and Delete are wired but hidden.
    save->hide();
    connect(save, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { SaveCheck(); }); });
    auto* del = placedButton(this, "btnDelete", QStringLiteral("Delete"), {634, 292, 120, 28});
    del->hide();
    connect(del, &QPushButton::clicked, this, [this] {
        runCommand(this, [this] {
            m_data->deleteLastCheckRow();
            ResetCheckForm();
        });
    });

    auto* send2 = placedButton(this, "btnSend2", QStringLiteral("Send Check"), {430, 362, 191, 40});
    QFont big = send2->font();
    big.setPixelSize(16);
    big.setBold(true);
    send2->setFont(big);
    connect(send2, &QPushButton::clicked, this, send);

    // Sending later is not offered; the controls stay hidden.
    auto* later =
        caption(this, QStringLiteral("Date and Time to send this:"), {22, 410}, arialFont(11));
    later->setObjectName(QStringLiteral("lblSendLater"));
    later->hide();
    auto* chkLater = new QCheckBox(QStringLiteral("Send this check later?"), this);
    chkLater->setObjectName(QStringLiteral("chkSendLater"));
    chkLater->hide();
    auto* whenLater = new QDateTimeEdit(this);
    whenLater->setObjectName(QStringLiteral("edtDateTimeToSend"));
    whenLater->hide();
}

// ---- Settings

void TfrmMain::LoadSettings() {
    // The version label is set before the settings load. Incomplete mail settings only raise the
    // flag here; FormShow decides what to show.
    lblVersion->setText(Version::labelText());
    m_settings.load();
    if (m_settings.mailIncomplete())
        m_settingsIncomplete = true;
}

// Built fresh from the settings record on each call, with the timeout taken from this window
// rather than from the settings.
SmtpAccount TfrmMain::smtpAccount() const {
    SmtpAccount a = SmtpAccountFromSettings(m_settings.record());
    a.timeoutMs = m_mailTimeoutMs;
    return a;
}

// ---- Window events

void TfrmMain::showEvent(QShowEvent* event) {
    SkinnedWindow::showEvent(event);
    // The flag makes FormShow run only after the first show; later shows, such as restoring from
    // minimized, do not repeat it.
    if (!m_formShowQueued) {
        m_formShowQueued = true;
        // After the window is on screen, so that the boxes it may show sit over it.
        QTimer::singleShot(0, this, [this] { runCommand(this, [this] { FormShow(); }); });
    }
}

void TfrmMain::changeEvent(QEvent* event) {
    SkinnedWindow::changeEvent(event);
    // Runs on activation changes only when this window has just become the active one, not when it
    // loses activation.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // The ignored event keeps the window open; ValidateAndSend reads m_closeAfterSend when the
    // send ends and closes then.
    if (m_sending) {
        // Closing during a send cancels it; the window closes once the send has reported.
        m_closeAfterSend = true;
        m_transport.cancel();
        event->ignore();
        return;
    }
    // Account changes typed but not saved are kept rather than lost with the program.
    runCommand(this, [this] {
        if (m_data)
            m_data->tblSourceAccount().checkBrowseMode();
    });
    try {
        SaveWindowPlacement(QStringLiteral("Drafton"), {saveGeometry(), {}});
    } catch (const Error&) {
        // Not remembering the place is no reason to keep the program from closing.
    }
    SkinnedWindow::closeEvent(event);
    // The other windows close with the main window.
    for (QWidget* w : std::initializer_list<QWidget*>{m_accountEdit, m_settingsWindow})
        if (w)
            w->close();
}

// Focus entering the payee or email field clears its placeholder. The event is always passed on,
// so the field still takes focus as usual.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == edtPayee)
            edtPayeeEnter();
        else if (watched == edtEmailAddress)
            edtEmailAddressEnter();
    }
    return SkinnedWindow::eventFilter(watched, event);
}

// The flag is cleared, then LoadAccountIntoCheck may set it again when the account has no first
// name line. In that case the settings window opens and a warning follows. NextCheckNumber and
// LoadAccountIntoCheck run before the two blocks are shown because those blocks read the check
// record.
void TfrmMain::FormShow() {
    m_settingsIncomplete = false;
    NextCheckNumber();
    LoadAccountIntoCheck();
    ShowPayerBlock();
    ShowBankBlock();
    edtPayee->setFocus();
    if (m_upgrade)
        m_upgrade->checkAndShow(Clock::current().now().date());
    if (m_settingsIncomplete) {
        if (m_settingsWindow)
            m_settingsWindow->ShowNonModal(this);
        Dialogs::message(this, Dialogs::Icon::Warning, {},
                         QStringLiteral("One or more settings need to be entered before you\r\n"
                                        "can effectively use this software."));
    }
    m_formShown = true;
}

void TfrmMain::FormActivate() {
    // The tables stay open for the life of the program; nothing to reconnect.
}

// ---- The account step

void TfrmMain::accountDataChanged() {
    LoadAccountIntoCheck();
    ShowPayerBlock();
    ShowBankBlock();
    placeMicrLine();
    showSignature();
}

// Copies the current account into the check record and shows the two bank numbers. An empty first
// account name only sets the flag, which FormShow alone acts on.
void TfrmMain::LoadAccountIntoCheck() {
    if (!m_data)
        return;
    const AccountValues a = m_data->accountValues();
    ApplyAccountToRecord(*m_check, a);
    dbLbBankNum1->setText(a.BankNum1);
    dbLblBankNum2->setText(a.BankNum2);
    if (m_check->AccountName1.length == 0)
        m_settingsIncomplete = true;
}

void TfrmMain::ShowPayerBlock() {
    memoPayerInfo1->setPlainText(PayerBlockText(AccountValuesFromRecord(*m_check)));
    // Moves the cursor to the start so the top lines of a block taller than the memo stay in view.
    memoPayerInfo1->moveCursor(QTextCursor::Start);
    memoPayerInfo1->ensureCursorVisible();
}

void TfrmMain::ShowBankBlock() {
    memoPayerBankInfo->setPlainText(BankBlockText(AccountValuesFromRecord(*m_check)));
}

// With no data module, route and account are empty and only the check number is laid out. Each
// label WriterMicrLabels returns sets the text and rounded x of the face label with the same name;
// y stays fixed.
void TfrmMain::placeMicrLine() {
    const QString route =
        m_data ? m_data->tblSourceAccount().fieldValue(QStringLiteral("RouteCode")).toString()
               : QString();
    const QString account =
        m_data ? m_data->tblSourceAccount().fieldValue(QStringLiteral("AccountNumber")).toString()
               : QString();
    const QList<MicrLabel> labels = WriterMicrLabels(route, account, edtCheckNumber->value());
    for (const MicrLabel& l : labels) {
        for (MicrText* t : m_micr) {
            if (t->objectName() == l.name) {
                t->setText(l.text);
                t->move(qRound(l.x), t->y());
            }
        }
    }
}

// An empty SignatureGraphic field leaves a null pixmap, and SignatureOverlay still receives the
// empty bytes. ShowSignatureGraphic chooses between the picture with its underline and the typed
// signature text; only one of the two is visible at a time.
void TfrmMain::showSignature() {
    if (!m_data)
        return;
    const QByteArray bmp =
        m_data->tblSourceAccount().fieldValue(QStringLiteral("SignatureGraphic")).toByteArray();
    QPixmap pm;
    if (!bmp.isEmpty())
        pm.loadFromData(bmp);
    dbSignatureGraphic->setPixmap(pm);
    // Drawn over the amount-in-words line: the paper of the picture lets the line show through.
    imgSignature->setPixmap(QPixmap::fromImage(SignatureOverlay(bmp)));
    const bool picture =
        m_data->tblSourceAccount().fieldValue(QStringLiteral("ShowSignatureGraphic")).toBool();
    imgSignature->setVisible(picture);
    edtSignature->setVisible(!picture);
    imgLine->setVisible(picture);
}

// Does nothing while no editor window is set. Otherwise it shows the editor, brings it to the
// front and gives it focus, even if it was already open.
void TfrmMain::OpenAccountEditor() {
    if (m_accountEdit) {
        m_accountEdit->show();
        m_accountEdit->raise();
        m_accountEdit->activateWindow();
    }
}

// ---- Editing the check

void TfrmMain::edtAmountChange() {
    // The record takes the amount converted by AmountToMoney, while the words line is built from
    // the same amount as a double.
    const double amount = edtAmount->value();
    m_check->CheckAmount = AmountToMoney(amount);
    lblCurrency->setText(DefaultNumWords.AmountToWords(amount, false));
}

void TfrmMain::edtCheckNumberChange() {
    m_check->CheckNumber = edtCheckNumber->value();
    placeMicrLine();
}

void TfrmMain::edtPayeeEnter() {
    // Any text containing "XXX", not just the placeholder, is cleared on focus.
    if (edtPayee->text().contains(QLatin1String("XXX")))
        edtPayee->clear();
}

void TfrmMain::edtEmailAddressEnter() {
    // Any text without '@' is cleared on focus, including a partly typed address.
    if (!edtEmailAddress->text().contains(u'@'))
        edtEmailAddress->clear();
}

// The signal blocker stops setValue from running edtCheckNumberChange on its own. The one direct
// call after it then updates the record and the MICR line exactly once.
void TfrmMain::NextCheckNumber() {
    if (!m_data)
        return;
    const int n = m_data->NextCheckNumber();
    m_check->CheckNumber = n;
    const QSignalBlocker block(edtCheckNumber);
    edtCheckNumber->setValue(n);
    edtCheckNumberChange();
}

void TfrmMain::NewCheck() {
    // The register's number already skips the fee check's; the reset's + 1 is replaced by it.
    ResetCheckForm();
    NextCheckNumber();
}

void TfrmMain::ResetCheckForm() {
    // Not blocked, so valueChanged runs edtCheckNumberChange and the record and MICR line follow
    // the new number.
    edtCheckNumber->setValue(edtCheckNumber->value() + 1);
    edtAmount->setValue(0);
    edtAmountChange();
    edtMemo->clear();
    edtSignature->clear();
    edtPayee->setText(QStringLiteral("XXX - Click here to enter Payee's Name"));
    edtEmailAddress->setText(QStringLiteral("Enter Recipient's email address here"));
}

// The date falls back to today when the date edit holds no valid date. Email and payee are taken
// as typed, placeholders included. The shared BuildCheckRecord fills both the check and the fee
// record from these values, and the values are returned for ValidateCheck.
CheckEditorValues TfrmMain::BuildCheckRecord() {
    // Whatever is typed but not yet taken by the spin box counts.
    edtCheckNumber->interpretText();
    CheckEditorValues v;
    v.checkNumber = edtCheckNumber->value();
    v.amount = edtAmount->value();
    v.memo = edtMemo->text();
    v.date = edtCheckDate->date().isValid() ? edtCheckDate->date() : Clock::current().now().date();
    v.email = edtEmailAddress->text();
    v.payee = edtPayee->text();
    ::BuildCheckRecord(*m_check, *m_fee, v);
    return v;
}

void TfrmMain::ValidateAndSend() {
    const CheckEditorValues typed = BuildCheckRecord();
    // On a problem, the error is shown and focus moves to the field concerned; account problems
    // move no focus. Nothing is sent.
    if (const auto problem = ValidateCheck(*m_check, typed, m_data->accountValues())) {
        Dialogs::message(this, Dialogs::Icon::Error, {}, problem->text);
        switch (problem->field) {
        case CheckProblem::Field::Amount:
            edtAmount->setFocus();
            break;
        case CheckProblem::Field::Email:
            edtEmailAddress->setFocus();
            break;
        case CheckProblem::Field::Payee:
            edtPayee->setFocus();
            break;
        case CheckProblem::Field::Number:
            edtCheckNumber->setFocus();
            break;
        case CheckProblem::Field::Memo:
            edtMemo->setFocus();
            break;
        case CheckProblem::Field::Account:
            break;
        }
        return;
    }

    SmtpAccount account = smtpAccount();
    ApplySmtpDefaults(account);
    {
        SettingsStore store;
        ClearTextConsent::confirm(
            store, account.security, SmtpSendsPassword(account), QStringLiteral("SMTP"),
            account.host, SmtpPort(account), [this](const QString& question) {
                return Dialogs::okCancel(this, Dialogs::Icon::Warning, {}, question);
            });
    }
    SendResult result;
    {
        // m_sending stays true for the whole block and goes back to its old value when the block
        // is left, by an exception too. closeEvent reads it to turn a close into a cancel.
        const QScopedValueRollback sending(m_sending, true);
        // While the mails go, the window stays responsive: the check and its commands wait (the
        // send reads the check), a small window says what is happening and offers Cancel, and
        // EXIT or closing cancels the send too.
        QList<QWidget*> held;
        // Only direct children that are enabled now are disabled and remembered. Restoring them
        // therefore leaves the Check Design and Batch Operations buttons disabled. EXIT stays
        // usable so it can cancel the send through closeEvent.
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isEnabled() && child->objectName() != QLatin1String("btnExit")) {
                child->setEnabled(false);
                held << child;
            }
        const auto restore = qScopeGuard([&held] {
            for (QWidget* child : held)
                child->setEnabled(true);
        });
        // The progress window lives on the stack and goes away when the block ends; its label and
        // button are its children and go with it.
        QWidget progress(this, Qt::Tool);
        progress.setObjectName(QStringLiteral("frmSending"));
        progress.setWindowTitle(QStringLiteral("Sending"));
        auto* layout = new QVBoxLayout(&progress);
        auto* what = new QLabel(QStringLiteral("Sending the fee mail and the check mail to %1 "
                                               "through %2...")
                                    .arg(m_check->EmailAddress1.text(), account.host),
                                &progress);
        what->setObjectName(QStringLiteral("lblSending"));
        layout->addWidget(what);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), &progress);
        cancel->setObjectName(QStringLiteral("btnCancelSend"));
        layout->addWidget(cancel, 0, Qt::AlignRight);
        // Cancel disables itself after the first press; the transport is asked to stop.
        connect(cancel, &QPushButton::clicked, &progress, [this, cancel] {
            cancel->setEnabled(false);
            m_transport.cancel();
        });
        // Clears any cancel left from an earlier send, so it cannot stop this one at once.
        m_transport.resetCancel();
        progress.show();
        CheckDispatch dispatch(*m_data, m_cipher, m_transport);
        // Mail work runs off the GUI thread while all events keep being processed, which keeps the
        // window and its Cancel button responding.
        dispatch.setMailRunner(
            [](const std::function<void()>& work) { RunOffThread(work, QEventLoop::AllEvents); });
        try {
            result = dispatch.Send(*m_check, *m_fee, m_outFolder, edtMemo->text(),
                                   edtSignature->text(), account);
        } catch (...) {
            // The host and user the send used are recorded even on failure. The scope guard and
            // the rollback of m_sending still run as the exception leaves the block, so the queued
            // close later finds no send under way and closes normally.
            m_settings.record().SMTP = account.host;
            m_settings.record().UserID = account.userId;
            // Closing was asked for during the send: it happens after the failure is shown.
            if (std::exchange(m_closeAfterSend, false))
                QTimer::singleShot(0, this, &QWidget::close);
            throw;
        }
    }
    // The host and user name the send used stand in the record until the next load.
    m_settings.record().SMTP = account.host;
    m_settings.record().UserID = account.userId;
    // The paths of the two files the dispatch wrote are kept.
    m_checkPath = result.checkPath;
    m_feePath = result.feePath;
    if (m_sendStatus)
        m_sendStatus->ShowStatus(*m_check, *m_fee);
    // After a successful send the face moves on to a new check, and only then is a close asked for
    // during the send carried out.
    NewCheck();
    if (std::exchange(m_closeAfterSend, false))
        close();
}

// Saves the current face as a check row without running ValidateCheck first.
void TfrmMain::SaveCheck() {
    BuildCheckRecord();
    m_data->AppendCheckRow(*m_check, edtMemo->text(), edtSignature->text());
}
