#pragma once

#include "numwords/NumWordsDriver.h"

// Spanish number words, Windows-1252. Amounts are not written in Spanish yet: every amount
// reads "Currency support not yet included".
class TNumWordsEspanol : public TNumWordsLangDriver {
public:
    explicit TNumWordsEspanol(int country);

    bool GenderSupported(std::uint8_t gender) const override;
    // 0 to 999,999,999; the words keep the blanks their pieces bring ("dos mil ").
    QByteArray NumberToWords(std::int32_t number, std::uint8_t gender) const override;
    QByteArray CurrencyToWords(std::int32_t whole, std::int32_t cents, bool euro) const override;
};
