/*
 * Builds the receiver's main window at fixed positions and shows the current row of the data
 * module's check table on it, with the view's place in the list. Every change the data module
 * signals redraws the row through CheckRecvSourceDataChange, and m_rowsDrawn counts those draws so
 * the constructor and FormShow know whether a row is drawn already. On the first show the
 * command-line file and the inbox are taken in through CheckIntake; Check Mail does the same for
 * mail fetched on a worker thread. Print runs the unprinted checks through a print target, and
 * Endorsement prints that many endorsement pages.
 */
#include "TfrmCashelMain.h"

#include "BrowserText.h"
#include "CheckIntake.h"
#include "Command.h"
#include "Dialogs.h"
#include "Labels.h"
#include "MicrText.h"
#include "PrintRun.h"
#include "SkinnedWindow.h"
#include "TfrmCashelSettings.h"
#include "TfrmPrintSettings.h"
#include "TfrmUpgrade.h"
#include "Widgets.h"
#include "bankcodes/MicrLine.h"
#include "core/Clock.h"
#include "core/Error.h"
#include "core/ServiceConfig.h"
#include "core/Version.h"
#include "mail/ClearTextConsent.h"
#include "record/AccountBlocks.h"
#include "settings/ProgramSettings.h"

#include <QApplication>
#include <QBitmap>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace {
// Sizes the widget to its contents before moving it, so its text must be set before this call.
template <typename W>
W* place(W* widget, const char* name, int left, int top) {
    widget->setObjectName(QLatin1String(name));
    widget->adjustSize();
    widget->move(left, top);
    return widget;
}

// A bound label whose right edge stays at `right`.
QLabel* rightAligned(QWidget* parent, const char* name, int right, int top) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A fixed 160-pixel box ending at `right`: right 585 gives x 425 to 585, with the text against
    // its right edge.
    l->setGeometry(right - 160, top, 160, 16);
    return l;
}

QFrame* underline(QWidget* parent, int left, int top, int width) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setGeometry(left, top, width, 1);
    return line;
}

const QString kEndorseQuestion = QStringLiteral(
    "Please re-insert the checks in the printer to print on the\r\nreverse side.\r\n\r\nTurn the "
    "sheets over from top to bottom, not from left to right: the edge marked \"this edge in "
    "first\" now goes into the printer last, and the printed side faces the other way than "
    "before.\r\n\r\nClick OK when ready, or CANCEL to not print the endorsement.");
} // namespace

TfrmCashelMain::TfrmCashelMain(const Parts& parts, const QString& argument, QWidget* parent)
    : SkinnedWindow(QSize(787, 506), QColor(70, 110, 70), parent), m_settings(parts.settings),
      m_data(&parts.data), m_intake(&parts.intake), m_fetch(parts.fetch),
      m_inFolder(parts.inFolder), m_argument(argument) {
    setObjectName(QStringLiteral("frmCashelMain"));
    setWindowTitle(QStringLiteral("Cashel >> Norvane"));
    setFont(arialFont(11));
    buildWindow();
    m_lblVersion->setText(Version::labelText());
    m_lblVersion->adjustSize();
    // Connected before filtering, so a move that filtering makes is drawn by the handler.
    connect(m_data, &TdataCashel::CheckRecvSourceDataChange, this,
            &TfrmCashelMain::CheckRecvSourceDataChange);
    // The table as it is shown, filtered, drawn once: by the move filtering makes, if any.
    const quint64 drawn = m_rowsDrawn;
    m_data->tblCheckRecv().setFiltered(m_chkShowOnlyUnprinted->isChecked());
    // No draw counted means filtering did not move the cursor, so the row is drawn here; either
    // way it is drawn once.
    if (m_rowsDrawn == drawn)
        CheckRecvSourceDataChange();
    // FormShow compares against this to see whether a change came after construction.
    m_rowsDrawnWhenCreated = m_rowsDrawn;
}

TfrmCashelMain::~TfrmCashelMain() = default;

void TfrmCashelMain::setWindows(TfrmCashelSettings* settings, TfrmPrintSettings* printSettings,
                                TfrmUpgrade* upgrade) {
    // Given after construction because these windows are built with the main window as their
    // parent; until then the menu actions do nothing.
    m_frmSettings = settings;
    m_frmPrintSettings = printSettings;
    m_frmUpgrade = upgrade;
}

