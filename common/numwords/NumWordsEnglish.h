#pragma once

#include "numwords/NumWordsDriver.h"

// "One Thousand, Two Hundred and Thirty Four and 056/100 Dollars". The unit word is always
// Dollars (or Euros), whatever the country.
class TNumWordsEnglish : public TNumWordsLangDriver {
public:
    explicit TNumWordsEnglish(int country);

    bool GenderSupported(std::uint8_t gender) const override;
    QByteArray NumberToWords(std::int32_t number, std::uint8_t gender) const override;
    QByteArray CurrencyToWords(std::int32_t whole, std::int32_t cents, bool euro) const override;

    // Words of 1 to 999.
    QByteArray HundredsToWords(int group) const;
};
