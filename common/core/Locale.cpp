/*
 * Derives the regional settings from a QLocale and keeps one process-wide copy in a lazily created
 * shared slot. fromQLocale maps the territory and language through two fixed tables to
 * Windows-style numbers, with 0 for anything unlisted. It also copies the native name, the decimal
 * separator and the locale itself, which is used for money and dates. install() swaps the slot, so
 * a reference taken from current() earlier refers to the previous instance and stays valid only
 * while something else still owns it.
 */
#include "core/Locale.h"

#include <unordered_map>

namespace {
// QLocale territories to telephone country codes, as Windows reports them (LOCALE_ICOUNTRY).
int telephoneCode(QLocale::Territory t) {
    static const std::unordered_map<int, int> codes = {
        {QLocale::UnitedStates, 1},    {QLocale::Canada, 2},
        {QLocale::Russia, 7},          {QLocale::Egypt, 20},
        {QLocale::SouthAfrica, 27},    {QLocale::Greece, 30},
        {QLocale::Netherlands, 31},    {QLocale::Belgium, 32},
        {QLocale::France, 33},         {QLocale::Spain, 34},
        {QLocale::Hungary, 36},        {QLocale::Italy, 39},
        {QLocale::Romania, 40},        {QLocale::Switzerland, 41},
        {QLocale::Austria, 43},        {QLocale::UnitedKingdom, 44},
        {QLocale::Denmark, 45},        {QLocale::Sweden, 46},
        {QLocale::Norway, 47},         {QLocale::Poland, 48},
        {QLocale::Germany, 49},        {QLocale::Peru, 51},
        {QLocale::Mexico, 52},         {QLocale::Argentina, 54},
        {QLocale::Brazil, 55},         {QLocale::Chile, 56},
        {QLocale::Colombia, 57},       {QLocale::Venezuela, 58},
        {QLocale::Malaysia, 60},       {QLocale::Australia, 61},
        {QLocale::Indonesia, 62},      {QLocale::Philippines, 63},
        {QLocale::NewZealand, 64},     {QLocale::Singapore, 65},
        {QLocale::Thailand, 66},       {QLocale::Japan, 81},
        {QLocale::SouthKorea, 82},     {QLocale::Vietnam, 84},
        {QLocale::China, 86},          {QLocale::Turkey, 90},
        {QLocale::India, 91},          {QLocale::Pakistan, 92},
        {QLocale::Iran, 98},           {QLocale::Morocco, 212},
        {QLocale::Portugal, 351},      {QLocale::Luxembourg, 352},
        {QLocale::Ireland, 353},       {QLocale::Iceland, 354},
        {QLocale::Finland, 358},       {QLocale::Ukraine, 380},
        {QLocale::Croatia, 385},       {QLocale::Slovenia, 386},
        {QLocale::CzechRepublic, 420}, {QLocale::Slovakia, 421},
        {QLocale::Liechtenstein, 423}, {QLocale::HongKong, 852},
        {QLocale::Taiwan, 886},        {QLocale::Israel, 972},
        {QLocale::SaudiArabia, 966},   {QLocale::UnitedArabEmirates, 971},
    };
    // The table is looked up by the territory's integer value. An unlisted territory gives 0, not
    // the struct's default of 1.
    auto it = codes.find(t);
    return it == codes.end() ? 0 : it->second;
}

int primaryLanguageId(QLocale::Language l) {
    static const std::unordered_map<int, int> ids = {
        {QLocale::Arabic, 0x01},     {QLocale::Bulgarian, 0x02},       {QLocale::Catalan, 0x03},
        {QLocale::Chinese, 0x04},    {QLocale::Czech, 0x05},           {QLocale::Danish, 0x06},
        {QLocale::German, 0x07},     {QLocale::Greek, 0x08},           {QLocale::English, 0x09},
        {QLocale::Spanish, 0x0a},    {QLocale::Finnish, 0x0b},         {QLocale::French, 0x0c},
        {QLocale::Hebrew, 0x0d},     {QLocale::Hungarian, 0x0e},       {QLocale::Icelandic, 0x0f},
        {QLocale::Italian, 0x10},    {QLocale::Japanese, 0x11},        {QLocale::Korean, 0x12},
        {QLocale::Dutch, 0x13},      {QLocale::NorwegianBokmal, 0x14}, {QLocale::Polish, 0x15},
        {QLocale::Portuguese, 0x16}, {QLocale::Romanian, 0x18},        {QLocale::Russian, 0x19},
        {QLocale::Croatian, 0x1a},   {QLocale::Slovak, 0x1b},          {QLocale::Swedish, 0x1d},
        {QLocale::Thai, 0x1e},       {QLocale::Turkish, 0x1f},         {QLocale::Urdu, 0x20},
        {QLocale::Indonesian, 0x21}, {QLocale::Ukrainian, 0x22},       {QLocale::Slovenian, 0x24},
        {QLocale::Persian, 0x29},    {QLocale::Vietnamese, 0x2a},      {QLocale::Hindi, 0x39},
        {QLocale::Malay, 0x3e},
    };
    // An unlisted language gives 0 in place of the 0x09 default, so code comparing against LangId
    // values matches none of them.
    auto it = ids.find(l);
    return it == ids.end() ? 0 : it->second;
}

std::shared_ptr<const LocaleInfo>& slot() {
    // The slot is built from the system locale on the first call to current() or install(),
    // whichever comes first.
    static std::shared_ptr<const LocaleInfo> info =
        std::make_shared<const LocaleInfo>(LocaleInfo::fromQLocale(QLocale::system()));
    return info;
}
} // namespace

LocaleInfo LocaleInfo::fromQLocale(const QLocale& locale) {
    LocaleInfo info;
    // The C/POSIX locale carries no region: treat it as US English, as a fresh desktop would.
    const QLocale l =
        locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
    // Because the C locale is replaced above, a POSIX system yields country 1 and language 0x09,
    // the same as the struct defaults.
    info.country = telephoneCode(l.territory());
    info.primaryLanguage = primaryLanguageId(l.language());
    info.nativeLanguageName = l.nativeLanguageName();
    const QString dec = l.decimalPoint();
    // Only the first character of the separator string is kept, and an empty string falls back to
    // '.'.
    info.decimalSeparator = dec.isEmpty() ? QLatin1Char('.') : dec.front();
    // The substituted locale is stored, so under the C locale money and dates are also formatted
    // the US way.
    info.qlocale = l;
    return info;
}

const LocaleInfo& LocaleInfo::current() {
    return *slot();
}

void LocaleInfo::install(std::shared_ptr<const LocaleInfo> info) {
    // A null argument rebuilds the settings from the system locale as it is now, not as it was
    // read at first use.
    slot() =
        info ? std::move(info) : std::make_shared<const LocaleInfo>(fromQLocale(QLocale::system()));
}

QString LocaleInfo::formatMoney(double amount) const {
    // The currency symbol and digit grouping come from qlocale alone, not from country or
    // decimalSeparator.
    return qlocale.toCurrencyString(amount);
}

QString LocaleInfo::formatShortDate(const QDate& date) const {
    // The result follows qlocale's short date pattern, so the field order differs between regions.
    return qlocale.toString(date, QLocale::ShortFormat);
}
