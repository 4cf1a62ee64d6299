/*
 * Spells integers up to 999,999,999 in Turkish, encoded in Windows-1254, and builds amount text
 * from them. The word tables are converted once, on first use, into a function-local static.
 * HundredsToWords spells one group of three digits. NumberToWords walks the groups from the lowest
 * and prepends each one with its scale word; larger magnitudes throw an Error.
 */
#include "numwords/NumWordsTurkce.h"

#include "core/Error.h"

namespace {
const char* const kOnes[] = {"",    "bir",  "iki",  "üç",    "dört",
                             "beş", "altı", "yedi", "sekiz", "dokuz"};
const char* const kTeens[] = {"",       "",        "",        "",         "",
                              "",       "",        "",        "",         "",
                              "",       "on bir",  "on iki",  "on üç",    "on dört",
                              "on beş", "on altı", "on yedi", "on sekiz", "on dokuz"};
const char* const kTens[] = {"",     "on",     "yirmi",  "otuz",   "kırk",
                             "elli", "altmış", "yetmiş", "seksen", "doksan"};

struct Tables {
    std::array<QByteArray, 10> ones = NumWordsText::table(kOnes, CodePage::Windows1254);
    std::array<QByteArray, 20> teens = NumWordsText::table(kTeens, CodePage::Windows1254);
    std::array<QByteArray, 10> tens = NumWordsText::table(kTens, CodePage::Windows1254);
    QByteArray hundred = Ansi::fromUnicode(QStringLiteral("yüz"), CodePage::Windows1254);
};

// The static is built once, on the first call, and C++ makes concurrent first calls wait for that
// one build.
const Tables& tables() {
    static const Tables t;
    return t;
}

[[noreturn]] void tooLarge() {
    throw Error(QStringLiteral("999,999,999 dan büyük sayılar yazıya çevirilemiyor"));
}
} // namespace

TNumWordsTurkce::TNumWordsTurkce(int country)
    : TNumWordsLangDriver(country, CodePage::Windows1254) {}

// Turkish has no grammatical gender; nothing asks.
bool TNumWordsTurkce::GenderSupported(std::uint8_t) const {
    return false;
}

QByteArray TNumWordsTurkce::HundredsToWords(int group) const {
    const Tables& t = tables();
    // Only the last two digits pick the words here; the hundreds digit is taken separately below.
    const int r = group % 100;
    QByteArray text;
    // 11 to 19 have their own entries. 10 and 20 to 99 join the tens and ones words, so 47 → "kırk
    // yedi" and 20 → "yirmi".
    if (r >= 11 && r <= 19) {
        text = t.teens[r];
    } else {
        if (r % 10 > 0)
            text = t.ones[r % 10];
        if (r / 10 > 0)
            text = t.tens[r / 10] + ' ' + text;
        text = NumWordsText::trim(text);
    }
    const int h = group / 100 % 10;
    if (h > 0 && !text.isEmpty())
        text.prepend(' ');
    // A hundreds digit of 1 says only "yüz", never "bir yüz". Digits 2 to 9 put their word first,
    // so 305 → "üç yüz beş".
    if (h == 1)
        text = t.hundred + ' ' + text;
    else if (h >= 2)
        text = t.ones[h] + ' ' + t.hundred + ' ' + text;
    return NumWordsText::trim(text);
}

QByteArray TNumWordsTurkce::NumberToWords(std::int32_t number, std::uint8_t gender) const {
    if (number < 0) {
        // The most negative value has no positive counterpart; it is out of range anyway.
        if (number < -999'999'999)
            tooLarge();
        return "Minus " + NumberToWords(-number, gender);
    }
    // The cap also keeps the group index below 3, the size of kScale.
    if (number > 999'999'999)
        tooLarge();
    // 1,000 to 1,999 say "bin", not "bir bin".
    const bool singleThousand = number / 1000 == 1;
    QByteArray result;
    static const char* const kScale[] = {"", " bin", " milyon"};
    // Groups run from the lowest. For 2,005,000, group 0 is zero and skipped, group 1 gives "beş
    // bin", and group 2 prepends "iki milyon". Zero runs no iteration and returns empty text.
    for (int group = 0; number > 0; ++group, number /= 1000) {
        const int g = number % 1000;
        if (g == 0)
            continue;
        if (group > 0 && !result.isEmpty())
            result.prepend(' ');
        result.prepend(kScale[group]);
        const QByteArray words = group == 1 && singleThousand ? QByteArray() : HundredsToWords(g);
        result = NumWordsText::trim(words + result);
    }
    return result;
}

QByteArray TNumWordsTurkce::CurrencyToWords(std::int32_t whole, std::int32_t cents, bool) const {
    // NumberToWords(0) is empty, so a zero amount is written "no" here.
    QByteArray text = whole == 0 ? QByteArray("no") : NumberToWords(whole, CurrencyGender);
    // The singular currency name is used only for exactly 1.
    text += ' ' + (whole == 1 ? CurrencyName : CurrencyNamePlural);
    // Cents are spelled as one hundreds group; an amount without cents ends in " only".
    if (cents != 0)
        text +=
            ' ' + HundredsToWords(cents) + ' ' + (cents == 1 ? FractionName : FractionNamePlural);
    else
        text += " only";
    return text;
}
