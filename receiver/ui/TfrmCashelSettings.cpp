/*
 * Edits the receiver's mail account settings. The constructor builds the form and wires the
 * sign-in panel, the security choice and the password field so that any change to them reruns
 * updateClearText. showOver centres the dialog over its owner and then calls FormShow, which
 * reloads the stored settings and copies the record into the fields. btnSaveClick copies the
 * fields back into the shared ProgramSettings record, lets the sign-in panel add its part, and
 * saves; the dialog closes only when runCommand reports that the save went through.
 */
#include "TfrmCashelSettings.h"

#include "Command.h"
#include "Labels.h"
#include "MailSignInPanel.h"
#include "OnScreen.h"
#include "SecurityChoice.h"
#include "Widgets.h"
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

namespace {
// The top text keeps its \r\n line breaks in the constant and is passed through shownText before
// it reaches the label, as the tooltip below is.
const char* const kTitle =
    "Before you Drafton(tm) the first time, you must enter some settings,\r\nsuch as bank account "
    "information, and the outgoing mail server settings.\r\n\r\nThe \"outgoing\" mail server "
    "settings can found in your existing email program,\r\nunder the \"Accounts\" section. For "
    "example, if you use Outlook Express, then\r\noper Outlook Express and click on \"Tools\" on "
    "the main menu.\r\nThen click \"Accounts.\"   Then select the \"Mail\" tab if it is not "
    "already\r\nselected and then highlight the email account you wish to use to\r\nCashel(tm). "
    "Then, click \"Properties\" then the \"Servers\" tab. Copy the\r\ninformation from the edit "
    "box labeled \"Outgoing Mail (SMTP) \"";
const char* const kAuthenticateHint =
    "Some ISPs (internet service providers) require that your email\r\nsoftware \"authenticate\"  "
    "before allowing any sending of email.\r\n\r\nIf your Drafton emails are not being sent, try "
    "checking this\r\nbox (and making sure you have the right UserID and Password\r\nin the boxes "
    "above).";

} // namespace

