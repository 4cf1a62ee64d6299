/*
 * Writes Spanish numbers up to 999,999,999 as words built from small pieces that carry their own
 * trailing blanks. NumberToWords splits the number into millions, which recurse, and the six lower
 * digits. It uses hundreds for each hundreds digit and pair for each two-digit tail, with "un"
 * before "mil" and "uno" at the end. Negative numbers and larger ones throw.
 */
#include "numwords/NumWordsEspanol.h"

#include "core/Error.h"

namespace {
// Base words by value; values without a word give nothing.
QByteArray base(int n) {
    static const char* const kSmall[] = {"",     "uno",   "dos",     "tres",  "cuatro", "cinco",
                                         "seis", "siete", "ocho",    "nueve", "diez",   "once",
                                         "doce", "trece", "catorce", "quince"};
    static const char* const kTens[] = {"",          "",        "veinte",  "treinta", "cuarenta",
                                        "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
    if (n >= 0 && n <= 15)
        return kSmall[n];
    if (n >= 20 && n <= 90 && n % 10 == 0)
        return kTens[n / 10];
    switch (n) {
    case 100:
        return "cien";
    case 500:
        return "quinientos";
    case 700:
        return "setecientos";
    case 900:
        return "novecientos";
    default:
        return {};
    }
}

QByteArray hundreds(int h, bool restIsZero) {
    switch (h) {
    case 0:
        return {};
    case 1:
        // A hundreds digit of 1 reads "cien" only when the two digits after it are zero: 100 gives
        // "cien", 101 gives "ciento uno".
        return restIsZero ? QByteArray("cien") : QByteArray("ciento ");
    case 5:
        return "quinientos ";
    case 7:
        return "setecientos ";
    case 9:
        return "novecientos ";
    default:
        // Other digits join their base word: 2 gives "doscientos ".
        return base(h) + "cientos ";
    }
}

// Tens digit t and ones digit o; `one` is the word for a ones digit of 1 ("un" or "uno").
QByteArray pair(int t, int o, const QByteArray& one) {
    const QByteArray ones = o == 1 ? one : base(o);
    switch (t) {
    case 0:
        return ones;
    case 1:
        // 16 to 19 join "dieci" to the ones word, as in "dieciseis", while 10 to 15 take their own
        // word. A ones digit of 1 here gives "once", whatever `one` says.
        return o > 5 ? "dieci" + base(o) : base(10 + o);
    case 2:
        return o == 0 ? QByteArray("veinte") : "veinti" + ones;
    default:
        // Example: 35 gives "treinta y cinco".
        return o == 0 ? base(t * 10) : base(t * 10) + " y " + ones;
    }
}
} // namespace

TNumWordsEspanol::TNumWordsEspanol(int country)
    : TNumWordsLangDriver(country, CodePage::Windows1252) {}

bool TNumWordsEspanol::GenderSupported(std::uint8_t gender) const {
    return gender != 2;
}

QByteArray TNumWordsEspanol::NumberToWords(std::int32_t number, std::uint8_t gender) const {
    if (number < 0)
        throw Error(QStringLiteral("NumWords - Debe Ser un Número Positivo!!"));
    if (number > 999'999'999)
        throw Error(QStringLiteral("NumWords - Lo siento, Esto es solo un entero ..."));
    const int millions = number / 1'000'000;
    const int rest = number % 1'000'000;
    const int d100k = rest / 100'000;
    const int d10k = rest / 10'000 % 10;
    const int d1k = rest / 1000 % 10;
    const int d100 = rest / 100 % 10;
    const int d10 = rest / 10 % 10;
    const int d1 = rest % 10;

    QByteArray text;
    if (millions == 1)
        text += "un millon ";
    else if (millions > 1)
        text += NumberToWords(millions, gender) + " millones ";
    // A thousands part of exactly 100 makes "cien mil ".
    text += hundreds(d100k, d10k == 0 && d1k == 0);
    // A thousands group of exactly one is "mil"; 101,000 keeps its "un": "ciento un mil".
    if (!(d100k == 0 && d10k == 0 && d1k == 1))
        text += pair(d10k, d1k, "un");
    // 1,000 alone gives " mil " with its blanks. 0 leaves text empty, so the result is "Cero".
    if (d100k > 0 || d10k > 0 || d1k > 0)
        text += " mil ";
    text += hundreds(d100, d10 == 0 && d1 == 0);
    text += pair(d10, d1, "uno");
    return text.isEmpty() ? QByteArray("Cero") : text;
}

QByteArray TNumWordsEspanol::CurrencyToWords(std::int32_t, std::int32_t, bool) const {
    return "Currency support not yet included";
}
