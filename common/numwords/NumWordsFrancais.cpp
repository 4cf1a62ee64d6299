/*
 * Writes French numbers by building the text from the right. Two-digit words come from pair, then
 * hundreds, thousands, millions and milliards are prepended with spacing and plural marks. Runs of
 * blanks are then collapsed and the ends trimmed. The number is read digit by digit from its
 * decimal text, so the sign is dropped and only the magnitude is written. CurrencyToWords picks
 * singular or plural unit names by value and joins the cents with "et".
 */
#include "numwords/NumWordsFrancais.h"

namespace {
const char* const kUnits[] = {"",       "un",    "deux",     "trois",    "quatre",
                              "cinq",   "six",   "sept",     "huit",     "neuf",
                              "dix",    "onze",  "douze",    "treize",   "quatorze",
                              "quinze", "seize", "dix-sept", "dix-huit", "dix-neuf"};
// The 70s and 90s reuse the 60 and 80 words and add a word from 10 to 19.
const char* const kTens[] = {"",          "",         "vingt",    "trente",       "quarante",
                             "cinquante", "soixante", "soixante", "quatre-vingt", "quatre-vingt"};

QByteArray units(int n) {
    return kUnits[n];
}
QByteArray tens(int n) {
    return kTens[n];
}

// The words of two digits, to be put in front of the text built so far.
QByteArray pair(int t, int u) {
    if (t * 10 + u <= 19)
        return units(t * 10 + u);
    if (t == 7 || t == 9) {
        if (u == 0)
            return tens(t) + "-dix";
        // 71 gives "soixante et onze", 75 gives "soixante-quinze", and 91 gives
        // "quatre-vingt-onze".
        if (u == 1 && t == 7)
            return tens(t) + " et " + units(u + 10);
        return tens(t) + '-' + units(u + 10);
    }
    QByteArray piece;
    if (u > 0)
        piece = units(u);
    if (u == 0 && t == 8)
        piece = "s";
    if (u == 1)
        piece.prepend(t == 8 ? "-" : " et ");
    else if (u >= 2)
        piece.prepend('-');
    return tens(t) + piece;
}

// The hundreds digit of a thousands, millions or milliards group.
void prependGroupHundreds(QByteArray& text, int g) {
    if (g >= 1)
        text.prepend(" cent ");
    if (g >= 2)
        text.prepend(units(g));
}
} // namespace

TNumWordsFrancais::TNumWordsFrancais(int country)
    : TNumWordsLangDriver(country, CodePage::Windows1252) {}

bool TNumWordsFrancais::GenderSupported(std::uint8_t gender) const {
    return gender != 2;
}

QByteArray TNumWordsFrancais::NumberToWords(std::int32_t number, std::uint8_t) const {
    if (number == 0)
        return ansi("zéro");
    // The decimal digits, a minus sign counting as a leading 0.
    QByteArray digits = QByteArray::number(number);
    if (digits.front() == '-')
        digits.front() = '0';
    const qsizetype length = digits.size();
    const auto d = [&](qsizetype i) { return i < length ? digits[length - 1 - i] - '0' : 0; };
    const auto group = [&](qsizetype i) { return d(i + 2) * 100 + d(i + 1) * 10 + d(i); };

    QByteArray text;
    if (length == 1) {
        text = units(number);
    } else {
        text = pair(d(1), d(0));
        if (length >= 3) {
            const int h = d(2);
            // 200 has no tail, so "s" is prepended to give "deux cents". 250 keeps "deux cent
            // cinquante".
            text.prepend(text.isEmpty() && h >= 2 ? 's' : ' ');
            if (h >= 1)
                text.prepend(" cent");
            if (h >= 2)
                text.prepend(units(h));
        }
        if (length >= 4) {
            const int x = group(3);
            text.prepend(' ');
            // "mille" never takes a plural: 2000 gives "deux mille".
            if (x != 0)
                text.prepend(" mille");
            // Only a group of exactly one drops its "un": mille, but cent un mille.
            if (d(4) * 10 + d(3) > 1 || (d(4) * 10 + d(3) == 1 && d(5) >= 1))
                text.prepend(pair(d(4), d(3)));
            prependGroupHundreds(text, d(5));
        }
        static const char* const kScale[] = {" million", " milliard"};
        for (int s = 0; s < 2; ++s) {
            const qsizetype i = 6 + 3 * s;
            if (length <= i)
                break;
            const int x = group(i);
            text.prepend(' ');
            // A group above one makes the scale plural: 2,000,000 gives "deux millions", while
            // 1,000,000 gives "un million".
            if (x > 1)
                text.prepend('s');
            if (x != 0)
                text.prepend(kScale[s]);
            text.prepend(pair(d(i + 1), d(i)));
            prependGroupHundreds(text, d(i + 2));
        }
    }
    // One replace pass can leave double blanks from runs of three or more, so it repeats.
    // Afterwards at most one blank remains at each end.
    while (text.contains("  "))
        text.replace("  ", " ");
    if (text.endsWith(' '))
        text.chop(1);
    if (text.startsWith(' '))
        text.remove(0, 1);
    return text;
}

QByteArray TNumWordsFrancais::CurrencyToWords(std::int32_t whole, std::int32_t cents,
                                              bool euro) const {
    // Singular is used only for exactly one; zero takes the plural.
    const QByteArray unit = euro ? QByteArray(whole == 1 ? "Euro" : "Euros")
                                 : (whole == 1 ? CurrencyName : CurrencyNamePlural);
    const QByteArray fraction = euro ? QByteArray(cents == 1 ? "Cent" : "Cents")
                                     : (cents == 1 ? FractionName : FractionNamePlural);
    QByteArray text = NumberToWords(whole, CurrencyGender) + ' ' + unit;
    // Example: 12 and 50 give "douze Francs et cinquante Centimes". With no cents, nothing is
    // added after the unit.
    if (cents > 0)
        text += " et " + NumberToWords(cents, CurrencyGender) + ' ' + fraction;
    return text;
}
