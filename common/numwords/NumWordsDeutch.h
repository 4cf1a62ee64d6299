#pragma once

#include "numwords/NumWordsDriver.h"

// German compound words, Windows-1252: "zwölf Mark fünfzig", "eine Mark".
class TNumWordsDeutch : public TNumWordsLangDriver {
public:
    explicit TNumWordsDeutch(int country);

    bool GenderSupported(std::uint8_t gender) const override;
    QByteArray NumberToWords(std::int32_t number, std::uint8_t gender) const override;
    QByteArray CurrencyToWords(std::int32_t whole, std::int32_t cents, bool euro) const override;
};
