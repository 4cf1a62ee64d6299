#include "record/CheckRecordBuild.h"

#include "core/ServiceConfig.h"
#include "core/Text.h"
#include "record/CheckFile.h"

#include <QUuid>
#include <cmath>

std::int64_t AmountToMoney(double amount) {
    return std::llround(amount * 10000.0);
}

namespace AmountText {
State check(const QString& text, QChar decimal) {
    qsizetype i = 0;
    if (i < text.size() && text.at(i) == u'-')
        ++i;
    qsizetype whole = 0;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        ++i;
        ++whole;
    }
    if (whole > 9)
        return State::Invalid;
    qsizetype decimals = -1;
    if (i < text.size() && text.at(i) == decimal) {
        ++i;
        decimals = 0;
        while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
            ++i;
            ++decimals;
        }
        if (decimals > 2)
            return State::Invalid;
    }
    if (i != text.size())
        return State::Invalid;
    return whole + std::max<qsizetype>(decimals, 0) > 0 ? State::Acceptable : State::Intermediate;
}

double value(const QString& text, QChar decimal) {
    if (check(text, decimal) == State::Invalid)
        return 0.0;
    QString c = text;
    c.replace(decimal, u'.');
    if (c.endsWith(u'.'))
        c.chop(1);
    bool ok = false;
    const double v = c.toDouble(&ok);
    return ok ? v : 0.0;
}

QString format(double amount, QChar decimal) {
    return QString::number(amount, 'f', 2).replace(u'.', decimal);
}
} // namespace AmountText

void ApplyAccountToRecord(TCheckFileRecord& r, const AccountValues& a) {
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
    // Blanks around a typed address would go into the key text and lock the payee out.
    check.EmailAddress1.setText(Text::trimmedControls(editor.email));
    check.Name.setText(editor.payee);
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
