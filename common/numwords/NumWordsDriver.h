#pragma once

#include "core/AnsiCodec.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

// A language's way of writing an amount in words. Texts are single-byte strings in the
// driver's code page (codePage()); toUnicode() turns them into what screens and tables show.
class TNumWordsLangDriver {
public:
    virtual ~TNumWordsLangDriver() = default;
    TNumWordsLangDriver(const TNumWordsLangDriver&) = delete;
    TNumWordsLangDriver& operator=(const TNumWordsLangDriver&) = delete;

    // Filled from the country code given to the constructor.
    QByteArray CurrencyName;
    QByteArray CurrencyNamePlural;
    QByteArray FractionName;
    QByteArray FractionNamePlural;
    std::uint8_t CurrencyGender = 0; // 0 masculine, 1 feminine, 2 neuter

    virtual bool GenderSupported(std::uint8_t gender) const = 0;
    virtual QByteArray NumberToWords(std::int32_t number, std::uint8_t gender) const = 0;
    virtual QByteArray CurrencyToWords(std::int32_t whole, std::int32_t cents, bool euro) const = 0;

    // Rounds to cents, splits at the locale's decimal separator and writes the amount.
    QByteArray AmountToWords(double value, bool euro) const;

    CodePage codePage() const { return m_codePage; }
    QString toUnicode(const QByteArray& text) const { return Ansi::toUnicode(text, m_codePage); }

    // The "0.00" text of a value: rounded half away from zero on its shortest decimal form
    // (12.345 gives 12.35), no grouping, the given decimal separator, a minus sign if negative.
    static QString FormatCents(double value, QChar decimalSeparator);
    // Whole part and cents of a "0.00" text; the whole part must fit in 32 bits.
    struct Split {
        std::int32_t whole;
        std::int32_t cents;
    };
    static Split SplitAmount(const QString& text, QChar decimalSeparator);

protected:
    // Fails with "NumWords - Country Not Supported" for a country outside the currency table.
    TNumWordsLangDriver(int country, CodePage page);

    QByteArray ansi(const char* utf8) const {
        return Ansi::fromUnicode(QString::fromUtf8(utf8), m_codePage);
    }

private:
    CodePage m_codePage;
};

namespace NumWordsText {
// A constant word table, encoded once into a driver's code page.
template <std::size_t N>
std::array<QByteArray, N> table(const char* const (&utf8)[N], CodePage page) {
    std::array<QByteArray, N> out;
    for (std::size_t i = 0; i < N; ++i)
        out[i] = Ansi::fromUnicode(QString::fromUtf8(utf8[i]), page);
    return out;
}

// Removes characters 0 to 32 at both ends.
QByteArray trim(const QByteArray& text);
} // namespace NumWordsText
