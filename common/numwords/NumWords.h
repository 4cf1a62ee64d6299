#pragma once

#include "numwords/NumWordsDriver.h"

#include <QByteArray>
#include <QString>
#include <memory>

// Locale items asked of the user's locale (the Windows LOCALE_* numbers).
namespace LocaleItem {
constexpr int ILanguage = 0x0001;       // language identifier, four hex digits ("0409")
constexpr int SNativeLangName = 0x0004; // the language's own name ("Deutsch")
constexpr int ICountry = 0x0005;        // telephone country code ("49")
constexpr int SDecimal = 0x000E;        // decimal separator
} // namespace LocaleItem

// The amount-in-words engine: delegates to the language driver of the user's locale, chosen
// on first use.
class TNumWords {
public:
    constexpr TNumWords() = default;
    TNumWords(const TNumWords&) = delete;
    TNumWords& operator=(const TNumWords&) = delete;

    // The amount as it is shown and stored: "One Thousand, Two Hundred and Thirty Four and
    // 056/100 Dollars", "dört Lira only". Throws Error with the user-facing text.
    QString AmountToWords(double value, bool euro = false);
    // The same text as the driver's single-byte string, in AmountCodePage().
    QByteArray AmountToWordsAnsi(double value, bool euro = false);
    // The code page of the current driver's texts (Windows-1252 if none is chosen yet).
    CodePage AmountCodePage() const;

    // Chooses the driver from LocaleInfo::current().
    void SelectFromLocale();
    // Replaces the driver with the one for a Windows primary language; none if that fails.
    void SelectDriver(int country, int primaryLanguage);
    // One item of the user's locale (LocaleItem), empty if it has none.
    static QString LocaleText(int item);

    // The current driver, or none.
    const TNumWordsLangDriver* Driver() const { return m_driver.get(); }

private:
    std::unique_ptr<TNumWordsLangDriver> m_driver;
};

// The engine every caller uses.
extern constinit TNumWords DefaultNumWords;
