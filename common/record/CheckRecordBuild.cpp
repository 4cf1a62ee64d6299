/*
 * Fills check and fee records from the editor, the clock and the account row. BuildCheckRecord
 * must run before BuildFeeRecord, which starts from the copy it leaves in fee and so keeps the
 * check's send time, GUID and signature text.
 */
#include "record/CheckRecordBuild.h"

#include "core/ServiceConfig.h"
#include "record/CheckFile.h"

#include <QUuid>
#include <cmath>

std::int64_t AmountToMoney(double amount) {
    // Rounds half away from zero, e.g. 25.5 gives 255000.
    return std::llround(amount * 10000.0);
}

void ApplyAccountToRecord(TCheckFileRecord& r, const AccountValues& a) {
    // Each AccountField pairs a member pointer into AccountValues with a toRecord function that
    // stores that value in the record.
    for (const AccountField& f : AccountFields())
        f.toRecord(r, a.*f.account);
}

void BuildCheckRecord(TCheckFileRecord& check, TCheckFileRecord& fee,
                      const CheckEditorValues& editor, const Clock& clock,
                      const LocaleInfo& locale) {
    check.CheckNumber = editor.checkNumber;
    check.CheckAmount = AmountToMoney(editor.amount);
    check.CheckMemo1.setText(editor.memo);
    check.Signature.setBytes(QByteArray(kSignatureText));
    check.DateTimeSent = DelphiTime::fromDateTime(clock.now());
    check.CheckDate = DelphiTime::fromDate(editor.date);
    check.setGuid(QUuid::createUuid());
    check.EmailAddress1.setText(editor.email);
    check.Name.setText(editor.payee);
    // The key text uses DateTimeSent and the email as stored after conversion, so both must be set
    // before this line.
    check.Key.setBytes(
        KeyText::format(check.DateTimeSent, check.EmailAddress1.bytes(), locale.decimalSeparator));
    fee = check;
}

void BuildFeeRecord(const TCheckFileRecord& check, TCheckFileRecord& fee,
                    const LocaleInfo& locale) {
    fee.CheckNumber = check.CheckNumber + 1;
    fee.FeeForCheckNumber = check.CheckNumber;
    fee.Name.setText(ServiceConfig::servicePayee());
    fee.EmailAddress1.setText(ServiceConfig::feeMailbox());
    fee.CheckAmount = 2500;
    fee.Key.setBytes(
        KeyText::format(fee.DateTimeSent, fee.EmailAddress1.bytes(), locale.decimalSeparator));
}