bool TfrmCashelMain::SaveSettings() {
    return runCommand(this, [this] { m_settings.save(); });
}

void TfrmCashelMain::buildWindow() {
    auto* title = new ShadowLabel(QStringLiteral("Cashel ™"), this);
    title->setFont(arialFont(19, true));
    place(title, "lblDrafton1", 24, 16);

    m_lblVersion = new ShadowLabel(QStringLiteral("Version"), this);
    m_lblVersion->setFont(arialFont(11, true));
    place(m_lblVersion, "lblVersion", 21, 476);

    auto* web = new WebLinkLabel(QStringLiteral("Norvane"),
                                 QUrl(QStringLiteral("http://") + ServiceConfig::webSite()), this);
    web->setToolTip(QStringLiteral("Clicke to go to Norvane Web Site"));
    web->setFont(arialFont(13, true));
    place(web, "lblWeb", 600, 20);

    auto* imgClose = new ClickLabel(QString(), this);
    imgClose->setPixmap(CloseButtonPicture(17));
    imgClose->setToolTip(QStringLiteral("Close Cashel"));
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setGeometry(742, 14, 17, 17);
    connect(imgClose, &ClickLabel::clicked, this, &QWidget::close);

    m_lblShowCheckN = new QLabel(PositionText(1, 1), this);
    m_lblShowCheckN->setFixedWidth(300);
    place(m_lblShowCheckN, "lblShowCheckN", 157, 44);

    const std::pair<const char*, const char*> nav[] = {
        {"lblFirst", "First"}, {"lblPrev", "Prev"}, {"lblNext", "Next"}, {"lblLast", "Last"}};
    const int navLeft[] = {589, 629, 669, 717};
    // The four arrays are parallel: index i gives one label's name, text, left edge and the cursor
    // move it makes.
    void (TableCursor::*moves[])() = {&TableCursor::first, &TableCursor::prior, &TableCursor::next,
                                      &TableCursor::last};
    for (int i = 0; i < 4; ++i) {
        auto* l = new ClickLabel(QLatin1String(nav[i].second), this);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::blue);
        l->setPalette(pal);
        place(l, nav[i].first, navLeft[i], 44);
        // The member pointer is captured by value, so each label keeps its own move.
        connect(l, &ClickLabel::clicked, this, [this, step = moves[i]] { navigate(step); });
    }

    buildCheckPanel();

    m_chkShowOnlyUnprinted = new QCheckBox(QStringLiteral("Show Only Unprinted Checks?"), this);
    m_chkShowOnlyUnprinted->setChecked(true);
    place(m_chkShowOnlyUnprinted, "chkShowOnlyUnprinted", 568, 336);
    connect(m_chkShowOnlyUnprinted, &QCheckBox::toggled, this,
            &TfrmCashelMain::chkShowOnlyUnprintedChange);

    auto* btnGetMail =
        placedButton(this, "btnGetMail", QStringLiteral("Check Mail"), {32, 80, 100, 25});
    btnGetMail->setToolTip(QStringLiteral("Check your email for new checks\n"
                                          "Hold Shift while clicking to read every message again"));
    connect(btnGetMail, &QPushButton::clicked, this, &TfrmCashelMain::btnGetMailClick);
    m_btnPrintCheck =
        placedButton(this, "btnPrintCheck", QStringLiteral("Print"), {32, 136, 100, 25});
    m_btnPrintCheck->setToolTip(QStringLiteral("Print all unprinted checks"));
    connect(m_btnPrintCheck, &QPushButton::clicked, this, &TfrmCashelMain::btnPrintCheckClick);
    m_btnEndorse =
        placedButton(this, "btnEndorse", QStringLiteral("Endorsement"), {32, 168, 100, 25});
    // Enabled only after a print run has printed at least one page.
    m_btnEndorse->setEnabled(false);
    connect(m_btnEndorse, &QPushButton::clicked, this, &TfrmCashelMain::btnEndorseClick);

    auto* btnSettings =
        placedButton(this, "btnSettings", QStringLiteral("Settings"), {432, 448, 100, 40});
    placedButton(this, "btnHelp", QStringLiteral("Help"), {540, 448, 100, 40});
    auto* btnExit = placedButton(this, "btnExit", QStringLiteral("EXIT"), {648, 448, 100, 40});
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);

    m_popupMenuSettings = new QMenu(this);
    m_popupMenuSettings->setObjectName(QStringLiteral("PopupMenuSettings"));
    QAction* mail = m_popupMenuSettings->addAction(QStringLiteral("Mail Settings"));
    mail->setObjectName(QStringLiteral("mnuMailSettings"));
    connect(mail, &QAction::triggered, this, [this] {
        // The window may not be set yet, so a missing one is skipped.
        if (m_frmSettings)
            m_frmSettings->showOver(this);
    });
    QAction* print = m_popupMenuSettings->addAction(QStringLiteral("Print Settings"));
    print->setObjectName(QStringLiteral("mnuPrintSettings"));
    connect(print, &QAction::triggered, this, [this] {
        if (m_frmPrintSettings)
            m_frmPrintSettings->showOver(this);
    });
    m_popupMenuSettings->addAction(QStringLiteral("Bank Settings"))
        ->setObjectName(QStringLiteral("mnuBankSettings"));
    connect(btnSettings, &QPushButton::clicked, this, [this, btnSettings] {
        // The menu opens at the button's top-left corner, mapped to screen coordinates.
        m_popupMenuSettings->popup(btnSettings->mapToGlobal(QPoint(0, 0)));
    });
}

