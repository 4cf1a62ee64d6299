/*
 * Builds the non-modal mail settings dialog over the shared ProgramSettings record. Each time the
 * hidden dialog is shown, showEvent leads to FormShow, which reloads the settings and refills
 * every field, so edits left unsaved by Close are lost. btnSave copies the fields back into the
 * record, saves and reloads it, then closes the dialog. The MailSignInPanel shares the user ID and
 * email fields and can fill the server fields from a provider it offers. It is told through
 * updateClearText whenever the security choice, password or authentication box changes. A separate
 * button opens the bank and account editor.
 */
#include "TfrmSettings.h"

#include "CheckDispatch.h"
#include "Command.h"
#include "Labels.h"
#include "MailSignInPanel.h"
#include "SecurityChoice.h"
#include "TfrmAccountEdit.h"
#include "Widgets.h"
#include "core/Error.h"
#include "mail/MailSecurity.h"
#include "settings/ProgramSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// Both the settings and the account editor are held by reference, so they must outlive this
// dialog.
TfrmSettings::TfrmSettings(ProgramSettings& settings, TfrmAccountEdit& accountEdit, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_accountEdit(accountEdit) {
    setObjectName(QStringLiteral("TfrmSettings"));
    setWindowTitle(QStringLiteral("Settings"));
    setModal(false);
    fillSilver(this);

    auto* heading = new QLabel(QStringLiteral("Mail Settings"), this);
    heading->setObjectName(QStringLiteral("lblMailSettings"));
    QFont hf = heading->font();
    hf.setPixelSize(16);
    heading->setFont(hf);

    auto* title = new QLabel(
        shownText("Before you Drafton(tm) the first time, you must enter some settings,\r\nsuch as "
                  "bank account information, and the outgoing mail server settings.\r\n\r\nThe "
                  "\"outgoing\" mail server settings can found in your existing email program,\r\n"
                  "under the \"Accounts\" section. For example, if you use Outlook Express,\r\n"
                  "click on \"Tools\" on the main menu, then \"Accounts.\" Select the \"Mail\" tab "
                  "\r\nif it is not already selected and then highlight the email account you wish "
                  "to \r\nuse to Drafton(tm). Click \"Properties\" then the \"Servers\" tab. Copy "
                  "the\r\ninformation from the edit box labeled \"Outgoing Mail (SMTP) \""),
        this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    edtPOP3 = named(new QLineEdit(this), "edtPOP3");
    edtSMTP = named(new QLineEdit(this), "edtSMTP");
    edtUserID = named(new QLineEdit(this), "edtUserID");
    edtPassword = named(new QLineEdit(this), "edtPassword"); // shown in clear
    edtDomain = named(new QLineEdit(this), "edtDomain");
    edtEmailAddress = named(new QLineEdit(this), "edtEmailAddress");
    edtPOP3Port = numberSpinner("edtPOP3Port", 65535, 110, this);
    edtSMTPPort = numberSpinner("edtSMTPPort", 65535, 25, this);
    cmbSMTPSecurity = new QComboBox(this);
    cmbSMTPSecurity->setObjectName(QStringLiteral("cmbSMTPSecurity"));
    // Each item carries the text form of its MailSecurity value as data. That text is what btnSave
    // stores and what findData looks up for an accepted provider, so the shown labels are never
    // saved.
    cmbSMTPSecurity->addItem(QStringLiteral("None"), MailSecurityText::toText(MailSecurity::None));
    cmbSMTPSecurity->addItem(QStringLiteral("STARTTLS"),
                             MailSecurityText::toText(MailSecurity::StartTls));
    cmbSMTPSecurity->addItem(QStringLiteral("SSL/TLS"),
                             MailSecurityText::toText(MailSecurity::Tls));
    cmbSMTPSecurity->setToolTip(QStringLiteral(
        "How the connection to the outgoing mail server is protected.\nMost providers today "
        "want STARTTLS on port 587 or SSL/TLS on port 465."));
    chkAuthenticate = new QCheckBox(QStringLiteral("Authentication required by your ISP?"), this);
    chkAuthenticate->setObjectName(QStringLiteral("chkAuthenticate"));
    chkAuthenticate->setToolTip(shownText(
        "Some ISPs (internet service providers) require that your email\r\nsoftware "
        "\"authenticate\"  before allowing any sending of email.\r\n\r\nIf your Drafton emails "
        "are not being sent, try checking this\r\nbox (and making sure you have the right "
        "UserID and Password\r\nin the boxes above)."));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Incoming Mail (POP3) Server  "), edtPOP3);
    form->addRow(QStringLiteral("Outgoing Mail (SMTP) Server  "), edtSMTP);
    form->addRow(QStringLiteral("User ID  "), edtUserID);
    form->addRow(QStringLiteral("Password"), edtPassword);
    form->addRow(QStringLiteral("Domain  "), edtDomain);
    form->addRow(QStringLiteral("Your email address  "), edtEmailAddress);
    form->addRow(QStringLiteral("Incoming Mail (POP3) Port  "), edtPOP3Port);
    auto* smtpRow = new QHBoxLayout;
    smtpRow->addWidget(edtSMTPPort);
    smtpRow->addWidget(new QLabel(QStringLiteral("Security"), this));
    smtpRow->addWidget(cmbSMTPSecurity);
    smtpRow->addStretch(1);
    form->addRow(QStringLiteral("Outgoing Mail (SMTP) Port  "), smtpRow);
    form->addRow(QString(), chkAuthenticate);
    m_signIn = new MailSignInPanel(this);
    m_signIn->setUserFields(edtUserID, edtEmailAddress);
    form->addRow(m_signIn);
    // Every change that can affect sending in clear text calls updateClearText, so the panel is
    // recomputed from the current field values.
    connect(m_signIn, &MailSignInPanel::signInChanged, this, [this] { updateClearText(); });
    connect(edtEmailAddress, &QLineEdit::editingFinished, this,
            [this] { m_signIn->offerFor(edtEmailAddress->text()); });
    // The SMTP and POP3 halves of a provider are applied independently and only when they are not
    // empty. An accepted SMTP server also turns authentication on.
    connect(m_signIn, &MailSignInPanel::settingsAccepted, this, [this](const MailProvider& p) {
        if (!p.smtp.isEmpty()) {
            edtSMTP->setText(p.smtp.host);
            edtSMTPPort->setValue(p.smtp.port);
            cmbSMTPSecurity->setCurrentIndex(
                cmbSMTPSecurity->findData(MailSecurityText::toText(p.smtp.security)));
            chkAuthenticate->setChecked(true);
        }
        if (!p.pop3.isEmpty()) {
            edtPOP3->setText(p.pop3.host);
            edtPOP3Port->setValue(p.pop3.port);
        }
        // This runs even when nothing above changed a field, for example for a provider with POP3
        // data only, so the panel still sees the current state.
        updateClearText();
    });
    connect(cmbSMTPSecurity, &QComboBox::currentIndexChanged, this, [this] { updateClearText(); });
    connect(edtPassword, &QLineEdit::textChanged, this, [this] { updateClearText(); });
    connect(chkAuthenticate, &QCheckBox::toggled, this, [this] { updateClearText(); });

    auto* save = new QPushButton(QStringLiteral("Save and Exit"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    auto* cancel = new QPushButton(QStringLiteral("Close"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    connect(save, &QPushButton::clicked, this, [this] { runCommand(this, [this] { btnSave(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto* bankNote = new QLabel(
        shownText("You may change your bank and account settings with the button below or\r\nby "
                  "simpy clicking on the information in the check window at the main screen."),
        this);
    auto* bank = new QPushButton(QStringLiteral("Bank and Account Settings"), this);
    bank->setObjectName(QStringLiteral("btnBankSettings"));
    // The account editor is shown and raised but not made modal, so both windows stay usable.
    connect(bank, &QPushButton::clicked, this, [this] {
        m_accountEdit.show();
        m_accountEdit.raise();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(title);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addSpacing(10);
    layout->addWidget(bankNote);
    layout->addWidget(bank, 0, Qt::AlignLeft);
}

// Showing comes first so the laid-out size in rect() is used for centring. If the dialog is
// already visible, show() sends no new show event, so the current edits are kept and not reloaded.
void TfrmSettings::ShowNonModal(QWidget* owner) {
    show();
    if (owner)
        move(owner->geometry().center() - rect().center());
    raise();
    activateWindow();
}

void TfrmSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow runs on every showing, not only the first.
    runCommand(this, [this] { FormShow(); });
}

void TfrmSettings::FormShow() {
    // Loading first means the fields show what storage holds now, not values edited and then
    // abandoned.
    m_settings.load();
    const TSettingsRecord& s = m_settings.record();
    edtPOP3->setText(s.POP3);
    edtSMTP->setText(s.SMTP);
    edtUserID->setText(s.UserID);
    edtPassword->setText(s.Password);
    edtDomain->setText(s.Domain);
    edtEmailAddress->setText(s.EmailAddress);
    edtSMTPPort->setValue(s.SMTPPort);
    edtPOP3Port->setValue(s.POP3Port);
    SecurityChoice::showStored(cmbSMTPSecurity, s.SMTPSecurity);
    chkAuthenticate->setChecked(s.Authenticate);
    m_signIn->load(s);
    // The fill signals above already reached updateClearText with partly old and partly new
    // values. This final call uses the fully loaded state.
    updateClearText();
}

// The clear-text flag is true only when authentication is checked and a password is entered. With
// the box checked and an empty password, false is passed.
void TfrmSettings::updateClearText() {
    m_signIn->updateClearText(MailSecurityText::parse(cmbSMTPSecurity->currentData().toString()),
                              chkAuthenticate->isChecked() && !edtPassword->text().isEmpty());
}

void TfrmSettings::btnSave() {
    TSettingsRecord& s = m_settings.record();
    s.POP3 = edtPOP3->text();
    s.SMTP = edtSMTP->text();
    s.UserID = edtUserID->text();
    s.Password = edtPassword->text();
    s.Domain = edtDomain->text();
    s.EmailAddress = edtEmailAddress->text();
    s.POP3Port = edtPOP3Port->value();
    s.SMTPPort = edtSMTPPort->value();
    // The item's data text is stored, not the label shown in the box.
    s.SMTPSecurity = cmbSMTPSecurity->currentData().toString();
    s.Authenticate = chkAuthenticate->isChecked();
    m_signIn->store(s);
    // Reloading right after saving leaves the shared record matching what was written.
    m_settings.save();
    m_settings.load();
    close();
}

// The record is left untouched. The next FormShow overwrites whatever the fields hold.
void TfrmSettings::Cancel() {
    close();
}
