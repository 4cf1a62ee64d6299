/*
 * Settings panel for how a mail account signs in: a password, or tokens obtained from an OAuth2
 * provider through a browser. load fills the provider list and the current tokens from a settings
 * record. store writes the choice back, keeping tokens only for the provider that issued them.
 * offerFor looks up settings for an email address and shows a button that applies them. signIn
 * runs the browser flow and keeps the new tokens in the panel until store is called; showState
 * keeps the enabled controls and the status text in step with the selection and the held tokens.
 */
#include "MailSignInPanel.h"

#include "Command.h"
#include "oauth/AccountSignIn.h"
#include "oauth/MailAutoconfig.h"
#include "settings/CredentialStore.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>

namespace {
// Process-wide browser hook set through setBrowser. An empty hook means the choice below applies.
OAuthFlow::Browser& browserHook() {
    static OAuthFlow::Browser hook;
    return hook;
}

OAuthFlow::Browser browser() {
    if (browserHook())
        return browserHook();
    // With this variable set to "follow", the sign-in address is fetched over the network instead
    // of opening a browser.
    if (qEnvironmentVariable("NORVANE_SIGNIN_BROWSER") == QLatin1String("follow"))
        return [](const QUrl& url) {
            static QNetworkAccessManager manager;
            QNetworkReply* reply = manager.get(QNetworkRequest(url));
            // Each reply deletes itself when it finishes; the manager is static, so it outlives
            // every request.
            QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        };
    return [](const QUrl& url) {
        // A failure to open the browser becomes an Error carrying the address, so that the user
        // can open it by hand.
        if (!QDesktopServices::openUrl(url))
            throw Error(QStringLiteral("Cannot open a web browser for the sign-in. Open this "
                                       "address yourself: %1")
                            .arg(url.toString()));
    };
}
} // namespace

void MailSignInPanel::setBrowser(OAuthFlow::Browser b) {
    browserHook() = std::move(b);
}

MailSignInPanel::MailSignInPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MailSignInPanel"));
    m_cmbSignIn = new QComboBox(this);
    m_cmbSignIn->setObjectName(QStringLiteral("cmbSignIn"));
    // Index 0 is password and index 1 is oauth2. The offer button and load select the sign-in
    // method by these indexes.
    m_cmbSignIn->addItem(QStringLiteral("Password"), QStringLiteral("password"));
    m_cmbSignIn->addItem(QStringLiteral("Sign in with provider"), QStringLiteral("oauth2"));
    m_cmbProvider = new QComboBox(this);
    m_cmbProvider->setObjectName(QStringLiteral("cmbProvider"));
    m_btnSignIn = new QPushButton(QStringLiteral("Sign in..."), this);
    m_btnSignIn->setObjectName(QStringLiteral("btnSignIn"));
    m_lblState = new QLabel(this);
    m_lblState->setObjectName(QStringLiteral("lblSignInState"));
    m_lblStorage = new QLabel(this);
    m_lblStorage->setObjectName(QStringLiteral("lblCredentialStorage"));
    m_lblStorage->setWordWrap(true);
    m_lblClearText = new QLabel(this);
    m_lblClearText->setObjectName(QStringLiteral("lblClearText"));
    m_lblClearText->setWordWrap(true);
    m_lblClearText->setStyleSheet(QStringLiteral("color: #a00000;"));
    m_lblClearText->hide();
    m_edtCAFile = new QLineEdit(this);
    m_edtCAFile->setObjectName(QStringLiteral("edtCAFile"));
    m_edtCAFile->setPlaceholderText(QStringLiteral("none: the system's certificate authorities"));
    m_edtCAFile->setToolTip(QStringLiteral(
        "A PEM file of certificate authorities trusted beside the system's, for a provider "
        "whose certificate the system does not know."));

    m_lblOffer = new QLabel(this);
    m_lblOffer->setObjectName(QStringLiteral("lblOfferedSettings"));
    m_lblOffer->setWordWrap(true);
    m_btnUseOffer = new QPushButton(QStringLiteral("Use these settings"), this);
    m_btnUseOffer->setObjectName(QStringLiteral("btnUseOfferedSettings"));
    // The offer row stays hidden until offerFor finds settings.
    m_lblOffer->hide();
    m_btnUseOffer->hide();

    auto* providerRow = new QHBoxLayout;
    providerRow->addWidget(m_cmbProvider, 1);
    providerRow->addWidget(m_btnSignIn);
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    auto* offerRow = new QHBoxLayout;
    offerRow->addWidget(m_lblOffer, 1);
    offerRow->addWidget(m_btnUseOffer);
    form->addRow(offerRow);
    form->addRow(QStringLiteral("Sign-in  "), m_cmbSignIn);
    form->addRow(QStringLiteral("Provider  "), providerRow);
    form->addRow(QString(), m_lblState);
    form->addRow(QStringLiteral("Certificate authorities  "), m_edtCAFile);
    form->addRow(m_lblClearText);
    form->addRow(m_lblStorage);

    connect(m_cmbSignIn, &QComboBox::currentIndexChanged, this, [this] {
        showState();
        emit signInChanged();
    });
    connect(m_cmbProvider, &QComboBox::currentIndexChanged, this, [this] { showState(); });
    connect(m_btnUseOffer, &QPushButton::clicked, this, [this] {
        // A click with no offer held does nothing.
        if (!m_offer)
            return;
        const MailProvider offer = *m_offer;
        if (offer.signIn == SignInKind::OAuth2) {
            // When the offered provider is not in the list, neither combo changes. The offer is
            // still hidden and still emitted.
            const int i = m_cmbProvider->findData(offer.id);
            if (i >= 0) {
                m_cmbProvider->setCurrentIndex(i);
                m_cmbSignIn->setCurrentIndex(1);
            }
        } else {
            m_cmbSignIn->setCurrentIndex(0);
        }
        m_lblOffer->hide();
        m_btnUseOffer->hide();
        emit settingsAccepted(offer);
    });
    connect(m_btnSignIn, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { signIn(); }); });
}