TfrmCashelSettings::TfrmCashelSettings(ProgramSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog), m_settings(settings) {
    setObjectName(QStringLiteral("frmCashelSettings"));
    setWindowTitle(QStringLiteral("Settings"));
    setModal(false);
    fillSilver(this);

    auto* heading = new QLabel(QStringLiteral("Mail Settings"));
    heading->setObjectName(QStringLiteral("lblMailSettings"));
    QFont big = heading->font();
    big.setPixelSize(16);
    heading->setFont(big);
    auto* title = new QLabel(shownText(kTitle));
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    m_edtPOP3 = named(new QLineEdit, "edtPOP3");
    m_edtSMTP = named(new QLineEdit, "edtSMTP");
    m_edtUserID = named(new QLineEdit, "edtUserID");
    m_edtPassword = named(new QLineEdit, "edtPassword"); // shown in clear, as the user typed it
    m_edtDomain = named(new QLineEdit, "edtDomain");
    m_edtDomain->setToolTip(QStringLiteral("this is often not required"));
    m_edtEmailAddress = named(new QLineEdit, "edtEmailAddress");
    m_edtEmailFrequency = numberSpinner("edtEmailFrequency", 999, 5);
    // 110 and 25 are the standard POP3 and SMTP ports, and 65535 is the highest TCP port number.
    m_edtPOP3Port = numberSpinner("edtPOP3Port", 65535, 110);
    m_edtSMTPPort = numberSpinner("edtSMTPPort", 65535, 25);
    m_cmbPOP3Security = new QComboBox;
    m_cmbPOP3Security->setObjectName(QStringLiteral("cmbPOP3Security"));
    // Each item carries the text form of a MailSecurity value as its data. That text is what gets
    // saved in POP3Security and what findData looks up when a provider is accepted; the visible
    // label is only for display.
    m_cmbPOP3Security->addItem(QStringLiteral("None"),
                               MailSecurityText::toText(MailSecurity::None));
    m_cmbPOP3Security->addItem(QStringLiteral("STLS (STARTTLS)"),
                               MailSecurityText::toText(MailSecurity::StartTls));
    m_cmbPOP3Security->addItem(QStringLiteral("SSL/TLS"),
                               MailSecurityText::toText(MailSecurity::Tls));
    m_chkAuthenticate = new QCheckBox(QStringLiteral("Authentication required by your ISP?"));
    m_chkAuthenticate->setObjectName(QStringLiteral("chkAuthenticate"));
    m_chkAuthenticate->setToolTip(shownText(kAuthenticateHint));

    auto* frequency = new QHBoxLayout;
    frequency->addWidget(new QLabel(QStringLiteral("Look for incoming checks every")));
    frequency->addWidget(m_edtEmailFrequency);
    frequency->addWidget(new QLabel(QStringLiteral("minutes")));
    frequency->addStretch();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Incoming Mail (POP3) Server  "), m_edtPOP3);
    form->addRow(QStringLiteral("Outgoing Mail (SMTP) Server  "), m_edtSMTP);
    form->addRow(QStringLiteral("User ID  "), m_edtUserID);
    form->addRow(QStringLiteral("Password"), m_edtPassword);
    form->addRow(QStringLiteral("Domain  "), m_edtDomain);
    form->addRow(QStringLiteral("Your email address  "), m_edtEmailAddress);
    form->addRow(frequency);
    form->addRow(QStringLiteral("Incoming Mail (POP3) Port  "), m_edtPOP3Port);
    form->addRow(QStringLiteral("Outgoing Mail (SMTP) Port  "), m_edtSMTPPort);
    form->addRow(QStringLiteral("Incoming Mail Security  "), m_cmbPOP3Security);
    form->addRow(m_chkAuthenticate);
    m_signIn = new MailSignInPanel(this);
    m_signIn->setUserFields(m_edtUserID, m_edtEmailAddress);
    form->addRow(m_signIn);
    // The sign-in panel gets the user ID and address fields so it can read them itself, and a
    // finished address edit asks it to offer settings for that address.
    connect(m_signIn, &MailSignInPanel::signInChanged, this, [this] { updateClearText(); });
    connect(m_edtEmailAddress, &QLineEdit::editingFinished, this,
            [this] { m_signIn->offerFor(m_edtEmailAddress->text()); });
    // Each part of an accepted provider is copied only when it is non-empty, so a provider with
    // just one server leaves the other fields as they were typed. If the security text matches no
    // item, findData gives -1 and the combo is left with no selection. SMTP has no security field
    // here, so only its host and port are taken.
    connect(m_signIn, &MailSignInPanel::settingsAccepted, this, [this](const MailProvider& p) {
        if (!p.pop3.isEmpty()) {
            m_edtPOP3->setText(p.pop3.host);
            m_edtPOP3Port->setValue(p.pop3.port);
            m_cmbPOP3Security->setCurrentIndex(
                m_cmbPOP3Security->findData(MailSecurityText::toText(p.pop3.security)));
        }
        if (!p.smtp.isEmpty()) {
            m_edtSMTP->setText(p.smtp.host);
            m_edtSMTPPort->setValue(p.smtp.port);
        }
        // This call is needed because setCurrentIndex emits no signal when the index does not
        // change, and the host and port fields are not connected to updateClearText.
        updateClearText();
    });
    connect(m_cmbPOP3Security, &QComboBox::currentIndexChanged, this,
            [this] { updateClearText(); });
    connect(m_edtPassword, &QLineEdit::textChanged, this, [this] { updateClearText(); });

    auto* btnSave = new QPushButton(QStringLiteral("Save and Exit"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    connect(btnSave, &QPushButton::clicked, this, &TfrmCashelSettings::btnSaveClick);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &TfrmCashelSettings::CancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(title);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void TfrmCashelSettings::showOver(QWidget* owner) {
    // Taller than the main window: centred over it, but never off the screen.
    ShowCentredOver(this, owner);
    FormShow();
}

void TfrmCashelSettings::FormShow() {
    // Loading comes first, so each showing replaces any unsaved edits from an earlier visit with
    // what the store now holds.
    runCommand(this, [this] {
        m_settings.load();
        const TSettingsRecord& s = m_settings.record();
        m_edtPOP3->setText(s.POP3);
        m_edtSMTP->setText(s.SMTP);
        m_edtUserID->setText(s.UserID);
        m_edtPassword->setText(s.Password);
        m_edtDomain->setText(s.Domain);
        m_edtEmailAddress->setText(s.EmailAddress);
        m_edtEmailFrequency->setValue(s.Frequency);
        m_edtPOP3Port->setValue(s.POP3Port);
        m_edtSMTPPort->setValue(s.SMTPPort);
        SecurityChoice::showStored(m_cmbPOP3Security, s.POP3Security);
        m_chkAuthenticate->setChecked(s.Authenticate);
        // The sign-in panel loads its part before updateClearText runs, so the warning reflects
        // the loaded security choice, the loaded password and the panel's own state together.
        m_signIn->load(s);
        updateClearText();
    });
}

void TfrmCashelSettings::updateClearText() {
    // POP3 sends the password whenever there is one.
    m_signIn->updateClearText(MailSecurityText::parse(m_cmbPOP3Security->currentData().toString()),
                              !m_edtPassword->text().isEmpty());
}

void TfrmCashelSettings::btnSaveClick() {
    // Fields go straight into the shared record, and only the save itself is guarded. When
    // runCommand reports a failure, the dialog stays open with the entered values so the user can
    // correct them and press Save again.
    TSettingsRecord& s = m_settings.record();
    s.POP3 = m_edtPOP3->text();
    s.SMTP = m_edtSMTP->text();
    s.UserID = m_edtUserID->text();
    s.Password = m_edtPassword->text();
    s.Domain = m_edtDomain->text();
    s.EmailAddress = m_edtEmailAddress->text();
    s.Frequency = m_edtEmailFrequency->value();
    s.POP3Port = m_edtPOP3Port->value();
    s.SMTPPort = m_edtSMTPPort->value();
    // The item's data text is stored here, not its label, so FormShow and settingsAccepted can
    // find the same item again.
    s.POP3Security = m_cmbPOP3Security->currentData().toString();
    s.Authenticate = m_chkAuthenticate->isChecked();
    // The panel writes its own fields into the same record before the single save below, so one
    // save covers both.
    m_signIn->store(s);
    if (runCommand(this, [this] { m_settings.save(); }))
        close();
}

// Nothing is written on cancel, and the next showOver reloads from the store anyway.
void TfrmCashelSettings::CancelClick() {
    close();
}
