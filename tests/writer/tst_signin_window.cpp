// The sign-in part of the settings windows: the provider's sign-in from the window against the
// local authorization server, the saved tokens serving a send's SMTP sign-in, where secrets are
// kept, and the clear-text warning.
#include "CheckDispatch.h"
#include "Dialogs.h"
#include "DraftonProgram.h"
#include "MailSignInPanel.h"
#include "TestSupport.h"
#include "TfrmMain.h"
#include "TfrmSettings.h"
#include "mail/SmtpClient.h"
#include "settings/ProgramSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::env;

namespace {
// This test's own user on the OAuth2 pair.
TestSupport::Mailbox box() {
    // Function-local static: the mailbox is added once per process on first use and shared by
    // every test. A null result means the OAuth servers are not up.
    static const TestSupport::Mailbox own =
        TestSupport::addMailbox(QStringLiteral("signin_window"), TestSupport::MailServers::OAuth);
    return own;
}
} // namespace

// Drives the settings window of a whole program instance. Widgets are found by object name,
// message dialogs are captured instead of shown, and the sign-in panel's browser is replaced by an
// HTTP GET.
class TestSignInWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<DraftonProgram> m_program;
    // Fetches the authorization URL the sign-in panel would hand to a browser, so the local
    // authorization server sees the request without a window.
    QNetworkAccessManager m_browser;
    // Texts of message dialogs shown during a test. signInFromTheWindow requires it to stay empty.
    QStringList m_errors;

    // Drafton's settings as a user of the local provider would have them.
    void writeSettings(const QString& security, bool authenticate) {
        // Writes a providers file with one provider, id "local". arg() fills %1 with the SMTP
        // port, then every %2 with the server base, so both OAuth URLs share that base.
        const QString providers = m_home->filePath(QStringLiteral("providers.json"));
        QFile p(providers);
        QVERIFY(p.open(QIODevice::WriteOnly));
        const QString server = env("NORVANE_OAUTH_SERVER");
        p.write(QStringLiteral(R"({"providers":[{"id":"local","name":"Local mail",
            "domains":["norvane.example"],"signIn":"oauth2",
            "smtp":{"host":"127.0.0.1","port":%1,"security":"starttls"},
            "oauth2":{"authorizationUrl":"%2/authorize","tokenUrl":"%2/token",
                      "scope":"mail","clientId":"norvane-window-test"}}]})")
                    .arg(env("NORVANE_OAUTH_SMTP_PORT").toInt())
                    .arg(server)
                    .toUtf8());
        p.close();
        // Writes the raw keys the settings loader reads, including the providers file path and the
        // CA file for the local servers.
        SettingsStore store;
        QSettings& key = store.key();
        RegWriteString(key, QStringLiteral("Drafton SMTP"), env("NORVANE_OAUTH_HOST"));
        RegWriteInteger(key, QStringLiteral("Drafton SMTPPort"),
                        env("NORVANE_OAUTH_SMTP_PORT").toInt());
        RegWriteString(key, QStringLiteral("Drafton SMTPSecurity"), security);
        RegWriteString(key, QStringLiteral("Drafton POP3"), QStringLiteral("127.0.0.1"));
        RegWriteString(key, QStringLiteral("Drafton UserID"), box().user);
        RegWriteString(key, QStringLiteral("Drafton EmailAddress"), box().address);
        // signInFromTheWindow passes false here, and clearTextWarning passes true so that a
        // password sign-in is in force.
        RegWriteBool(key, QStringLiteral("Authenticate"), authenticate);
        RegWriteString(key, QStringLiteral("OAuthProviders"), providers);
        RegWriteString(key, QStringLiteral("CAFile"), env("NORVANE_OAUTH_CA"));
    }
    TfrmSettings& openSettings() {
        // Creates a new program on each call, which replaces any earlier one, and shows its
        // settings window non-modally over the main form.
        m_program = std::make_unique<DraftonProgram>();
        TfrmSettings& s = m_program->frmSettings();
        s.ShowNonModal(&m_program->frmMain());
        return s;
    }
    template <typename T>
    static T* child(QWidget& w, const char* name) {
        // qFatal aborts the whole run on a missing widget, so a renamed object fails loudly
        // instead of giving a null pointer.
        T* c = w.findChild<T*>(QLatin1String(name));
        if (!c)
            qFatal("no %s", name);
        return c;
    }