bool MailSignInPanel::usesProvider() const {
    return m_cmbSignIn->currentData().toString() == QLatin1String("oauth2");
}

void MailSignInPanel::load(const TSettingsRecord& s) {
    SettingsStore store;
    m_cmbProvider->clear();
    for (const MailProvider& p : AccountSignIn::providers(store))
        if (p.signIn == SignInKind::OAuth2)
            m_cmbProvider->addItem(p.name, p.id);
    // Providers are matched by id, which is stored as the item data.
    const int provider = m_cmbProvider->findData(s.OAuthProvider.text());
    // A stored provider that is not in the list falls back to the first entry.
    m_cmbProvider->setCurrentIndex(provider < 0 ? 0 : provider);
    m_cmbSignIn->setCurrentIndex(AccountSignIn::usesProvider(s) ? 1 : 0);
    m_tokens = AccountSignIn::tokens(s);
    // Remembers which provider the loaded tokens belong to, so that store and showState can tell
    // whether they still apply.
    m_tokensProvider = s.OAuthProvider;
    m_edtCAFile->setText(s.CAFile);
    m_lblStorage->setText(CredentialStore::whereText(store));
    showState();
}

// If tokens came from provider "a" and the user now selects "b", the record receives empty tokens.
void MailSignInPanel::store(TSettingsRecord& s) const {
    s.SignIn = m_cmbSignIn->currentData().toString();
    s.OAuthProvider = m_cmbProvider->currentData().toString();
    // Tokens belong to the provider that issued them.
    AccountSignIn::setTokens(s,
                             m_tokensProvider == s.OAuthProvider.text() ? m_tokens : OAuthTokens{});
    s.CAFile = m_edtCAFile->text().trimmed();
}

void MailSignInPanel::updateClearText(MailSecurity security, bool hasPassword) {
    // A password counts for the warning only while password sign-in is selected.
    const QString text =
        MailSecurityText::clearTextWarning(security, hasPassword && !usesProvider());
    m_lblClearText->setText(text);
    m_lblClearText->setVisible(!text.isEmpty());
}

void MailSignInPanel::offerFor(const QString& emailAddress) {
    const QString address = emailAddress.trimmed();
    // The same trimmed address is not looked up twice, so repeated calls with unchanged text cost
    // nothing.
    if (address == m_offeredFor)
        return;
    m_offeredFor = address;
    // A failed lookup clears the offer and hides the row.
    m_offer = MailAutoconfig::lookup(address);
    m_lblOffer->setText(
        m_offer ? QStringLiteral("Settings found for %1").arg(MailAutoconfig::describe(*m_offer))
                : QString());
    m_lblOffer->setVisible(bool(m_offer));
    m_btnUseOffer->setVisible(bool(m_offer));
}

void MailSignInPanel::setUserFields(const QLineEdit* userId, const QLineEdit* emailAddress) {
    m_userId = userId;
    m_emailAddress = emailAddress;
}

QString MailSignInPanel::signInUser() const {
    // The user id wins when it is filled in; the email address is the fallback, and with neither
    // field set the result is empty.
    const QString user = m_userId ? m_userId->text().trimmed() : QString();
    if (!user.isEmpty())
        return user;
    return m_emailAddress ? m_emailAddress->text().trimmed() : QString();
}

void MailSignInPanel::signIn() {
    SettingsStore store;
    const auto p = AccountSignIn::provider(store, m_cmbProvider->currentData().toString());
    // Thrown as an Error, so runCommand shows it as a message.
    if (!p)
        throw Error(QStringLiteral("Choose a provider to sign in with."));
    // This text stays until the flow returns or fails.
    m_lblState->setText(QStringLiteral("Waiting for the sign-in in your browser..."));
    OAuthTokens tokens;
    try {
        tokens = OAuthFlow::signIn(p->oauth, signInUser(), browser());
    } catch (...) {
        showState();
        throw;
    }
    // New tokens are held only in the panel; they reach the settings record when store is called.
    m_tokens = tokens;
    m_tokensProvider = p->id;
    showState();
    emit signInChanged();
}

void MailSignInPanel::showState() {
    const bool provider = usesProvider();
    m_cmbProvider->setEnabled(provider);
    m_btnSignIn->setEnabled(provider && m_cmbProvider->count() > 0);
    m_lblState->setVisible(provider);
    // Signed in means that the held tokens belong to the selected provider and that at least one
    // of them is non-empty.
    const bool signedIn = m_tokensProvider == m_cmbProvider->currentData().toString() &&
                          !(m_tokens.refreshToken.isEmpty() && m_tokens.accessToken.isEmpty());
    m_lblState->setText(signedIn
                            ? QStringLiteral("Signed in with %1.").arg(m_cmbProvider->currentText())
                            : QStringLiteral("Not signed in yet."));
}
