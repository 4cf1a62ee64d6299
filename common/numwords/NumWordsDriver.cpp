/*
 * Implements the part shared by every language driver: the country's currency names, and the way a
 * double amount becomes whole units and cents. AmountToWords formats the value as rounded cents
 * text with the locale's decimal separator. It then splits that text back into two 32-bit integers
 * and passes them to the language's CurrencyToWords. Unknown countries make the driver constructor
 * throw, and amounts whose whole part does not fit in 32 bits fail while splitting.
 */
#include "numwords/NumWordsDriver.h"

#include "core/Error.h"
#include "core/Locale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {
struct Currency {
    const char* name;
    const char* plural;
    const char* fraction;
    const char* fractionPlural;
    std::uint8_t gender;
};

// Maps a country code to its currency words; any other code gives null. Several codes share one
// entry, for example 44 and 353 both get Pound.
const Currency* currencyFor(int country) {
    static const Currency dollar{"Dollar", "Dollars", "Cent", "Cents", 0};
    static const Currency franc{"Franc", "Francs", "Centime", "Centimes", 0};
    static const Currency lira{"Lira", "Lire", "", "", 1};
    static const Currency franken{"Franken", "Franken", "Rappen", "Rappen", 0};
    static const Currency schilling{"Schilling", "Schillinge", "Grosche", "Groschen", 0};
    static const Currency pound{"Pound", "Pounds", "Penny", "Pence", 2};
    static const Currency mark{"Mark", "Mark", "Pfennig", "Pfennige", 0};
    static const Currency turkishLira{"Lira", "Lira", "Kuruş", "Kuruş", 0};
    switch (country) {
    case 1:
    case 2:
    case 61:
    case 64:
        return &dollar;
    case 33:
        return &franc;
    case 39:
        return &lira;
    case 41:
        return &franken;
    case 43:
        return &schilling;
    case 44:
    case 353:
        return &pound;
    case 49:
        return &mark;
    case 90:
        return &turkishLira;
    default:
        return nullptr;
    }
}

[[noreturn]] void notAnInteger(const QString& text) {
    throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

// A signed decimal integer that must fit in 32 bits.
std::int32_t toInt32(const QString& text) {
    qsizetype i = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+')))
        ++i;
    // A lone sign or an empty text is rejected.
    if (i >= text.size())
        notAnInteger(text);
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            notAnInteger(text);
        value = value * 10 + (c.unicode() - '0');
        // Stops once the magnitude passes 2^31. This keeps value from overflowing and still lets
        // -2147483648 through to the sign step.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            notAnInteger(text);
    }
    if (negative)
        value = -value;
    // A positive 2147483648 is caught here.
    if (value > std::numeric_limits<std::int32_t>::max())
        notAnInteger(text);
    return static_cast<std::int32_t>(value);
}
} // namespace

TNumWordsLangDriver::TNumWordsLangDriver(int country, CodePage page) : m_codePage(page) {
    const Currency* c = currencyFor(country);
    if (!c)
        throw Error(QStringLiteral("NumWords - Country Not Supported"));
    CurrencyName = ansi(c->name);
    CurrencyNamePlural = ansi(c->plural);
    FractionName = ansi(c->fraction);
    FractionNamePlural = ansi(c->fractionPlural);
    CurrencyGender = c->gender;
}

QString TNumWordsLangDriver::FormatCents(double value, QChar decimalSeparator) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    // The shortest decimal text that reads back as this value: rounding is judged on the digits
    // a person typed, not on the binary fraction (12.345 is stored as 12.34499...).
    char buf[400];
    // to_chars without a precision writes the shortest fixed text that reads back as the same
    // value. The magnitude is formatted so the sign can be handled separately.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    std::string digits(buf, r.ptr);
    const auto point = digits.find('.');
    std::string whole = point == std::string::npos ? digits : digits.substr(0, point);
    std::string frac = point == std::string::npos ? std::string() : digits.substr(point + 1);
    // Padding to at least three fraction digits gives the rounding digit: 12.3 becomes 12.300.
    frac.resize(std::max<std::size_t>(frac.size(), 3), '0');

    std::string cents = whole + frac.substr(0, 2);
    // Example with a carry: 9.995 gives cents "999", which rolls to "000" and gains a leading "1",
    // so the result is "10.00".
    if (frac[2] >= '5') { // half away from zero: the magnitude goes up
        auto i = cents.size();
        while (i > 0 && cents[i - 1] == '9')
            cents[--i] = '0';
        if (i == 0)
            cents.insert(cents.begin(), '1');
        else
            ++cents[i - 1];
    }
    // A negative value that rounds to zero, such as -0.004, is written without a minus.
    const bool zero = cents.find_first_not_of('0') == std::string::npos;
    QString out = value < 0 && !zero ? QStringLiteral("-") : QString();
    // cents always has at least three digits, since the integer part is at least "0", so two
    // remain for the fraction.
    out += QString::fromLatin1(cents.data(), static_cast<qsizetype>(cents.size() - 2));
    out += decimalSeparator;
    out += QString::fromLatin1(cents.data() + cents.size() - 2, 2);
    return out;
}

TNumWordsLangDriver::Split TNumWordsLangDriver::SplitAmount(const QString& text,
                                                            QChar decimalSeparator) {
    // Cents first, then the whole part with its sign, as the text reads.
    const qsizetype at = text.indexOf(decimalSeparator);
    // With no separator, the whole text is read as both parts.
    const std::int32_t cents = toInt32(at < 0 ? text : text.mid(at + 1));
    const std::int32_t whole = toInt32(at < 0 ? text : text.left(at));
    return {whole, cents};
}

QByteArray TNumWordsLangDriver::AmountToWords(double value, bool euro) const {
    // The same separator is used to write and to split, so the two steps agree.
    const QChar separator = LocaleInfo::current().decimalSeparator;
    const Split s = SplitAmount(FormatCents(value, separator), separator);
    return CurrencyToWords(s.whole, s.cents, euro);
}

namespace NumWordsText {
QByteArray trim(const QByteArray& text) {
    qsizetype b = 0;
    qsizetype e = text.size();
    // The cast keeps bytes 128 and above, such as accented Windows-1252 letters, from counting as
    // blanks.
    while (b < e && static_cast<unsigned char>(text[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32)
        --e;
    return text.mid(b, e - b);
}
} // namespace NumWordsText
