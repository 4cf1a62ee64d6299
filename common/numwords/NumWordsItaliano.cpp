/*
 * Spells a 32-bit integer in Italian as one run of capitalised words with no blanks between them.
 * Lookup tables give 0 to 20 and the tens. twoDigits, threeDigits, thousands, millions and
 * milliards each build on the one below, and elide drops a final vowel before a word that starts
 * with a vowel. NumberToWords and CurrencyToWords first widen the value to 64 bits, so the most
 * negative int32 still has a magnitude, then put "Meno " in front of a negative value.
 */
#include "numwords/NumWordsItaliano.h"

namespace {
// Indexed by value from 0 to 20; twoDigits uses it for 1 to 20 and for the last digit of anything
// above 20.
const char* const kUnits[] = {
    "Zero",        "Uno",      "Due",    "Tre",         "Quattro",  "Cinque",     "Sei",
    "Sette",       "Otto",     "Nove",   "Dieci",       "Undici",   "Dodici",     "Tredici",
    "Quattordici", "Quindici", "Sedici", "Diciassette", "Diciotto", "Diciannove", "Venti"};
const char* const kTens[] = {"",          "",         "Venti",    "Trenta",  "Quaranta",
                             "Cinquanta", "Sessanta", "Settanta", "Ottanta", "Novanta"};

bool isVowel(char c) {
    switch (c) {
    case 'A':
    case 'E':
    case 'I':
    case 'O':
    case 'U':
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u':
        return true;
    default:
        return false;
    }
}

// A's last vowel falls before B's first vowel: Venti + Uno = VentUno.
QByteArray elide(QByteArray a, const QByteArray& b) {
    // When either side is empty there is nothing to join, so an empty hundreds or tens part never
    // chops a letter.
    if (!a.isEmpty() && !b.isEmpty() && isVowel(a.back()) && isVowel(b.front()))
        a.chop(1);
    return a + b;
}

QByteArray units(std::int64_t n) {
    return kUnits[n];
}

QByteArray twoDigits(std::int64_t n) {
    // 20 itself falls through to units, which holds "Venti". From 21 on, the tens word is joined
    // to the unit: 38 gives "Trenta" + "Otto" → "TrentOtto", and 40 joins an empty unit and stays
    // "Quaranta".
    if (n >= 21)
        return elide(kTens[n / 10], n % 10 == 0 ? QByteArray() : units(n % 10));
    if (n >= 1)
        return units(n);
    // Zero yields empty text, so the larger builders can append a zero part without adding a word.
    return {};
}

QByteArray threeDigits(std::int64_t n) {
    const std::int64_t h = n / 100;
    // One hundred is "Cento", not "Unocento". 2 to 9 put the unit in front, so 300 → "Trecento". A
    // digit of 0 leaves the hundreds empty.
    const QByteArray hundreds = h >= 2   ? units(h) + "cento"
                                : h == 1 ? QByteArray("Cento")
                                         : QByteArray();
    // 108 elides to "CentOtto"; 140 keeps "CentoQuaranta" because 'Q' is no vowel.
    return elide(hundreds, twoDigits(n % 100));
}

QByteArray thousands(std::int64_t n) {
    const std::int64_t k = n / 1000 % 1000;
    // k is the thousands group alone. 1001 gives "Mille" + "Uno" with no elision between the
    // groups, and 3000 gives "Tremila".
    QByteArray text = k == 0   ? QByteArray()
                      : k == 1 ? QByteArray("Mille")
                               : threeDigits(k) + "mila";
    if (n % 1000 > 0)
        text += threeDigits(n % 1000);
    return text;
}

QByteArray millions(std::int64_t n) {
    const std::int64_t k = n / 1'000'000;
    QByteArray text = k == 0   ? QByteArray()
                      : k == 1 ? QByteArray("Unmilione")
                               : threeDigits(k) + "milioni";
    if (n % 1'000'000 > 0)
        text += thousands(n % 1'000'000);
    return text;
}

// Every 32-bit magnitude, 2,147,483,648 included.
QByteArray milliards(std::int64_t n) {
    // k is at most 2 for any int32 magnitude, so millions(k) only yields its unit word:
    // 2,147,483,648 starts with "Duemiliardi".
    const std::int64_t k = n / 1'000'000'000;
    QByteArray text = k == 0   ? QByteArray()
                      : k == 1 ? QByteArray("Unmiliardo")
                               : millions(k) + "miliardi";
    if (n % 1'000'000'000 > 0)
        text += millions(n % 1'000'000'000);
    return text;
}

std::int64_t magnitude(std::int32_t n) {
    return n < 0 ? -static_cast<std::int64_t>(n) : n;
}
} // namespace

TNumWordsItaliano::TNumWordsItaliano(int country)
    : TNumWordsLangDriver(country, CodePage::Windows1252) {}

bool TNumWordsItaliano::GenderSupported(std::uint8_t gender) const {
    // Every gender but 2 is reported as supported; NumberToWords ignores its gender argument.
    return gender != 2;
}

QByteArray TNumWordsItaliano::NumberToWords(std::int32_t number, std::uint8_t) const {
    const std::int64_t n = magnitude(number);
    // milliards(0) would be empty, so small values, zero included, come straight from the table.
    const QByteArray text = n <= 19 ? units(n) : milliards(n);
    return number < 0 ? "Meno " + text : text;
}

QByteArray TNumWordsItaliano::CurrencyToWords(std::int32_t whole, std::int32_t cents,
                                              bool euro) const {
    if (euro)
        return "Euro currency support not yet included";
    const std::int64_t i = magnitude(whole);
    // Same split as in NumberToWords, so a whole part of 0 reads "Zero".
    QByteArray text = i < 20 ? units(i) : milliards(i);
    if (cents != 0)
        text += " virgola " + milliards(magnitude(cents));
    if (whole < 0 || cents < 0)
        text.prepend("Meno ");
    return text;
}