void TfrmCashelMain::buildCheckPanel() {
    m_pnlCheck = new QFrame(this);
    m_pnlCheck->setObjectName(QStringLiteral("pnlCheck"));
    m_pnlCheck->setGeometry(152, 64, 601, 265);
    m_pnlCheck->setFrameStyle(QFrame::Panel | QFrame::Raised);
    fillSilver(m_pnlCheck);
    QPalette silver = m_pnlCheck->palette();
    // Base is what the memos fill with, so they match the panel; their text is black.
    silver.setColor(QPalette::Base, QColor(192, 192, 192));
    silver.setColor(QPalette::WindowText, Qt::black);
    silver.setColor(QPalette::Text, Qt::black);
    m_pnlCheck->setPalette(silver);
    QWidget* p = m_pnlCheck;

    auto memo = [p](const char* name, int left) {
        auto* m = new QPlainTextEdit(p);
        m->setObjectName(QLatin1String(name));
        m->setReadOnly(true);
        m->setFrameShape(QFrame::NoFrame);
        m->setFont(arialFont(11));
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // No wrapping and no scroll bars: a line longer than the box is cut at its edge.
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        m->setGeometry(left, 8, 169, 89);
        return m;
    };
    m_memoAccount = memo("memoAccount", 8);
    m_memoBankInfo = memo("memoBankInfo", 184);

    auto centred = [p](const char* name, int left, int top) {
        auto* l = new QLabel(p);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(left, top, 73, 14);
        return l;
    };
    m_dbBankNum1 = centred("dbBankNum1", 392, 16);
    underline(p, 389, 32, 70);
    m_dbBankNum2 = centred("dbBankNUm2", 392, 32);

    caption(p, QStringLiteral("Check Number"), {501, 8}, arialFont(11, true));
    m_dbCheckNumber = rightAligned(p, "dbCheckNumber", 585, 24);
    caption(p, QStringLiteral("Check Date"), {517, 48}, arialFont(11, true));
    m_dbCheckDate = rightAligned(p, "dbCheckDate", 585, 64);
    caption(p, QStringLiteral("Amount"), {535, 88}, arialFont(11, true));
    m_dbCheckAmount = rightAligned(p, "dbCheckAmount", 585, 104);

    caption(p, QStringLiteral("Pay to the Order of"), {13, 102}, arialFont(11, true));
    // Long texts shrink to their places, then are cut, as on the printed check.
    m_dbPayeeName = new ShrinkLabel(p);
    m_dbPayeeName->setSmallestPixelSize(9);
    m_dbPayeeName->setObjectName(QStringLiteral("dbPayeeName"));
    m_dbPayeeName->setFont(arialFont(13));
    m_dbPayeeName->setGeometry(27, 120, 440, 16);
    underline(p, 24, 136, 449);

    m_dbAmountText = new ShrinkLabel(p);
    m_dbAmountText->setObjectName(QStringLiteral("dbAmountText"));
    m_dbAmountText->setFont(arialFont(13, true));
    m_dbAmountText->setGeometry(28, 152, 565, 18);

    caption(p, QStringLiteral("Memo"), {13, 192}, arialFont(11, true));
    m_dbCheckMemo1 = new ShrinkLabel(p);
    m_dbCheckMemo1->setSmallestPixelSize(9);
    m_dbCheckMemo1->setObjectName(QStringLiteral("dbCheckMemo1"));
    m_dbCheckMemo1->setFont(arialFont(13));
    m_dbCheckMemo1->setGeometry(25, 208, 200, 16);
    underline(p, 24, 224, 201);

    auto* sig = caption(p, QStringLiteral("Signature"), {277, 192}, arialFont(11, true));
    sig->setFixedWidth(68);
    sig->setAlignment(Qt::AlignHCenter);
    m_imgSignature = new QLabel(p);
    m_imgSignature->setObjectName(QStringLiteral("imgSignature"));
    m_imgSignature->setScaledContents(true);
    m_imgSignature->setAttribute(Qt::WA_TranslucentBackground);
    m_imgSignature->setGeometry(336, 184, 253, 65);
    // Hidden until a row carries a signature picture; the account name in script stands in until
    // then.
    m_imgSignature->hide();
    m_dbSignature = new ShrinkLabel(p);
    m_dbSignature->setSmallestPixelSize(14);
    m_dbSignature->setObjectName(QStringLiteral("dbSignature"));
    QFont script;
    // The first of the two families that is installed is used.
    script.setFamilies({QStringLiteral("Rage Italic LET"), QStringLiteral("Dancing Script")});
    script.setPixelSize(27);
    m_dbSignature->setFont(script);
    m_dbSignature->setGeometry(305, 200, 288, 34);
    underline(p, 296, 232, 297);

    // Only the vertical place set here lasts; each row moves the MICR texts to their own x.
    m_dbLblCheckNumber = new MicrText(ReceiverMicr::kFontPixels, p);
    m_dbLblCheckNumber->setObjectName(QStringLiteral("dbLblCheckNumber"));
    m_dbLblCheckNumber->move(62, 248);
    m_dblblRouteCode = new MicrText(ReceiverMicr::kFontPixels, p);
    m_dblblRouteCode->setObjectName(QStringLiteral("dblblRouteCode"));
    m_dblblRouteCode->move(254, 249);
    m_dblblAccountNumber = new MicrText(ReceiverMicr::kFontPixels, p);
    m_dblblAccountNumber->setObjectName(QStringLiteral("dblblAccountNumber"));
    m_dblblAccountNumber->move(374, 249);
    // The fixed transit symbol at 398 would overprint any account number longer than two
    // characters, so the line ends with the account number's own on-us symbol.
}

