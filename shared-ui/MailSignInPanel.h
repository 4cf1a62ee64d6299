#pragma once

#include "mail/MailSecurity.h"
#include "oauth/MailProviders.h"
#include "oauth/OAuthFlow.h"
#include "settings/SettingsRecord.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The sign-in part of both settings windows: "Password" or "Sign in with provider" (with the
// provider and its sign-in), where passwords and tokens are kept, the clear-text warning and
// the certificate authority file.
class MailSignInPanel : public QWidget {
    Q_OBJECT

public:
    explicit MailSignInPanel(QWidget* parent);

    // The user the provider is asked to sign in (login hint), read at sign-in: the window's
    // User ID, or its e-mail address while the User ID is blank.
    void setUserFields(const QLineEdit* userId, const QLineEdit* emailAddress);
    void load(const TSettingsRecord& settings);
    void store(TSettingsRecord& settings) const;
    // Shows or hides the clear-text warning for what the window holds now.
    void updateClearText(MailSecurity security, bool hasPassword);
    bool usesProvider() const;

    // Looks up the server settings of the address (the built-in table, then the provider's
    // autoconfig document) and offers them; nothing changes until "Use these settings".
    void offerFor(const QString& emailAddress);

    // Runs the provider's sign-in (the browser, then the redirect to this computer).
    void signIn();

    // How the sign-in reaches the browser: the system's browser, or, with
    // NORVANE_SIGNIN_BROWSER=follow, an HTTP client that follows the provider's redirects (an
    // authorization server that approves at once, as in the demo). Tests set their own.
    static void setBrowser(OAuthFlow::Browser browser);

signals:
    void signInChanged();
    // The user accepted the offered settings: the window fills its server fields.
    void settingsAccepted(const MailProvider& provider);

private:
    void showState();

    QComboBox* m_cmbSignIn = nullptr;
    QComboBox* m_cmbProvider = nullptr;
    QPushButton* m_btnSignIn = nullptr;
    QLabel* m_lblState = nullptr;
    QLabel* m_lblStorage = nullptr;
    QLabel* m_lblClearText = nullptr;
    QLineEdit* m_edtCAFile = nullptr;
    QLabel* m_lblOffer = nullptr;
    QPushButton* m_btnUseOffer = nullptr;
    std::optional<MailProvider> m_offer;
    QString m_offeredFor;
    QString signInUser() const;

    QPointer<const QLineEdit> m_userId;
    QPointer<const QLineEdit> m_emailAddress;
    OAuthTokens m_tokens;
    QString m_tokensProvider;
};
