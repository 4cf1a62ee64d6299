/*
 * Holds the process-wide amount-in-words engine, which owns at most one language driver and hands
 * every request to it. The driver is chosen lazily: the first AmountToWordsAnsi call with no
 * driver reads the user's locale, turns its language identifier into a primary language, and
 * builds the matching driver for the locale's country. SelectDriver can also be called directly.
 * Any failure there leaves no driver, so the next request tries the locale again.
 */
#include "numwords/NumWords.h"

#include "core/Error.h"
#include "core/Locale.h"
#include "numwords/NumWordsDeutch.h"
#include "numwords/NumWordsEnglish.h"
#include "numwords/NumWordsEspanol.h"
#include "numwords/NumWordsFrancais.h"
#include "numwords/NumWordsItaliano.h"
#include "numwords/NumWordsTurkce.h"

// Constant-initialized through the constexpr constructor, so it exists with no driver before any
// dynamic initializer runs.
constinit TNumWords DefaultNumWords;

QString TNumWords::AmountToWords(double value, bool euro) {
    const QByteArray text = AmountToWordsAnsi(value, euro);
    // m_driver is set by this point, because the call above either chose a driver or threw.
    return m_driver->toUnicode(text);
}

QByteArray TNumWords::AmountToWordsAnsi(double value, bool euro) {
    if (!m_driver)
        SelectFromLocale();
    return m_driver->AmountToWords(value, euro);
}

CodePage TNumWords::AmountCodePage() const {
    return m_driver ? m_driver->codePage() : CodePage::Windows1252;
}

void TNumWords::SelectFromLocale() {
    const int country = LocaleText(LocaleItem::ICountry).toInt();
    // The low two hex digits of the language identifier are the primary language.
    const int language = LocaleText(LocaleItem::ILanguage).mid(2, 2).toInt(nullptr, 16);
    SelectDriver(country, language);
}

void TNumWords::SelectDriver(int country, int primaryLanguage) {
    // Cleared first, so an unsupported language, or a driver constructor that throws for an
    // unknown country, leaves no driver rather than the old one.
    m_driver.reset();
    switch (primaryLanguage) {
    case LangId::German:
        m_driver = std::make_unique<TNumWordsDeutch>(country);
        break;
    case LangId::English:
        m_driver = std::make_unique<TNumWordsEnglish>(country);
        break;
    case LangId::Spanish:
        m_driver = std::make_unique<TNumWordsEspanol>(country);
        break;
    case LangId::French:
        m_driver = std::make_unique<TNumWordsFrancais>(country);
        break;
    case LangId::Italian:
        m_driver = std::make_unique<TNumWordsItaliano>(country);
        break;
    case LangId::Turkish:
        m_driver = std::make_unique<TNumWordsTurkce>(country);
        break;
    default:
        throw Error(QStringLiteral("Language not supported: ") +
                    LocaleText(LocaleItem::SNativeLangName));
    }
}

QString TNumWords::LocaleText(int item) {
    const LocaleInfo& l = LocaleInfo::current();
    switch (item) {
    // Example: primary language 0x09 gives 0x0409, written "0409". SelectFromLocale reads its last
    // two digits back as 9.
    case LocaleItem::ILanguage:
        // SUBLANG_DEFAULT over the primary language, as Windows writes it: "0409".
        return QStringLiteral("%1")
            .arg((1 << 10) | (l.primaryLanguage & 0x3ff), 4, 16, QLatin1Char('0'))
            .toUpper();
    case LocaleItem::SNativeLangName:
        return l.nativeLanguageName;
    case LocaleItem::ICountry:
        return QString::number(l.country);
    case LocaleItem::SDecimal:
        return QString(l.decimalSeparator);
    default:
        return {};
    }
}
