/*
 * Holds three commands that work on e-check files and on stored setting strings without the
 * database. write builds a check record, or its fee record, from options and a payer account given
 * as options, and writes it encrypted to a folder. read decrypts one file as the recipient would
 * and prints every field as JSON. setting encrypts or decrypts a single setting string. Two local
 * helpers read a whole file or throw, and format a stored amount with four decimal places.
 */
#include "Commands.h"
#include "Options.h"
#include "core/Error.h"
#include "core/Locale.h"
#include "crypto/SettingsCipher.h"
#include "record/CheckFile.h"
#include "record/CheckRecordBuild.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {
// Throws with the path and the system's reason instead of returning an empty array.
QByteArray readWholeFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open \"%1\": %2").arg(path, f.errorString()));
    return f.readAll();
}

// The amount counts ten-thousandths: 125000 prints "12.5000", and -125000 takes the negative
// branch and prints "-12.5000".
QString money(std::int64_t units) {
    const bool negative = units < 0;
    const auto a = static_cast<unsigned long long>(negative ? -(units + 1) + 1 : units);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(a / 10000)
        .arg(a % 10000, 4, 10, QLatin1Char('0'));
}
} // namespace

int cmdWrite(const QStringList& args) {
    const Options o(args, {QStringLiteral("fee")});
    // --out, --payee, --email and --amount are required; the number defaults to 101 and the date
    // to today.
    for (const char* required : {"out", "payee", "email", "amount"})
        if (!o.has(QLatin1String(required)))
            throw UsageError(QStringLiteral("needs --%1").arg(QLatin1String(required)));

    bool ok = false;
    CheckEditorValues editor;
    editor.amount = o.value(QStringLiteral("amount")).toDouble(&ok);
    if (!ok)
        throw Error(QStringLiteral("--amount is not a number"));
    editor.checkNumber = o.value(QStringLiteral("number"), QStringLiteral("101")).toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("--number is not a whole number"));
    // Only ISO dates are read, so "2024-3-5" or "03/05/2024" give an invalid date and the error
    // below.
    editor.date = o.has(QStringLiteral("date"))
                      ? QDate::fromString(o.value(QStringLiteral("date")), Qt::ISODate)
                      : Clock::current().now().date();
    if (!editor.date.isValid())
        throw Error(QStringLiteral("--date is not a date (YYYY-MM-DD)"));
    editor.memo = o.value(QStringLiteral("memo"));
    editor.email = o.value(QStringLiteral("email"));
    editor.payee = o.value(QStringLiteral("payee"));

    AccountValues a;
    // Every account field is copied from its option, and an absent option gives an empty text.
    for (const AccountField& f : AccountFields())
        a.*f.account = o.value(QLatin1String(f.option));
    // The payer's first name line is never left empty.
    if (!o.has(QStringLiteral("account-name1")))
        a.AccountName1 = QStringLiteral("Test Payer");
    if (o.has(QStringLiteral("signature-bmp")))
        a.SignatureGraphic = readWholeFile(o.value(QStringLiteral("signature-bmp")));

    auto check = std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
    auto fee = std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
    // The account goes into the check record first; BuildCheckRecord then fills the check and the
    // fee record from the editor values.
    ApplyAccountToRecord(*check, a);
    BuildCheckRecord(*check, *fee, editor);

    const QString outDir = o.value(QStringLiteral("out"));
    if (!QDir().mkpath(outDir))
        throw Error(QStringLiteral("Cannot create the folder \"%1\"").arg(outDir));
    const CheckCipher cipher;
    QString path;
    // With --fee, only the fee record is completed and written; the check record itself is not
    // written.
    if (o.has(QStringLiteral("fee"))) {
        BuildFeeRecord(*check, *fee);
        path = WriteFeeFile(cipher, *fee, outDir, a.SignatureGraphic);
    } else {
        path = WriteCheckFile(cipher, *check, outDir, a.SignatureGraphic);
    }
    QTextStream(stdout) << QDir::toNativeSeparators(path) << "\n";
    return 0;
}

