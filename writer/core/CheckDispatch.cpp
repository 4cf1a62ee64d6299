/*
 * Holds the writer's send path. It turns stored settings into an SMTP account and validates a
 * check in two stages before it goes out. CheckDispatch::Send writes the encrypted check and fee
 * files and appends two register rows marked not sent. It then mails the fee before the check and
 * marks the rows sent only after both mails have gone. Mailing can run through a runner set on the
 * dispatch; RunOffThread runs work on its own thread, waits in a local event loop and rethrows on
 * the caller's thread whatever the work threw.
 */
#include "CheckDispatch.h"

#include "core/AnsiCodec.h"
#include "core/ServiceConfig.h"
#include "core/Text.h"
#include "mail/MailAddress.h"
#include "oauth/AccountSignIn.h"
#include "record/CheckFile.h"
#include "record/CheckRecordBuild.h"

#include <QEventLoop>
#include <QThread>
#include <exception>
#include <memory>

// The certificate pins are loaded from a fresh SettingsStore, not from one the caller holds.
SmtpAccount SmtpAccountFromSettings(const TSettingsRecord& settings) {
    SmtpAccount a;
    a.host = settings.SMTP;
    a.port = settings.SMTPPort;
    // An unknown stored mode is an error, never a quiet fall-back to a plain connection.
    a.security = MailSecurityText::parse(settings.SMTPSecurity);
    a.userId = settings.UserID;
    a.password = settings.Password;
    a.emailAddress = settings.EmailAddress;
    a.authenticate = settings.Authenticate;
    a.tokenSource = AccountSignIn::tokenSource(settings, QStringLiteral("Drafton "));
    a.caCertificates = AccountSignIn::caCertificates(settings);
    SettingsStore store;
    a.pinnedCertificates = CertificateTrust::load(store);
    return a;
}

std::optional<CheckProblem> ValidateCheck(const TCheckFileRecord& check) {
    // With four decimal places, as money prints them in read, 100 is one cent, so anything below a
    // cent gets the ZERO message.
    if (check.CheckAmount < 100)
        return CheckProblem{CheckProblem::Field::Amount,
                            QStringLiteral("The check amount is ZERO.\r\nPlease enter a larger "
                                           "amount!")};
    // This base check only requires an '@'; the full overload below tests the address properly.
    if (!check.EmailAddress1.text().contains(u'@'))
        return CheckProblem{CheckProblem::Field::Email,
                            QStringLiteral("The email address appears invalid. \r\nPlease enter "
                                           "a valid email address")};
    const QString payee = Text::trimmedControls(check.Name.text());
    // A payee that is blank after trimming control characters, or that starts with XXX, is
    // refused.
    if (payee.isEmpty() || payee.startsWith(QLatin1String("XXX")))
        return CheckProblem{CheckProblem::Field::Payee,
                            QStringLiteral("The Payee Name is invalid\r\nPlease enter a valid "
                                           "name for your Payee")};
    return std::nullopt;
}

namespace {
// The letters of a text the e-check file's code page has no byte for, each once.
QString lostLetters(const QString& text) {
    QString lost;
    for (QChar c : Ansi::unencodable(text))
        if (!lost.contains(c))
            lost.append(c);
    return lost;
}
} // namespace