void TfrmCashelMain::showEvent(QShowEvent* event) {
    SkinnedWindow::showEvent(event);
    // FormShow runs on the first show only, not again when the window is restored or shown again.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TfrmCashelMain::FormShow() {
    // A new session starts with nothing to endorse.
    m_printedCount = 0;
    m_btnEndorse->setEnabled(false);

    // Files that do not open are told of once, together, when the window is up.
    QStringList failedFiles;
    QStringList failedLines;
    // Each file's failures become one entry: its path in failedFiles and its name followed by its
    // messages in failedLines, the two kept in the same order.
    const auto take = [&](const QString& path) {
        QStringList failures;
        takeIn(path, failures);
        if (failures.isEmpty())
            return;
        failedFiles << path;
        failedLines << QFileInfo(path).fileName() + QStringLiteral(":\r\n") +
                           failures.join(QStringLiteral("\r\n"));
    };
    // The command-line file is taken only when IsCheckFileArgument accepts it.
    if (IsCheckFileArgument(m_argument))
        take(m_argument);
    // The inbox is listed once, after the command-line file has been taken up.
    QStringList skipped;
    for (const QString& path :
         InboxCheckFiles(m_inFolder, [&skipped](const QString& line) { skipped << line; }))
        take(path);
    if (!skipped.isEmpty() || !failedFiles.isEmpty())
        QTimer::singleShot(0, this, [this, skipped, failedFiles, failedLines] {
            if (!skipped.isEmpty())
                Dialogs::message(this, Dialogs::Icon::Warning, {}, skipped.join(QLatin1Char('\n')));
            if (!failedFiles.isEmpty())
                offerToMoveAside(failedFiles, failedLines);
        });

    TableCursor& table = m_data->tblCheckRecv();
    // Opened only when nothing above has opened it.
    if (!table.isOpen())
        table.open();
    table.setFiltered(m_chkShowOnlyUnprinted->isChecked());
    // Both cursors opened on their first rows; only a change since (a check taken in) moves
    // them, and every change of the table draws its row.
    if (m_rowsDrawn != m_rowsDrawnWhenCreated) {
        table.first();
        m_data->qryCheckRecv().first();
    }
    // Every move and change of the table above has drawn its row already (it signals them all);
    // only the view's position is left.
    setPositionText();

    // The upgrade notice gets today's date from the program's clock.
    if (m_frmUpgrade)
        m_frmUpgrade->checkAndShow(Clock::current().now().date());
}

