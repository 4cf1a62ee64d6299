#pragma once

#include "CheckMail.h"
#include "TDataModule1.h"
#include "core/Error.h"
#include "crypto/CheckCipher.h"
#include "mail/CertificateTrust.h"
#include "mail/MailSecurity.h"
#include "oauth/OAuthSasl.h"
#include "record/CheckFileRecord.h"
#include "settings/SettingsRecord.h"

#include <QEventLoop>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <optional>

// The mail account a send goes out through, as the settings hold it.
struct SmtpAccount {
    QString host;
    int port = 25;
    MailSecurity security = MailSecurity::None;
    QString userId;
    QString password;
    QString emailAddress;
    bool authenticate = false;
    int timeoutMs = 60000;                 // a silent server ends the send with a time-out error
    AccessTokenSourcePtr tokenSource;      // set: signs in with the provider, not the password
    QList<QSslCertificate> caCertificates; // trusted on top of the system's store
    CertificateTrust::Pins pinnedCertificates; // server certificates the user trusted
};

// The writer's mail settings as a send uses them.
SmtpAccount SmtpAccountFromSettings(const TSettingsRecord& settings);

// One SMTP connection over which the messages of a send leave, in order.
class MailTransport {
public:
    virtual ~MailTransport() = default;
    virtual void connectTo(const SmtpAccount& account) = 0;
    virtual void send(const OutgoingMail& mail) = 0;
    virtual void disconnect() noexcept = 0;
    // Ends the connection from another thread: the step waiting on it fails at once.
    virtual void cancel() noexcept {}
};

// The check as the editor holds it is only sent when these hold; the first that fails is the
// only one reported.
struct CheckProblem {
    enum class Field { Amount, Email, Payee, Number, Memo, Account } field;
    QString text;
};
// The three first tests, on the built record: amount, "@", payee.
std::optional<CheckProblem> ValidateCheck(const TCheckFileRecord& check);
// All tests of a send: the three above, then the recipient must be one plain mailbox (as typed,
// trimmed, within the record's 50 characters), the number must leave room for its fee's, and
// every text the e-check file carries must fit its single-byte code page whole.
std::optional<CheckProblem> ValidateCheck(const TCheckFileRecord& check,
                                          const CheckEditorValues& editor,
                                          const AccountValues& account);

// What a completed send leaves behind.
struct SendResult {
    QString checkPath;
    QString feePath;
    qint64 checkRowId = 0;
    qint64 feeRowId = 0;
};

// The steps of a send after validation: the check's e-check file, its register row, the fee
// record and its file, the second row, then both mails (fee first) over one connection.
// The account is adjusted as the send uses it (default host, default user name).
// A failed mail marks both rows not sent and fails with a text that says which mail stayed.
class CheckDispatch {
public:
    // Runs the mail step and returns when it is over, passing its failure on.
    using MailRunner = std::function<void(const std::function<void()>& work)>;

    CheckDispatch(TDataModule1& data, const CheckCipher& cipher, MailTransport& transport);

    // Where the mail step runs; by default on the calling thread. The tables are only touched
    // before and after it, on the calling thread.
    void setMailRunner(MailRunner runner) { m_runMail = std::move(runner); }

    SendResult Send(TCheckFileRecord& check, TCheckFileRecord& fee, const QString& outFolder,
                    const QString& memo, const QString& signatureText, SmtpAccount& account);

    // Both messages over one connection, the fee mail first.
    void MailChecks(const TCheckFileRecord& check, const TCheckFileRecord& fee,
                    const QString& checkPath, const QString& feePath, SmtpAccount& account);

private:
    TDataModule1& m_data;
    const CheckCipher& m_cipher;
    MailTransport& m_transport;
    MailRunner m_runMail;
};

// Runs work on a thread of its own and waits for it in a local event loop, so that windows keep
// painting meanwhile (and, with input allowed, take clicks); a failure of the work is thrown
// here.
void RunOffThread(const std::function<void()>& work);
void RunOffThread(const std::function<void()>& work, QEventLoop::ProcessEventsFlags flags);

// The connection settings the send really uses: the host trimmed and cut to 50 characters (the
// service's host when shorter than 2), the user name "Drafton" when empty.
void ApplySmtpDefaults(SmtpAccount& account);
// The port the send connects to: the account's, or 25 when it is out of range.
quint16 SmtpPort(const SmtpAccount& account);
// True when connecting sends the account's password (a login without a provider's token).
bool SmtpSendsPassword(const SmtpAccount& account);
