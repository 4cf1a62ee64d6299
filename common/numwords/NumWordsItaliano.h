#pragma once

#include "numwords/NumWordsDriver.h"

// Italian words joined without blanks, each keeping its capital: "Dodici virgola Cinquanta".
// The amount text names no currency.
class TNumWordsItaliano : public TNumWordsLangDriver {
public:
    explicit TNumWordsItaliano(int country);

    bool GenderSupported(std::uint8_t gender) const override;
    QByteArray NumberToWords(std::int32_t number, std::uint8_t gender) const override;
    QByteArray CurrencyToWords(std::int32_t whole, std::int32_t cents, bool euro) const override;
};