void TfrmCashelMain::offerToMoveAside(const QStringList& files, const QStringList& lines) {
    // Only the inbox's files are moved; a file handed over on the command line stays where
    // the user has it.
    const QString inbox = QDir(m_inFolder).absolutePath() + QLatin1Char('/');
    QStringList waiting;
    for (const QString& f : files)
        if (QFileInfo(f).absoluteFilePath().startsWith(inbox))
            waiting << f;
    const QString list = QStringLiteral("These files could not be taken in:\r\n\r\n") +
                         lines.join(QStringLiteral("\r\n\r\n"));
    // With nothing to move, the failures are only reported.
    if (waiting.isEmpty()) {
        Dialogs::error(this, list);
        return;
    }
    if (Dialogs::okCancel(this, Dialogs::Icon::Warning, {},
                          list + QStringLiteral("\r\n\r\nMove the files waiting in In into the "
                                                "folder Failed? Nothing is deleted; files left in "
                                                "In are tried again at the next start.\r\n\r\n"
                                                "Click OK to move them, or CANCEL to leave them.")))
        runCommand(this, [this, &waiting] { MoveFilesAside(waiting, failedFolder()); });
}

QString TfrmCashelMain::failedFolder() const {
    // Failed lies beside In, in In's parent folder.
    return QDir(m_inFolder).absoluteFilePath(QStringLiteral("../Failed"));
}

void TfrmCashelMain::closeEvent(QCloseEvent* event) {
    // The close goes ahead even when saving fails; the flag tells CashelProgram::end not to save
    // again.
    SaveSettings();
    m_savedOnClose = true;
    event->accept();
}

void TfrmCashelMain::openCheck(const QString& path) {
    // The recipient is taken from the settings at each opening, so a changed e-mail address
    // applies at once.
    m_intake->setRecipient(m_settings.record().EmailAddress);
    runCommand(this, [this, &path] { m_intake->OpenCheck(path); });
}

void TfrmCashelMain::takeHandedOver(const QString& path) {
    // Anything that is not a check file only brings the window forward.
    if (IsCheckFileArgument(path)) {
        openCheck(path);
        // The position and the row are refreshed after intake.
        setPositionText();
        CheckRecvSourceDataChange();
    }
    if (isMinimized())
        showNormal();
    // A minimized window is restored first, then raised and activated.
    raise();
    activateWindow();
}