// Decrypts one e-check file with the recipient's address and prints all its fields as indented
// JSON.
int cmdRead(const QStringList& args) {
    // The check is printed as JSON with or without --json.
    const Options o(args, {QStringLiteral("json")});
    if (o.positional().size() != 1 || !o.has(QStringLiteral("recipient")))
        throw UsageError(QStringLiteral("needs --recipient ADDR and one FILE"));
    const QString path = o.positional().front();
    const CheckCipher cipher;
    const QByteArray encrypted = ReadCheckFile(path);
    const auto r = std::make_unique<TCheckFileRecord>(
        DecryptCheckRecord(cipher, path, encrypted, o.value(QStringLiteral("recipient"))));
    // A record without its marker means the address did not open the check; the message goes to
    // stderr with exit 1, which the command table lists as the address mismatch.
    if (!r->hasMarker()) {
        QTextStream(stderr) << "The check could not be opened because:\n\nThe email address you "
                               "entered in Settings\ndoes not match the email address for the \n"
                               "recipient of this check.\n";
        return 1;
    }
    QJsonObject j;
// Each text field is stored under its own member name, through the stringified macro argument.
#define TEXT_FIELD(f) j.insert(QStringLiteral(#f), r->f.text())
    TEXT_FIELD(Header);
    TEXT_FIELD(Name);
    TEXT_FIELD(NameFirst);
    TEXT_FIELD(NameMiddle);
    TEXT_FIELD(Address1);
    TEXT_FIELD(Address2);
    TEXT_FIELD(City);
    TEXT_FIELD(State);
    TEXT_FIELD(PostalCode);
    TEXT_FIELD(Phone1);
    TEXT_FIELD(Phone2);
    TEXT_FIELD(EmailAddress1);
    TEXT_FIELD(EmailAddress2);
    TEXT_FIELD(Key);
    TEXT_FIELD(CheckMemo1);
    TEXT_FIELD(CheckMemo2);
    TEXT_FIELD(Signature);
#undef TEXT_FIELD
    // Account fields are listed under their record column names, read from the record through the
    // same list that write uses.
    for (const AccountField& f : AccountFields())
        j.insert(QLatin1String(f.recordColumn), f.fromRecord(*r));
    j.insert(QStringLiteral("CheckNumber"), r->CheckNumber);
    j.insert(QStringLiteral("CheckDate"), DelphiTime::toDate(r->CheckDate).toString(Qt::ISODate));
    // Printed as text with four decimals, not as a JSON number.
    j.insert(QStringLiteral("CheckAmount"), money(r->CheckAmount));
    j.insert(QStringLiteral("DateTimeSent"),
             DelphiTime::toDateTime(r->DateTimeSent).toString(Qt::ISODateWithMs));
    j.insert(QStringLiteral("GUID"), r->guidText());
    j.insert(QStringLiteral("FeeForCheckNumber"), r->FeeForCheckNumber);
    j.insert(QStringLiteral("SignatureGraphicSize"), r->signatureSize());
    QTextStream(stdout) << QJsonDocument(j).toJson(QJsonDocument::Indented);
    return 0;
}

// Takes its two words directly, without Options: the first must be encrypt or decrypt, and any
// other word or count is a usage error.
int cmdSetting(const QStringList& args) {
    if (args.size() != 2)
        throw UsageError(QStringLiteral("needs encrypt or decrypt and one TEXT"));
    QTextStream out(stdout);
    if (args[0] == QLatin1String("encrypt"))
        out << EncryptSettingString(args[1]) << "\n";
    else if (args[0] == QLatin1String("decrypt"))
        out << DecryptSettingString(args[1]) << "\n";
    else
        throw UsageError(QStringLiteral("needs encrypt or decrypt and one TEXT"));
    return 0;
}
