/*
 * Lays out the payer's and the bank's blocks of a check face from one AccountValues, in one of
 * three forms. PayerBlockLines and BankBlockLines choose the lines and their order for the form,
 * and the Text functions only join those lines with newlines.
 */
#include "record/AccountBlocks.h"

#include "core/Text.h"

namespace {
// Only a-z become capitals: accented letters stay as typed, as on the printed form.
QString upperAZ(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

QString cityLine(const AccountValues& a) {
    // Empty parts still leave their punctuation: with all three blank the line is ",  ".
    return QStringLiteral("%1, %2 %3").arg(a.AccountCity, a.AccountState, a.AccountZip);
}
} // namespace

QStringList PayerBlockLines(const AccountValues& a, BlockForm form) {
    // Always three lines, blanks included, with one space between the names and two between the
    // addresses.
    if (form == BlockForm::PrintedPage)
        return {a.AccountName1 + QLatin1Char(' ') + a.AccountName2,
                a.AccountAddress1 + QStringLiteral("  ") + a.AccountAddress2, cityLine(a)};

    const bool editor = form == BlockForm::CheckEditor;
    // The writer leaves out a line of blanks too; the receiver only an empty one.
    const auto present = [editor](const QString& value) {
        return editor ? !Text::blankAfterTrim(value) : !value.isEmpty();
    };
    QStringList lines{a.AccountName1};
    if (present(a.AccountName2))
        lines << a.AccountName2;
    lines << a.AccountAddress1;
    if (present(a.AccountAddress2))
        lines << a.AccountAddress2;
    // In the editor form the city line becomes an empty line when city and state both trim to
    // blank, even if a zip is present. The other forms always add the city line.
    if (!editor || !Text::blankAfterTrim(a.AccountCity.trimmed() + a.AccountState.trimmed()))
        lines << cityLine(a);
    else
        lines << QString();
    if (editor && present(a.AccountTelephone))
        lines << a.AccountTelephone;
    return lines;
}

QStringList BankBlockLines(const AccountValues& a, BlockForm form) {
    switch (form) {
    case BlockForm::CheckEditor:
        return {upperAZ(a.BankName), a.BankBranch, a.BankAddress, a.BankCityStateZip,
                a.BankTelephone};
    case BlockForm::Browser:
        return {a.BankName, a.BankAddress, a.BankBranch, a.BankCityStateZip, a.BankTelephone};
    case BlockForm::PrintedPage:
        // PrintedPage leaves the switch and takes the order below.
        break;
    }
    return {a.BankName, a.BankAddress, a.BankCityStateZip, a.BankBranch, a.BankTelephone};
}

QString PayerBlockText(const AccountValues& account, BlockForm form) {
    return PayerBlockLines(account, form).join(QLatin1Char('\n'));
}

QString BankBlockText(const AccountValues& account, BlockForm form) {
    return BankBlockLines(account, form).join(QLatin1Char('\n'));
}
