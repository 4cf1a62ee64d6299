#include "record/AccountBlocks.h"

#include "core/Text.h"

#include <QStringList>

namespace {
// Only a-z become capitals: accented letters stay as typed, as on the printed form.
QString upperAZ(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}
} // namespace

QString PayerBlockText(const AccountValues& a) {
    QStringList lines;
    lines << a.AccountName1;
    if (!Text::blankAfterTrim(a.AccountName2))
        lines << a.AccountName2;
    lines << a.AccountAddress1;
    if (!Text::blankAfterTrim(a.AccountAddress2))
        lines << a.AccountAddress2;
    if (!Text::blankAfterTrim(a.AccountCity.trimmed() + a.AccountState.trimmed()))
        lines << QStringLiteral("%1, %2 %3").arg(a.AccountCity, a.AccountState, a.AccountZip);
    else
        lines << QString();
    if (!Text::blankAfterTrim(a.AccountTelephone))
        lines << a.AccountTelephone;
    return lines.join(u'\n');
}

QString BankBlockText(const AccountValues& a) {
    return QStringList{upperAZ(a.BankName), a.BankBranch, a.BankAddress, a.BankCityStateZip,
                       a.BankTelephone}
        .join(u'\n');
}
