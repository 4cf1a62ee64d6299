/*
 * Writes German numbers as single compound words and amounts with their unit names. NumberToWords
 * adds a "minus" prefix and hands the magnitude to words. words keeps the standalone forms "null"
 * and "eins" and leaves the rest to the recursive compound. CurrencyToWords builds the whole part
 * with the driver's unit names or the euro names, then appends the cents as bare words.
 */
#include "numwords/NumWordsDeutch.h"

namespace {
const char* const kOnes[] = {"",      "ein",      "zwei",     "drei",     "vier",     "fünf",
                             "sechs", "sieben",   "acht",     "neun",     "zehn",     "elf",
                             "zwölf", "dreizehn", "vierzehn", "fünfzehn", "sechzehn", "siebzehn"};
const char* const kTens[] = {"",        "zehn",    "zwanzig", "dreissig", "vierzig",
                             "fünfzig", "sechzig", "siebzig", "achtzig",  "neunzig"};

struct Tables {
    std::array<QByteArray, 18> ones = NumWordsText::table(kOnes, CodePage::Windows1252);
    std::array<QByteArray, 10> tens = NumWordsText::table(kTens, CodePage::Windows1252);
};

// Built once on first call, converting the UTF-8 literals (with umlauts) to Windows-1252 bytes.
const Tables& tables() {
    static const Tables t;
    return t;
}

// The joined words of n >= 0, empty for 0. A 64-bit magnitude so that the most negative
// 32-bit value has words too.
QByteArray compound(std::int64_t n) {
    const Tables& t = tables();
    if (n == 0)
        return {};
    if (n <= 17)
        return t.ones[n];
    // 18 and 19 are built from their ones digit: 18 gives "acht" + "zehn".
    if (n <= 19)
        return t.ones[n % 10] + "zehn";
    if (n <= 99)
        return n % 10 == 0 ? t.tens[n / 10] : t.ones[n % 10] + "und" + t.tens[n / 10];
    if (n <= 999)
        return compound(n / 100) + "hundert" + compound(n % 100);
    if (n <= 999'999)
        return compound(n / 1000) + "tausend" + compound(n % 1000);
    const std::int64_t m = n / 1'000'000;
    // A single million is feminine, "eine million", and more than one adds "en": 2,500,000 gives
    // "zweimillionenfünfhunderttausend".
    return (m == 1 ? QByteArray("eine") : compound(m)) + "million" +
           (m > 1 ? QByteArray("en") : QByteArray()) + compound(n % 1'000'000);
}

QByteArray words(std::int64_t n) {
    if (n == 0)
        return "null";
    // Only the whole number 1 says "eins". Inside compounds the ones word stays "ein", so 101
    // gives "einhundertein".
    if (n == 1)
        return "eins";
    return compound(n);
}
} // namespace

TNumWordsDeutch::TNumWordsDeutch(int country)
    : TNumWordsLangDriver(country, CodePage::Windows1252) {}

bool TNumWordsDeutch::GenderSupported(std::uint8_t) const {
    return true;
}

QByteArray TNumWordsDeutch::NumberToWords(std::int32_t number, std::uint8_t) const {
    if (number < 0)
        return "minus " + words(-static_cast<std::int64_t>(number));
    return words(number);
}

QByteArray TNumWordsDeutch::CurrencyToWords(std::int32_t whole, std::int32_t cents,
                                            bool euro) const {
    const QByteArray unit = euro ? QByteArray("Euro") : CurrencyName;
    const QByteArray units = euro ? QByteArray("Euros") : CurrencyNamePlural;
    const QByteArray fraction = euro ? QByteArray("Cent") : FractionName;
    const QByteArray fractions = euro ? QByteArray("Cents") : FractionNamePlural;

    QByteArray text;
    // A single unit reads "eine Mark", and no whole part with no cents reads "null Mark". A whole
    // part of 0 with cents leaves text empty for the cents branch to fill.
    if (whole == 1)
        text = "eine " + unit;
    else if (whole == -1)
        text = "minus eine " + unit;
    else if (whole != 0)
        text = NumberToWords(whole, CurrencyGender) + ' ' + units;
    else if (cents == 0)
        text = "null " + unit;

    if (cents > 0) {
        // With a whole part, the cents follow as a bare number without a fraction unit: 12 and 50
        // give "zwölf Mark fünfzig".
        if (whole != 0)
            text += ' ' + NumberToWords(cents, CurrencyGender);
        else if (cents == 1)
            text = "ein " + fraction;
        else
            text = NumberToWords(cents, CurrencyGender) + ' ' + fractions;
    }
    return text;
}
