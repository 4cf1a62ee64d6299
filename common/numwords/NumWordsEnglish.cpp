/*
 * Writes English numbers as title-case words grouped by thousands, and amounts as words plus a
 * three-digit cents fraction. NumberToWords splits the number into groups of three digits from the
 * right. HundredsToWords spells each nonzero group, and NumberToWords prepends it with its scale
 * word. Numbers beyond 999,999,999 in either direction throw.
 */
#include "numwords/NumWordsEnglish.h"

#include "core/Error.h"

namespace {
const char* const kOnes[] = {"",     "One", "Two",   "Three", "Four",
                             "Five", "Six", "Seven", "Eight", "Nine"};
const char* const kTeens[] = {"",        "",        "",          "",         "",
                              "",        "",        "",          "",         "",
                              "",        "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                              "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
const char* const kTens[] = {"",      "Ten",   "Twenty",  "Thirty", "Forty",
                             "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

[[noreturn]] void tooLarge() {
    throw Error(QStringLiteral("Can't express more than 999,999,999 in words"));
}

// At least three digits with leading zeros, as "%3.3d" writes them.
QByteArray threeDigits(std::int32_t n) {
    const QByteArray digits = QByteArray::number(n < 0 ? -static_cast<std::int64_t>(n) : n);
    return (n < 0 ? QByteArray("-") : QByteArray()) + digits.rightJustified(3, '0');
}
} // namespace

TNumWordsEnglish::TNumWordsEnglish(int country)
    : TNumWordsLangDriver(country, CodePage::Windows1252) {}

bool TNumWordsEnglish::GenderSupported(std::uint8_t) const {
    return false;
}

// Example: 234 gives "Thirty Four", then "and Thirty Four", then "Two Hundred and Thirty Four".
// 300 gives "Three Hundred" after trimming.
QByteArray TNumWordsEnglish::HundredsToWords(int group) const {
    const int r = group % 100;
    QByteArray text;
    if (r >= 11 && r <= 19) {
        text = kTeens[r];
    } else {
        if (r % 10 > 0)
            text = kOnes[r % 10];
        if (r / 10 > 0)
            text = kTens[r / 10] + QByteArray(" ") + text;
        text = NumWordsText::trim(text);
    }
    const int h = group / 100 % 10;
    if (h > 0 && !text.isEmpty())
        text.prepend("and ");
    if (h > 0)
        text = NumWordsText::trim(kOnes[h] + QByteArray(" Hundred ") + text);
    return text;
}

QByteArray TNumWordsEnglish::NumberToWords(std::int32_t number, std::uint8_t gender) const {
    if (number < 0) {
        // The most negative value has no positive counterpart; it is out of range anyway.
        if (number < -999'999'999)
            tooLarge();
        return "Minus " + NumberToWords(-number, gender);
    }
    if (number == 0)
        return "Zero";
    if (number > 999'999'999)
        tooLarge();
    QByteArray result;
    static const char* const kScale[] = {"", " Thousand", " Million"};
    // Example: for 1234, the low group gives "Two Hundred and Thirty Four". The group 1 then puts
    // ", " and " Thousand" in front, then "One", giving "One Thousand, Two Hundred and Thirty
    // Four". Zero groups are skipped, so 1,000,000 reads "One Million".
    for (int group = 0; number > 0; ++group, number /= 1000) {
        const int g = number % 1000;
        if (g == 0)
            continue;
        if (group > 0 && !result.isEmpty())
            result.prepend(", ");
        result.prepend(kScale[group]);
        result = NumWordsText::trim(HundredsToWords(g) + result);
    }
    return result;
}

QByteArray TNumWordsEnglish::CurrencyToWords(std::int32_t whole, std::int32_t cents,
                                             bool euro) const {
    // The cents are shown as digits padded to three, so 56 gives "056/100". The country's currency
    // names are not used.
    return NumberToWords(whole, CurrencyGender) + " and " + threeDigits(cents) + "/100 " +
           (euro ? "Euros" : "Dollars");
}
