/*
 * Sends one check from the command line the way the writer's Send Check does. It reads the
 * options, loads the writer's SMTP settings and account table, numbers the check from the register
 * and validates it. It then hands the check to CheckDispatch, which writes the check and fee
 * files, appends the register rows and mails both. The two numbers and paths are printed only
 * after all of this succeeds; any Error thrown on the way ends the command.
 */
#include "CheckDispatch.h"
#include "Commands.h"
#include "Options.h"
#include "SmtpTransport.h"
#include "TDataModule1.h"
#include "core/Clock.h"
#include "core/DataFolder.h"
#include "core/Error.h"
#include "record/CheckRecordBuild.h"
#include "settings/ProgramSettings.h"

#include <QSslCertificate>
#include <QTextStream>
#include <memory>

// Sends a check as Drafton's "Send Check" does, without the window: the writer's settings and
// account table of the data folder ($NORVANE_HOME), the next register number, the same checks,
// files, register rows and mails.
int cmdSend(const QStringList& args) {
    const Options o(args, {});
    for (const char* needed : {"payee", "email", "amount"}) {
        if (!o.has(QLatin1String(needed)))
            throw UsageError(QStringLiteral("needs --%1").arg(QLatin1String(needed)));
    }
    bool ok = false;
    const double amount = o.value(QStringLiteral("amount")).toDouble(&ok);
    if (!ok)
        throw Error(QStringLiteral("--amount is not a number"));
    // The date defaults to today and is replaced only by a valid ISO date.
    QDate date = Clock::current().now().date();
    if (o.has(QStringLiteral("date"))) {
        date = QDate::fromString(o.value(QStringLiteral("date")), Qt::ISODate);
        if (!date.isValid())
            throw Error(QStringLiteral("--date must be YYYY-MM-DD"));
    }

    SettingsStore store;
    TSettingsRecord settings;
    bool incomplete = false;
    LoadWriterSettings(store, settings, incomplete);
    SmtpAccount account = SmtpAccountFromSettings(settings);
    // Unlike receive, the account's own timeout stays unless --timeout is given.
    if (o.has(QStringLiteral("timeout")))
        account.timeoutMs = o.value(QStringLiteral("timeout")).toInt();
    // The extra CAs are set on SmtpTransport through a static call, not on this account.
    if (o.has(QStringLiteral("ca")))
        SmtpTransport::setExtraCaCertificates(
            QSslCertificate::fromPath(o.value(QStringLiteral("ca"))));

    if (o.has(QStringLiteral("trust-certificate"))) {
        const QByteArray pin =
            CertificateTrust::parseFingerprint(o.value(QStringLiteral("trust-certificate")));
        // Defaults are applied before pinning, so the pin is stored under the same host that
        // MailChecks later connects to. The port falls back to 25 as in SmtpPort, so a stored 0 or
        // 70000 pins host:25.
        ApplySmtpDefaults(account);
        const auto port =
            static_cast<quint16>(account.port > 0 && account.port <= 65535 ? account.port : 25);
        CertificateTrust::trust(store, account.host, port, pin);
        account.pinnedCertificates.insert(CertificateTrust::address(account.host, port), pin);
    }

    TDataModule1 data(DataFolder::databasePath());
    // Without --account the table's current row is the payer; an unknown id stops before anything
    // is built.
    if (o.has(QStringLiteral("account")) &&
        !data.tblSourceAccount().moveToId(o.value(QStringLiteral("account")).toLongLong()))
        throw Error(
            QStringLiteral("There is no account %1").arg(o.value(QStringLiteral("account"))));

    auto check = std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
    auto fee = std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
    ApplyAccountToRecord(*check, data.accountValues());
    const QString memo = o.value(QStringLiteral("memo"));
    // The check number is the next number from the register, and the same memo also goes to Send
    // for the register row.
    const CheckEditorValues typed{
        data.NextCheckNumber(),          amount, memo, date, o.value(QStringLiteral("email")),
        o.value(QStringLiteral("payee"))};
    BuildCheckRecord(*check, *fee, typed);
    // Validation messages hold CRLF line breaks and are joined with spaces into one line of error
    // text.
    if (const auto problem = ValidateCheck(*check, typed, data.accountValues()))
        throw Error(QString(problem->text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));

    CheckCipher cipher;
    SmtpTransport transport;
    CheckDispatch dispatch(data, cipher, transport);
    const SendResult r = dispatch.Send(
        *check, *fee, DataFolder::outFolder(), memo,
        data.tblSourceAccount().fieldValue(QStringLiteral("Signature")).toString(), account);
    QTextStream out(stdout);
    out << "check " << check->CheckNumber << ' ' << r.checkPath << '\n';
    out << "fee " << fee->CheckNumber << ' ' << r.feePath << '\n';
    return 0;
}