private slots:
    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        TestSupport::useHome(m_home->path());
        m_errors.clear();
        // Every dialog gets an empty answer, so none waits for input. Only message dialogs are
        // recorded.
        Dialogs::installHandler([this](const Dialogs::Shown& s) {
            if (s.kind == Dialogs::Shown::Kind::Message)
                m_errors << s.text;
            return QString();
        });
        MailSignInPanel::setBrowser([this](const QUrl& url) {
            QNetworkReply* reply = m_browser.get(QNetworkRequest(url));
            // deleteLater on finished frees each reply. Nothing reads the body, since the request
            // alone drives the sign-in.
            connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        });
    }
    void cleanup() {
        // The program is destroyed first, while the hooks and the temporary home it used still
        // exist.
        m_program.reset();
        Dialogs::installHandler({});
        MailSignInPanel::setBrowser({});
        m_home.reset();
    }

    // Choose "Sign in with provider", sign in from the window, save: the next send signs in to
    // the real SMTP server with the saved token.
    void signInFromTheWindow() {
        if (env("NORVANE_OAUTH_SERVER").isEmpty() || box().isNull())
            QSKIP("The OAuth2 test servers are not running (start them with ./test).");
        writeSettings(QStringLiteral("starttls"), false);
        TfrmSettings& s = openSettings();
        QTRY_VERIFY(s.isVisible());
        auto* signIn = child<QComboBox>(s, "cmbSignIn");
        // The window starts on Password, since the written settings hold no sign-in mode.
        QCOMPARE(signIn->currentText(), QStringLiteral("Password"));
        // findData picks the item by its stored id, not its visible text.
        signIn->setCurrentIndex(signIn->findData(QStringLiteral("oauth2")));
        auto* provider = child<QComboBox>(s, "cmbProvider");
        provider->setCurrentIndex(provider->findData(QStringLiteral("local")));
        QCOMPARE(child<QLabel>(s, "lblSignInState")->text(), QStringLiteral("Not signed in yet."));
        // The checks right after the click expect the sign-in to have ended by the time click()
        // returns.
        child<QPushButton>(s, "btnSignIn")->click();
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
        QCOMPARE(child<QLabel>(s, "lblSignInState")->text(),
                 QStringLiteral("Signed in with Local mail."));
        // No keyring runs here: the window says the settings file keeps the tokens.
        QVERIFY(child<QLabel>(s, "lblCredentialStorage")
                    ->text()
                    .contains(QLatin1String("settings file")));
        // Saving writes the settings file, which is read back below through the same loader a send
        // uses.
        child<QPushButton>(s, "btnSave")->click();

        SettingsStore store;
        TSettingsRecord saved;
        bool incomplete = false;
        LoadWriterSettings(store, saved, incomplete);
        QCOMPARE(saved.SignIn.text(), QStringLiteral("oauth2"));
        QCOMPARE(saved.OAuthProvider.text(), QStringLiteral("local"));
        QVERIFY(!saved.OAuthRefreshToken.isEmpty());
        // Kept enciphered like the password, never as it is. (A second user of the OAuth pair:
        // the sign-in tests switch tokens of theirs off meanwhile.)
        QVERIFY(!readFile().contains(saved.OAuthRefreshToken.toUtf8()));

        // Repeats what a send does with the saved settings: an OAuth2 SMTP login using the
        // account's token source, with a ten-second read timeout.
        const SmtpAccount account = SmtpAccountFromSettings(saved);
        QVERIFY(account.tokenSource);
        SmtpClient smtp;
        smtp.setHost(account.host);
        smtp.setPort(quint16(account.port));
        smtp.setSecurity(account.security);
        smtp.setCaCertificates(account.caCertificates);
        smtp.setAuthType(atOAuth2);
        smtp.setTokenSource(account.tokenSource);
        smtp.setReadTimeout(10000);
        smtp.Connect();
        smtp.SmtpAuthenticate();
        QVERIFY(smtp.isAuthenticated());
        smtp.Disconnect();
    }

    // The warning stands while a password would go out on a plain connection, and only then.
    void clearTextWarning() {
        writeSettings(QStringLiteral("none"), true);
        TfrmSettings& s = openSettings();
        QTRY_VERIFY(s.isVisible());
        auto* warning = child<QLabel>(s, "lblClearText");
        auto* password = child<QLineEdit>(s, "edtPassword");
        auto* security = child<QComboBox>(s, "cmbSMTPSecurity");
        // Warning rule: a password, authentication on and security "none" show it. Switching to
        // STARTTLS hides it, switching back shows it, and unchecking authentication hides it
        // again.
        password->setText(QStringLiteral("secret"));
        QVERIFY(warning->isVisible());
        QVERIFY(warning->text().contains(QLatin1String("clear text")));
        security->setCurrentIndex(security->findData(QStringLiteral("starttls")));
        QVERIFY(!warning->isVisible());
        security->setCurrentIndex(security->findData(QStringLiteral("none")));
        QVERIFY(warning->isVisible());
        child<QCheckBox>(s, "chkAuthenticate")->setChecked(false);
        QVERIFY(!warning->isVisible());
    }

    // Typing a known address offers the provider's settings; nothing changes until accepted.
    void settingsFillThemselves() {
        writeSettings(QStringLiteral("none"), false);
        TfrmSettings& s = openSettings();
        QTRY_VERIFY(s.isVisible());
        auto* email = child<QLineEdit>(s, "edtEmailAddress");
        auto* smtp = child<QLineEdit>(s, "edtSMTP");
        const QString before = smtp->text();
        email->setText(QStringLiteral("someone@gmail.com"));
        // setText does not emit editingFinished, so the test emits it by hand to trigger the
        // lookup by address.
        emit email->editingFinished();
        auto* offer = child<QLabel>(s, "lblOfferedSettings");
        QVERIFY(offer->isVisible());
        QVERIFY2(offer->text().contains(QLatin1String("smtp.gmail.com:465 SSL/TLS")),
                 qPrintable(offer->text()));
        // The offer alone changes no field. The SMTP host keeps its old text until the offer is
        // accepted.
        QCOMPARE(smtp->text(), before);
        child<QPushButton>(s, "btnUseOfferedSettings")->click();
        // Accepting fills host, port 465, implicit TLS, OAuth2 sign-in and the provider id, then
        // hides the offer.
        QCOMPARE(smtp->text(), QStringLiteral("smtp.gmail.com"));
        QCOMPARE(child<QSpinBox>(s, "edtSMTPPort")->value(), 465);
        QCOMPARE(child<QComboBox>(s, "cmbSMTPSecurity")->currentData().toString(),
                 QStringLiteral("tls"));
        QCOMPARE(child<QComboBox>(s, "cmbSignIn")->currentData().toString(),
                 QStringLiteral("oauth2"));
        QCOMPARE(child<QComboBox>(s, "cmbProvider")->currentData().toString(),
                 QStringLiteral("gmail"));
        QVERIFY(!offer->isVisible());
    }

private:
    QByteArray readFile() const {
        QFile f(m_home->filePath(QStringLiteral("settings.reg")));
        // Returns an empty array when the settings file cannot be opened.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// QTEST_MAIN, not the GUI-less form, because these tests show real windows.
QTEST_MAIN(TestSignInWindow)
#include "tst_signin_window.moc"