void TfrmCashelMain::CheckRecvSourceDataChange() {
    TableCursor& t = m_data->tblCheckRecv();
    // A row being filled by intake is shown once it is posted.
    if (t.state() == TableCursor::State::Insert)
        return;
    // Opening moves to the first row (or says the table is empty), which draws it from here.
    if (!t.isOpen()) {
        t.open();
        return;
    }
    // Gives each field's display text from the table's current row.
    auto text = [&t](const char* field) { return displayText(t, QLatin1String(field)); };

    // Print is disabled on a check already printed (Disposition 1) and enabled on any other value.
    m_btnPrintCheck->setEnabled(t.fieldValue(QStringLiteral("Disposition")).toInt() != 1);

    // Both blocks come from one reading of the row's account values.
    const AccountValues account = StoredAccountValues(t);
    m_memoAccount->setPlainText(PayerBlockText(account, BlockForm::Browser));
    m_memoBankInfo->setPlainText(BankBlockText(account, BlockForm::Browser));

    m_dbBankNum1->setText(text("BankNum1"));
    m_dbBankNum2->setText(text("BankNum2"));
    m_dbCheckNumber->setText(text("CheckNumber"));
    m_dbCheckDate->setText(text("CheckDate"));
    m_dbCheckAmount->setText(text("CheckAmount"));
    m_dbPayeeName->setText(text("Name"));
    m_dbAmountText->setText(text("AmountText"));
    m_dbCheckMemo1->setText(text("CheckMemo1"));
    m_dbSignature->setText(text("AccountName1"));

    // Built afresh from the column values each time, so symbols are never added twice.
    const QList<MicrLabel> micr =
        ReceiverMicrLabels(text("CheckNumber"), text("BankRouteCode"), text("BankAccountNumber"));
    // The array's order must match the order of the labels ReceiverMicrLabels returns; each text
    // takes its label's x and keeps its own y.
    MicrText* micrTexts[] = {m_dbLblCheckNumber, m_dblblRouteCode, m_dblblAccountNumber};
    for (int i = 0; i < 3; ++i) {
        micrTexts[i]->setText(micr[i].text);
        micrTexts[i]->move(static_cast<int>(micr[i].x), micrTexts[i]->y());
    }

    const QByteArray picture = t.fieldValue(QStringLiteral("SignatureGraphic")).toByteArray();
    // An empty field and data that is not a readable image both give a null image, which shows the
    // account name in script instead.
    const QImage image = picture.isEmpty() ? QImage() : QImage::fromData(picture);
    m_imgSignature->setVisible(!image.isNull());
    m_dbSignature->setVisible(image.isNull());
    if (!image.isNull()) {
        // Transparent: the colour of the bottom-left pixel lets the check show through.
        QPixmap pixmap = QPixmap::fromImage(image);
        // Every pixel of the bottom-left pixel's colour becomes transparent; e.g. a white
        // background around a signature drops out.
        pixmap.setMask(pixmap.createMaskFromColor(image.pixelColor(0, image.height() - 1)));
        m_imgSignature->setPixmap(pixmap);
    }

    TableCursor& view = m_data->qryCheckRecv();
    // The view is opened here so the position text below has rows to count.
    if (!view.isOpen())
        view.open();
    setPositionText();
    // Counts each completed draw; a return above (a row being inserted, or the table just opened)
    // counts none.
    ++m_rowsDrawn;
}

void TfrmCashelMain::setPositionText() {
    TableCursor& view = m_data->qryCheckRecv();
    // A view left without a current row (it was empty) takes up checks stored since.
    if (view.isEmpty() && view.recordCount() > 0)
        view.first();
    m_lblShowCheckN->setText(PositionText(view.recNo(), view.recordCount()));
    // repaint rather than update, so the label changes at once, before control returns to the
    // event loop.
    m_lblShowCheckN->repaint();
}

void TfrmCashelMain::navigate(void (TableCursor::*step)()) {
    runCommand(this, [this, step] {
        (m_data->tblCheckRecv().*step)();
        (m_data->qryCheckRecv().*step)();
        setPositionText();
    });
}

void TfrmCashelMain::chkShowOnlyUnprintedChange() {
    runCommand(this, [this] {
        // Filtering can move the table's cursor, which redraws the row through the data module's
        // signal; only the position is left.
        m_data->tblCheckRecv().setFiltered(m_chkShowOnlyUnprinted->isChecked());
        setPositionText();
    });
}

Pop3Account TfrmCashelMain::mailAccount() const {
    return Pop3AccountFromSettings(m_settings.record());
}

