/*
 * Handles "echeck account add": it appends a row to the Account table and copies into its columns
 * each option listed in AccountFields. The signature text and bitmap are set when given,
 * fillAccountMemos fills the memos, the row is posted and its new id is printed on stdout.
 */
#include "Commands.h"
#include "Options.h"
#include "TDataModule1.h"
#include "core/Error.h"
#include "record/AccountFields.h"
#include "store/Database.h"
#include "store/TableCursor.h"

#include <QFile>
#include <QTextStream>

// Adds a payer account to the writer's Account table in the data folder (NORVANE_HOME), as the
// account editor would: for set-up scripts and the demo.
int cmdAccount(const QStringList& args) {
    const Options o(args, {});
    // The positional words must be exactly "add"; an extra or missing word is a usage error.
    if (o.positional() != QStringList{QStringLiteral("add")})
        throw UsageError(QStringLiteral("needs add"));
    if (!o.has(QStringLiteral("account-name1")))
        throw UsageError(QStringLiteral("add needs --account-name1"));

    Database db;
    TableCursor accounts(db, QStringLiteral("Account"));
    accounts.open();
    accounts.append();
    for (const AccountField& f : AccountFields())
        if (o.has(QLatin1String(f.option)))
            accounts.setFieldValue(QLatin1String(f.accountColumn),
                                   o.value(QLatin1String(f.option)));
    if (o.has(QStringLiteral("signature")))
        accounts.setFieldValue(QStringLiteral("Signature"), o.value(QStringLiteral("signature")));
    if (o.has(QStringLiteral("signature-bmp"))) {
        QFile bmp(o.value(QStringLiteral("signature-bmp")));
        if (!bmp.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot open \"%1\"").arg(bmp.fileName()));
        // The bitmap's bytes are stored whole, and the graphic is switched on whenever a file is
        // given.
        accounts.setFieldValue(QStringLiteral("SignatureGraphic"), bmp.readAll());
        accounts.setFieldValue(QStringLiteral("ShowSignatureGraphic"), true);
    }
    fillAccountMemos(accounts);
    accounts.post();
    QTextStream(stdout) << accounts.currentId() << "\n";
    return 0;
}