std::optional<CheckProblem> ValidateCheck(const TCheckFileRecord& check,
                                          const CheckEditorValues& editor,
                                          const AccountValues& account) {
    // The base checks run first, so their problem is reported before any of the ones below.
    if (auto problem = ValidateCheck(check))
        return problem;
    const QString email = Text::trimmedControls(editor.email);
    QString why = MailAddress::plainMailboxProblem(email);
    // Length is tested only for an otherwise plain address, against the fixed capacity of the
    // record's email field, so one message names one reason.
    if (why.isEmpty() && email.size() > qsizetype(decltype(check.EmailAddress1)::capacity))
        why = QStringLiteral("it is longer than the %1 characters a check can carry")
                  .arg(decltype(check.EmailAddress1)::capacity);
    if (!why.isEmpty())
        return CheckProblem{CheckProblem::Field::Email,
                            QStringLiteral("The email address \"%1\" cannot be used: %2.\r\n"
                                           "Please enter one plain address such as "
                                           "name@example.org")
                                .arg(email, why)};
    if (check.CheckNumber < 0 || check.CheckNumber > kLargestCheckNumber)
        return CheckProblem{
            CheckProblem::Field::Number,
            QStringLiteral("The check number must be between 0 and %1.").arg(kLargestCheckNumber)};

    // Holds a reference to each text, valid only while editor and account live, which is the
    // length of this call.
    struct Carried {
        CheckProblem::Field field;
        const char* label;
        const QString& text;
    };
    const Carried carried[] = {
        {CheckProblem::Field::Payee, "Payee Name", editor.payee},
        {CheckProblem::Field::Memo, "Memo", editor.memo},
        {CheckProblem::Field::Account, "payer's name", account.AccountName1},
        {CheckProblem::Field::Account, "payer's second name line", account.AccountName2},
        {CheckProblem::Field::Account, "payer's address", account.AccountAddress1},
        {CheckProblem::Field::Account, "payer's second address line", account.AccountAddress2},
        {CheckProblem::Field::Account, "payer's city", account.AccountCity},
        {CheckProblem::Field::Account, "payer's state", account.AccountState},
        {CheckProblem::Field::Account, "payer's ZIP code", account.AccountZip},
        {CheckProblem::Field::Account, "payer's telephone", account.AccountTelephone},
        {CheckProblem::Field::Account, "bank name", account.BankName},
        {CheckProblem::Field::Account, "bank branch", account.BankBranch},
        {CheckProblem::Field::Account, "bank address", account.BankAddress},
        {CheckProblem::Field::Account, "bank city, state and ZIP", account.BankCityStateZip},
        {CheckProblem::Field::Account, "bank telephone", account.BankTelephone},
        {CheckProblem::Field::Account, "routing number", account.RouteCode},
        {CheckProblem::Field::Account, "account number", account.AccountNumber},
        {CheckProblem::Field::Account, "bank number", account.BankNum1},
        {CheckProblem::Field::Account, "second bank number", account.BankNum2},
    };
    // The first field in table order that has unencodable letters is reported. Each letter is
    // listed once: if the unencodable letters of a text are Ж, Я and Ж, the message lists ЖЯ.
    for (const Carried& c : carried) {
        const QString lost = lostLetters(c.text);
        if (!lost.isEmpty())
            return CheckProblem{c.field,
                                QStringLiteral("The %1 holds letters an e-check cannot carry: "
                                               "%2\r\nPlease write them another way before "
                                               "sending.")
                                    .arg(QLatin1String(c.label), lost)};
    }
    return std::nullopt;
}

void ApplySmtpDefaults(SmtpAccount& account) {
    // The host is trimmed and cut to 50 characters; a result shorter than 2, such as "a", gives
    // way to the service's default host.
    account.host = account.host.trimmed().left(50);
    if (account.host.size() < 2)
        account.host = ServiceConfig::defaultSmtpHost();
    if (account.userId.isEmpty())
        account.userId = QStringLiteral("Drafton");
}

// Ports outside 1 to 65535, such as 0 or 70000, become 25.
quint16 SmtpPort(const SmtpAccount& account) {
    return static_cast<quint16>(account.port > 0 && account.port <= 65535 ? account.port : 25);
}

// A password is sent only for authentication without a token source; with a token source it is
// never sent.
bool SmtpSendsPassword(const SmtpAccount& account) {
    return account.authenticate && !account.tokenSource;
}

CheckDispatch::CheckDispatch(TDataModule1& data, const CheckCipher& cipher,
                             MailTransport& transport)
    : m_data(data), m_cipher(cipher), m_transport(transport) {}

