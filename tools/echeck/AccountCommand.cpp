#include "Commands.h"
#include "Options.h"
#include "core/Error.h"
#include "store/Database.h"
#include "store/TableCursor.h"

#include <QFile>
#include <QTextStream>

// Adds a payer account to the writer's Account table in the data folder (NORVANE_HOME), as the
// account editor would: for set-up scripts and the demo.
int cmdAccount(const QStringList& args) {
    const Options o(args, {});
    if (o.positional() != QStringList{QStringLiteral("add")})
        throw UsageError(QStringLiteral("needs add"));
    static const struct {
        const char* option;
        const char* column;
    } kFields[] = {
        {"account-name1", "AccountName1"},
        {"account-name2", "AccountName2"},
        {"account-address1", "AccountAddress1"},
        {"account-address2", "AccountAddress2"},
        {"account-city", "AccountCity"},
        {"account-state", "AccountState"},
        {"account-zip", "AccountZip"},
        {"account-telephone", "AccountTelephone"},
        {"bank-name", "BankName"},
        {"bank-branch", "BankBranch"},
        {"bank-address", "BankAddress"},
        {"bank-city-state-zip", "BankCityStateZip"},
        {"bank-telephone", "BankTelephone"},
        {"route", "RouteCode"},
        {"account-number", "AccountNumber"},
        {"bank-num1", "BankNum1"},
        {"bank-num2", "BankNum2"},
        {"signature", "Signature"},
    };
    if (!o.has(QStringLiteral("account-name1")))
        throw UsageError(QStringLiteral("add needs --account-name1"));

    Database db;
    TableCursor accounts(db, QStringLiteral("Account"));
    accounts.Open();
    accounts.Append();
    for (const auto& f : kFields)
        if (o.has(QLatin1String(f.option)))
            accounts.SetFieldValue(QLatin1String(f.column), o.value(QLatin1String(f.option)));
    if (o.has(QStringLiteral("signature-bmp"))) {
        QFile bmp(o.value(QStringLiteral("signature-bmp")));
        if (!bmp.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot open \"%1\"").arg(bmp.fileName()));
        accounts.SetFieldValue(QStringLiteral("SignatureGraphic"), bmp.readAll());
        accounts.SetFieldValue(QStringLiteral("ShowSignatureGraphic"), true);
    }
    accounts.Post();
    QTextStream(stdout) << accounts.CurrentId() << "\n";
    return 0;
}
