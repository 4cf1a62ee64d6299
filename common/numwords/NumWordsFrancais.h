#pragma once

#include "numwords/NumWordsDriver.h"

// French, Windows-1252: "douze Francs et cinquante Centimes". The words are those of the
// magnitude; no sign word is written.
class TNumWordsFrancais : public TNumWordsLangDriver {
public:
    explicit TNumWordsFrancais(int country);

    bool GenderSupported(std::uint8_t gender) const override;
    QByteArray NumberToWords(std::int32_t number, std::uint8_t gender) const override;
    QByteArray CurrencyToWords(std::int32_t whole, std::int32_t cents, bool euro) const override;
};