// The order is: check file, check row, fee record built from the finished check, fee file, then a
// second row whose id becomes feeRowId.
SendResult CheckDispatch::Send(TCheckFileRecord& check, TCheckFileRecord& fee,
                               const QString& outFolder, const QString& memo,
                               const QString& signatureText, SmtpAccount& account) {
    const QByteArray signatureBmp =
        m_data.tblSourceAccount().fieldValue(QStringLiteral("SignatureGraphic")).toByteArray();
    // The rows are appended as not yet sent and marked sent only once both mails have gone:
    // a send that fails or is cut short never leaves the register claiming the check went out.
    SendResult r;
    using Sent = TDataModule1::Sent;
    r.checkPath = WriteCheckFile(m_cipher, check, outFolder, signatureBmp);
    r.checkRowId = m_data.AppendCheckRow(check, memo, signatureText, Sent::NotYet);
    BuildFeeRecord(check, fee);
    r.feePath = WriteFeeFile(m_cipher, fee, outFolder, signatureBmp);
    r.feeRowId = m_data.AppendCheckRow(check, memo, signatureText, Sent::NotYet);
    const auto mail = [&] { MailChecks(check, fee, r.checkPath, r.feePath, account); };
    // A runner set on the dispatch gets the mail step to run, for example away from the window's
    // thread; without one the mail is sent here.
    if (m_runMail)
        m_runMail(mail);
    else
        mail();
    // Reached only if mailing returned without throwing. After a throw, both files stay in the out
    // folder and both rows stay not sent.
    m_data.markSent({r.checkRowId, r.feeRowId}, true);
    return r;
}

void CheckDispatch::MailChecks(const TCheckFileRecord& check, const TCheckFileRecord& fee,
                               const QString& checkPath, const QString& feePath,
                               SmtpAccount& account) {
    // Both mails are composed before the defaults change the account; note that ApplySmtpDefaults
    // also changes the caller's account.
    const OutgoingMail checkMail = ComposeCheckMail(check, account.emailAddress, checkPath);
    const OutgoingMail feeMail = ComposeFeeMail(check, fee, account.emailAddress, feePath);
    ApplySmtpDefaults(account);

    // Disconnects on every way out of this method, including each rethrow below.
    struct Disconnect {
        MailTransport& t;
        ~Disconnect() { t.disconnect(); }
    } disconnectOnExit{m_transport};

    // The connection and the fee mail share one handler, because the check mail is only tried
    // after both succeed.
    try {
        m_transport.connectTo(account);
        m_transport.send(feeMail);
    } catch (const CertificateError& e) {
        // The refused certificate stays with the failure, so that the window can offer it.
        throw e.withMessage(
            QStringLiteral("Neither the fee mail nor the check mail to %1 was sent.\r\n%2")
                .arg(checkMail.to, e.message()));
    } catch (const Error& e) {
        // CertificateError is handled above this one and keeps its kind through withMessage; every
        // other Error becomes a plain Error.
        throw Error(QStringLiteral("Neither the fee mail nor the check mail to %1 was sent.\r\n%2")
                        .arg(checkMail.to, e.message()));
    }
    // By now the fee mail has gone, so this message says that only the check mail is missing.
    try {
        m_transport.send(checkMail);
    } catch (const Error& e) {
        throw Error(QStringLiteral("The check mail to %1 was not sent; the fee mail has gone "
                                   "out.\r\n%2")
                        .arg(checkMail.to, e.message()));
    }
}

void RunOffThread(const std::function<void()>& work) {
    // By default user input is not processed while the work runs, so the window takes no clicks or
    // keys during a send.
    RunOffThread(work, QEventLoop::ExcludeUserInputEvents);
}

void RunOffThread(const std::function<void()>& work, QEventLoop::ProcessEventsFlags flags) {
    std::exception_ptr failure;
    // Any exception is caught on the worker thread and stored, because an exception cannot cross
    // threads by itself.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // finished is emitted on the worker thread. The queued quit is posted to this loop, so even if
    // the work ends before exec starts, the loop still quits.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    thread->start();
    loop.exec(flags);
    // The loop may also end because the application is quitting; the work is waited for anyway.
    thread->wait();
    // failure is read only after wait, when the worker thread has finished writing it.
    if (failure)
        std::rethrow_exception(failure);
}
