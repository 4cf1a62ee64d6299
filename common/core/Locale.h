#pragma once

#include <QChar>
#include <QDate>
#include <QLocale>
#include <QString>
#include <memory>

// What the programs need of the user's regional settings. One process-wide instance that tests
// (and `echeck --locale`) can replace.
struct LocaleInfo {
    int country = 1;            // telephone country code, Windows numbering (2 = Canada)
    int primaryLanguage = 0x09; // Windows primary language identifier (LANG_ENGLISH)
    QString nativeLanguageName = QStringLiteral("English");
    QChar decimalSeparator = QLatin1Char('.');
    QLocale qlocale = QLocale(QLocale::English, QLocale::UnitedStates); // currency and dates

    // The regional settings a system locale of this name would give ("de_DE", "en_US", ...).
    static LocaleInfo fromQLocale(const QLocale& locale);

    static const LocaleInfo& current();
    // Replaces the process locale; pass nullptr to return to the system's.
    static void install(std::shared_ptr<const LocaleInfo> info);

    // "%m": money in the user's currency format.
    QString formatMoney(double amount) const;
    // The short date format of the region.
    QString formatShortDate(const QDate& date) const;
};

// Windows primary language identifiers used by the system.
namespace LangId {
constexpr int German = 0x07;
constexpr int English = 0x09;
constexpr int Spanish = 0x0a;
constexpr int French = 0x0c;
constexpr int Italian = 0x10;
constexpr int Turkish = 0x1f;
} // namespace LangId
