#pragma once

#include "numwords/NumWordsDriver.h"

// Turkish, in Windows-1254: "on iki Lira elli Kuruş", "bir Lira only".
class TNumWordsTurkce : public TNumWordsLangDriver {
public:
    explicit TNumWordsTurkce(int country);

    bool GenderSupported(std::uint8_t gender) const override;
    QByteArray NumberToWords(std::int32_t number, std::uint8_t gender) const override;
    QByteArray CurrencyToWords(std::int32_t whole, std::int32_t cents, bool euro) const override;

    // Words of 1 to 999.
    QByteArray HundredsToWords(int group) const;
};