void TfrmCashelMain::btnGetMailClick() {
    // The session runs on a thread of its own, so the window stays responsive and Cancel works
    // against a silent server. Each saved attachment is taken in on this thread at once, but
    // what went wrong is told only after the session has ended: a box never holds it open.
    QStringList failures;
    QStringList skipped;
    // Messages already taken in are not read again, unless Shift is held.
    const bool readAll = QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    // Each runCommand that returns false stops the fetch before the thread starts.
    if (!runCommand(this, [this, readAll] {
            m_fetch.setMemoryFolder(MailFetch::DefaultMemoryFolder());
            m_fetch.setReadAll(readAll);
        }))
        return;
    std::exception_ptr failure;
    const Pop3Account account = mailAccount();
    if (!runCommand(this, [this, &account] {
            SettingsStore store;
            // ClearTextConsent decides from the account's security and token source whether to
            // ask; the question, if any, is an OK/Cancel box on this window.
            ClearTextConsent::confirm(
                store, account.security, !account.tokenSource, QStringLiteral("POP3"), account.host,
                account.port, [this](const QString& question) {
                    return Dialogs::okCancel(this, Dialogs::Icon::Warning, {}, question);
                });
        }))
        return;
    const QString inFolder = m_inFolder;
    // The worker captures locals by reference; they outlive it because the thread is waited for
    // below before they go.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            m_fetch.FetchMail(
                account, inFolder,
                [&](const QString& path) {
                    // BlockingQueuedConnection runs takeIn on the window's thread and holds the
                    // worker until it is done, so intake and the failures list stay on this
                    // thread.
                    QMetaObject::invokeMethod(
                        this, [&] { takeIn(path, failures); }, Qt::BlockingQueuedConnection);
                },
                [&skipped](const QString& line) { skipped << line; });
        } catch (...) {
            // Any exception is kept and rethrown on this thread after the worker ends.
            failure = std::current_exception();
        }
    }));
    // A range of 0 to 0 shows a busy indicator; with auto close and reset off, the dialog stays
    // until it is hidden.
    QProgressDialog progress(QStringLiteral("Checking mail..."), QStringLiteral("Cancel"), 0, 0,
                             this);
    progress.setObjectName(QStringLiteral("dlgCheckMail"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    bool canceled = false;
    connect(&progress, &QProgressDialog::canceled, this, [this, &canceled] {
        // Canceling aborts the fetch; the flag then keeps the abort's failure from being reported.
        canceled = true;
        m_fetch.abort();
    });
    QEventLoop loop;
    // Queued, so a finish before exec starts still quits the loop once it runs; the loop also
    // serves the worker's blocking calls.
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    progress.show();
    loop.exec();
    // The thread has finished but is joined before the unique_ptr deletes it.
    thread->wait();
    progress.hide();

    if (failure && !canceled)
        runCommand(this, [&failure] { std::rethrow_exception(failure); });
    for (const QString& message : std::as_const(failures))
        Dialogs::error(this, message);
    // Skipped messages stay on the server; the user hears of them once, after the fetch.
    if (!skipped.isEmpty())
        Dialogs::message(this, Dialogs::Icon::Warning, {}, skipped.join(QLatin1Char('\n')));
    // Intake may have added checks, so the position is read again.
    setPositionText();
}

void TfrmCashelMain::takeIn(const QString& path, QStringList& failures) {
    try {
        m_intake->setRecipient(m_settings.record().EmailAddress);
        m_intake->OpenCheck(path);
    } catch (const Error& e) {
        // Error and std::exception messages are collected instead of thrown, so one bad file does
        // not stop the others.
        failures << e.message();
    } catch (const std::exception& e) {
        failures << QString::fromLocal8Bit(e.what());
    }
}

void TfrmCashelMain::btnPrintCheckClick() {
    runCommand(this, [this] {
        // The target is made inside the command, so a missing printer or folder is reported before
        // any page.
        const std::unique_ptr<PrintTarget> target = MakePrintTarget(m_settings.record());
        // m_printedCount is updated as pages go out and kept for the Endorsement button.
        PrintUnprintedChecks(*m_data, *target, m_printedCount);
    });
    // Printed rows have left the view, so its count and place are shown again.
    setPositionText();
    // Whatever the run got through can be endorsed, also when a later job failed.
    m_btnEndorse->setEnabled(m_printedCount > 0);
}

void TfrmCashelMain::btnEndorseClick() {
    // Cancel prints nothing.
    if (!Dialogs::okCancel(this, Dialogs::Icon::Information, {}, kEndorseQuestion))
        return;
    runCommand(this, [this] {
        const std::unique_ptr<PrintTarget> target = MakePrintTarget(m_settings.record());
        // One endorsement per page of the last print run, on a target made afresh from the current
        // settings.
        PrintEndorsements(*target, m_printedCount);
    });
}
