/*
 * Tests each language driver behind TNumWords directly: the words for whole numbers, the full
 * amount text per country with and without the euro flag, the currency names and gender stored per
 * country, and which gender codes each driver accepts. Drivers are chosen with SelectDriver from a
 * country code and a LangId. The whole test case runs under an en_US locale held for its lifetime.
 * Helpers turn a thrown Error into its message, so each row expects one string that is either the
 * words or the error text.
 */
#include "TestSupport.h"
#include "core/Error.h"
#include "numwords/NumWords.h"

#include <QtTest>
#include <limits>

using TestSupport::ScopedLocale;

// The language drivers: whole numbers, amounts, the currency table and the edge of the range.
class TestNumWordsDrivers : public QObject {
    Q_OBJECT

    static int languageId(const QString& lang) {
        // Maps the two-letter language to a LangId; QHash::value returns 0 for a language that is
        // not listed.
        static const QHash<QString, int> ids = {
            {QStringLiteral("en"), LangId::English}, {QStringLiteral("de"), LangId::German},
            {QStringLiteral("es"), LangId::Spanish}, {QStringLiteral("it"), LangId::Italian},
            {QStringLiteral("fr"), LangId::French},  {QStringLiteral("tr"), LangId::Turkish},
        };
        return ids.value(lang);
    }
    static int homeCountry(const QString& lang) {
        // Gives each language a home country that its driver accepts; Spanish shares country 1
        // with English.
        static const QHash<QString, int> countries = {
            {QStringLiteral("en"), 1},  {QStringLiteral("de"), 49}, {QStringLiteral("es"), 1},
            {QStringLiteral("it"), 39}, {QStringLiteral("fr"), 33}, {QStringLiteral("tr"), 90},
        };
        return countries.value(lang);
    }
    // The words of a number, or the error text.
    static QString numberOrError(const QString& lang, int n) {
        TNumWords engine;
        // Selection sits outside the try, so a rejected country escapes the helper instead of
        // becoming an expected message.
        engine.SelectDriver(homeCountry(lang), languageId(lang));
        try {
            // NumberToWords returns the driver's single-byte text, which toUnicode converts for
            // the comparison.
            return engine.Driver()->toUnicode(engine.Driver()->NumberToWords(n, 0));
        } catch (const Error& e) {
            return e.message();
        }
    }
    static QString amountOrError(const QString& lang, int country, double value, bool euro) {
        TNumWords engine;
        engine.SelectDriver(country, languageId(lang));
        try {
            // Goes through the engine's amount path, which adds currency names, cents and sign
            // handling to the number words.
            return engine.AmountToWords(value, euro);
        } catch (const Error& e) {
            return e.message();
        }
    }

    std::unique_ptr<ScopedLocale> m_locale;

private slots:
    // The locale stays en_US from the first slot to the last, so locale-dependent formatting
    // inside AmountToWords, such as the decimal separator, is the same for every row.
    void initTestCase() { m_locale = std::make_unique<ScopedLocale>(QStringLiteral("en_US")); }
    void cleanupTestCase() { m_locale.reset(); }

    void numbers_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("words");
        const auto row = [](const char* lang, int n, const char* words) {
            QTest::addRow("%s %d", lang, n)
                << QString::fromLatin1(lang) << n << QString::fromUtf8(words);
        };
        // Each tuple gives one number in five languages and expands into one row per language,
        // named like "de 17".
        for (const auto& [n, de, es, it, fr, tr] : std::initializer_list<
                 std::tuple<int, const char*, const char*, const char*, const char*, const char*>>{
                 {0, "null", "Cero", "Zero", "zéro", ""},
                 {17, "siebzehn", "diecisiete", "Diciassette", "dix-sept", "on yedi"},
                 {21, "einundzwanzig", "veintiuno", "VentUno", "vingt et un", "yirmi bir"},
                 {80, "achtzig", "ochenta", "Ottanta", "quatre-vingts", "seksen"},
                 {99, "neunundneunzig", "noventa y nueve", "NovantaNove", "quatre-vingt-dix-neuf",
                  "doksan dokuz"},
                 {100, "einhundert", "cien", "Cento", "cent", "yüz"},
                 {1000, "eintausend", " mil ", "Mille", "mille", "bin"},
                 {2000, "zweitausend", "dos mil ", "Duemila", "deux mille", "iki bin"},
                 {1000000, "einemillion", "un millon ", "Unmilione", "un million", "bir milyon"},
                 {2500000, "zweimillionenfünfhunderttausend", "dos millones quinientos  mil ",
                  "DuemilioniCinquecentomila", "deux millions cinq cent mille",
                  "iki milyon beş yüz bin"},
             }) {
            // Expected strings are compared exactly, including the empty Turkish zero and the
            // leading, trailing and doubled spaces in the Spanish words.
            row("de", n, de);
            row("es", n, es);
            row("it", n, it);
            row("fr", n, fr);
            row("tr", n, tr);
        }
        row("en", 0, "Zero");
        row("en", 30, "Thirty");
        row("en", 1010, "One Thousand, Ten");
        // Negative numbers get a language-specific prefix such as Minus, minus or Meno, while
        // Spanish returns its positive-number message instead.
        row("en", -1, "Minus One");
        row("de", 1, "eins");
        row("de", -1, "minus eins");
        row("de", 18, "achtzehn");
        row("de", 35, "fünfunddreissig");
        row("de", -12, "minus zwölf");
        row("es", 16, "dieciseis");
        row("es", 15, "quince");
        row("es", 22, "veintidos");
        row("es", 31, "treinta y uno");
        row("es", 100000, "cien mil ");
        // Spanish shortens uno before mil: 21000 becomes veintiun mil and 101000 becomes ciento un
        // mil.
        row("es", 21000, "veintiun mil ");
        row("es", 101000, "ciento un mil ");
        row("es", 1001000, "un millon  mil ");
        row("es", 999, "novecientos noventa y nueve");
        row("es", 650, "seiscientos cincuenta");
        row("es", -1, "NumWords - Debe Ser un Número Positivo!!");
        row("es", 1000000000, "NumWords - Lo siento, Esto es solo un entero ...");
        row("it", 28, "VentOtto");
        row("it", 180, "CentOttanta");
        row("it", -25, "Meno VentiCinque");
        row("it", -5, "Meno Cinque");
        row("it", 1000000000, "Unmiliardo");
        // French 70 to 99 are built on soixante and quatre-vingt. "et" joins only in 71, while 81
        // and 91 use hyphens.
        row("fr", 70, "soixante-dix");
        row("fr", 71, "soixante et onze");
        row("fr", 72, "soixante-douze");
        row("fr", 81, "quatre-vingt-un");
        row("fr", 91, "quatre-vingt-onze");
        // cent takes a plural s only when nothing follows it: 200 is deux cents, but 201 is deux
        // cent un.
        row("fr", 200, "deux cents");
        row("fr", 201, "deux cent un");
        row("fr", 1001, "mille un");
        row("fr", 101000, "cent un mille");
        row("fr", 201000, "deux cent un mille");
        row("fr", 100000, "cent mille");
        row("fr", 200000000, "deux cent millions");
        row("fr", 1000000000, "un milliard");
        row("fr", 2000000000, "deux milliards");
        // The French rows for negative input expect the words of the magnitude with no sign.
        row("fr", -12, "douze");
        row("fr", -5, "cinq");
        // Turkish words are compared with their exact spacing, such as the two spaces after yüz in
        // 101 and 345.
        row("tr", 101, "yüz  bir");
        row("tr", 1500, "bin beş yüz");
        row("tr", 2500, "iki bin beş yüz");
        row("tr", 345, "üç yüz  kırk beş");
        row("tr", -46, "Minus kırk altı");
        // Turkish gives its range message for 1,000,000,000, where Italian and French still
        // produce words.
        row("tr", 1000000000, "999,999,999 dan büyük sayılar yazıya çevirilemiyor");
    }
    void numbers() {
        QFETCH(QString, lang);
        QFETCH(int, number);
        QFETCH(QString, words);
        QCOMPARE(numberOrError(lang, number), words);
    }

    void amounts_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("country");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("euro");
        QTest::addColumn<QString>("text");
        const auto row = [](const char* lang, int country, double v, bool euro, const char* t) {
            QTest::addRow("%s %d %.2f%s", lang, country, v, euro ? " euro" : "")
                << QString::fromLatin1(lang) << country << v << euro << QString::fromUtf8(t);
        };
        // Each amount tuple expands into rows for German, Italian, French and Turkish at their
        // home countries, without the euro flag. A Turkish amount with no cents ends in only, and
        // a zero whole part is written as no Lira.
        for (const auto& [v, de, it, fr, tr] : std::initializer_list<
                 std::tuple<double, const char*, const char*, const char*, const char*>>{
                 {0.00, "null Mark", "Zero", "zéro Francs", "no Lira only"},
                 {0.01, "ein Pfennig", "Zero virgola Uno", "zéro Francs et un Centime",
                  "no Lira bir Kuruş"},
                 {1.00, "eine Mark", "Uno", "un Franc", "bir Lira only"},
                 {1.50, "eine Mark fünfzig", "Uno virgola Cinquanta",
                  "un Franc et cinquante Centimes", "bir Lira elli Kuruş"},
                 {12.50, "zwölf Mark fünfzig", "Dodici virgola Cinquanta",
                  "douze Francs et cinquante Centimes", "on iki Lira elli Kuruş"},
                 {-12.50, "minus zwölf Mark fünfzig", "Meno Dodici virgola Cinquanta",
                  "douze Francs et cinquante Centimes", "Minus on iki Lira elli Kuruş"},
             }) {
            // Singular names go with a count of one: 0.01 gives ein Pfennig and un Centime, while
            // 0.05 gives fünf Pfennige.
            row("de", 49, v, false, de);
            row("it", 39, v, false, it);
            row("fr", 33, v, false, fr);
            row("tr", 90, v, false, tr);
        }
        row("de", 49, 0.05, false, "fünf Pfennige");
        row("de", 49, -1, false, "minus eine Mark");
        // With the euro flag, the German driver uses Euro, Euros and Cent in place of the
        // country's currency.
        row("de", 49, 1, true, "eine Euro");
        row("de", 49, 2.5, true, "zwei Euros fünfzig");
        row("de", 49, 0.01, true, "ein Cent");
        // Country 43 with German switches the names to the Schilling forms.
        row("de", 43, 2, false, "zwei Schillinge");
        // Spanish amounts yield this notice as text in every row here, whatever the value or flag.
        row("es", 1, 0, false, "Currency support not yet included");
        row("es", 1, 1234.56, false, "Currency support not yet included");
        row("es", 1, -5, true, "Currency support not yet included");
        // Italian with the euro flag yields its own notice instead of words.
        row("it", 39, 1, true, "Euro currency support not yet included");
        row("it", 39, -25, false, "Meno VentiCinque");
        // As in English, -0.5 loses its sign because the whole part is zero; Italian writes the
        // cents after virgola.
        row("it", 39, -0.5, false, "Zero virgola Cinquanta");
        row("fr", 33, 1.01, true, "un Euro et un Cent");
        row("fr", 33, 2.02, true, "deux Euros et deux Cents");
        row("fr", 33, 101000, false, "cent un mille Francs");
        row("fr", 33, 1000000000, false, "un milliard Francs");
        row("tr", 90, 1500.01, false, "bin beş yüz Lira bir Kuruş");
        row("tr", 90, 4.5, true, "dört Lira elli Kuruş");
        // The English driver still writes Dollars for country 44, although the currency table for
        // country 44 holds Pound names.
        row("en", 44, 12.5, false, "Twelve and 050/100 Dollars");
    }
    void amounts() {
        QFETCH(QString, lang);
        QFETCH(int, country);
        QFETCH(double, value);
        QFETCH(bool, euro);
        QFETCH(QString, text);
        QCOMPARE(amountOrError(lang, country, value, euro), text);
    }

    // -2,147,483,648 has no positive counterpart: a text or an error, never endless recursion.
    void mostNegative_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("amount");
        const QString range = QStringLiteral("Can't express more than 999,999,999 in words");
        const QString trRange =
            QStringLiteral("999,999,999 dan büyük sayılar yazıya çevirilemiyor");
        const QString de =
            QStringLiteral("minus zweitausendeinhundertsiebenundvierzigmillionen"
                           "vierhundertdreiundachtzigtausendsechshundertachtundvierzig");
        const QString it = QStringLiteral("Meno DuemiliardiCentoQuarantaSettemilioni"
                                          "QuattrocentOttantaTremilaSeicentoQuarantOtto");
        const QString fr = QStringLiteral("deux milliards cent quarante-sept millions quatre cent "
                                          "quatre-vingt-trois mille six cent quarante-huit");
        // English and Turkish give their range messages. German and Italian write 2,147,483,648
        // behind their minus words, French writes it unsigned, and the amount forms add the
        // currency where the driver writes one.
        QTest::newRow("en") << "en" << range << range;
        QTest::newRow("tr") << "tr" << trRange << trRange;
        QTest::newRow("de") << "de" << de << de + QStringLiteral(" Mark");
        QTest::newRow("it") << "it" << it << it;
        QTest::newRow("fr") << "fr" << fr << fr + QStringLiteral(" Francs");
        QTest::newRow("es") << "es" << QStringLiteral("NumWords - Debe Ser un Número Positivo!!")
                            << QStringLiteral("Currency support not yet included");
    }
    void mostNegative() {
        QFETCH(QString, lang);
        QFETCH(QString, number);
        QFETCH(QString, amount);
        // The number column goes straight to NumberToWords; the amount column passes -2147483648.0
        // through AmountToWords at the home country.
        QCOMPARE(numberOrError(lang, std::numeric_limits<std::int32_t>::min()), number);
        QCOMPARE(amountOrError(lang, homeCountry(lang), -2147483648.0, false), amount);
    }

    void currencyTable_data() {
        QTest::addColumn<int>("country");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("gender");
        const auto row = [](int country, QStringList names, int gender) {
            QTest::addRow("%d", country) << country << names << gender;
        };
        // Each names list holds singular currency, plural currency, singular fraction and plural
        // fraction, in the order of the toUnicode calls below.
        const QStringList dollar{"Dollar", "Dollars", "Cent", "Cents"};
        row(1, dollar, 0);
        row(2, dollar, 0);
        row(61, dollar, 0);
        row(64, dollar, 0);
        row(33, {"Franc", "Francs", "Centime", "Centimes"}, 0);
        row(39, {"Lira", "Lire", "", ""}, 1);
        row(41, {"Franken", "Franken", "Rappen", "Rappen"}, 0);
        row(43, {"Schilling", "Schillinge", "Grosche", "Groschen"}, 0);
        row(44, {"Pound", "Pounds", "Penny", "Pence"}, 2);
        row(353, {"Pound", "Pounds", "Penny", "Pence"}, 2);
        row(49, {"Mark", "Mark", "Pfennig", "Pfennige"}, 0);
        row(90, {"Lira", "Lira", "Kuruş", "Kuruş"}, 0);
    }
    void currencyTable() {
        QFETCH(int, country);
        QFETCH(QStringList, names);
        QFETCH(int, gender);
        TNumWords engine;
        // The Turkish driver is picked for every country, so the table read here is keyed by
        // country, not by language.
        engine.SelectDriver(country, LangId::Turkish);
        const TNumWordsLangDriver& d = *engine.Driver();
        QCOMPARE(QStringList({d.toUnicode(d.CurrencyName), d.toUnicode(d.CurrencyNamePlural),
                              d.toUnicode(d.FractionName), d.toUnicode(d.FractionNamePlural)}),
                 names);
        QCOMPARE(int(d.CurrencyGender), gender);
    }

    void kurusIsOneByte() {
        TNumWords engine;
        engine.SelectDriver(90, LangId::Turkish);
        // The stored field holds the single-byte code page form; currencyTable compares its
        // converted QString as Kuruş.
        QCOMPARE(engine.Driver()->FractionName, QByteArray("Kuru\xFE"));
    }

    void unknownCountry_data() {
        QTest::addColumn<QString>("lang");
        for (const char* l : {"en", "de", "es", "it", "fr", "tr"})
            QTest::newRow(l) << QString::fromLatin1(l);
    }
    void unknownCountry() {
        QFETCH(QString, lang);
        TNumWords engine;
        // Country 91 is rejected by every driver, and the failed SelectDriver leaves the engine
        // without one.
        QVERIFY_THROWS_EXCEPTION(Error, engine.SelectDriver(91, languageId(lang)));
        QVERIFY(!engine.Driver());
    }

    void genderSupported_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QList<bool>>("supported"); // codes 0, 1, 2
        QTest::newRow("en") << "en" << QList<bool>{false, false, false};
        // Only German accepts code 2, English accepts none, and Turkish is not listed.
        QTest::newRow("de") << "de" << QList<bool>{true, true, true};
        QTest::newRow("es") << "es" << QList<bool>{true, true, false};
        QTest::newRow("it") << "it" << QList<bool>{true, true, false};
        QTest::newRow("fr") << "fr" << QList<bool>{true, true, false};
    }
    void genderSupported() {
        QFETCH(QString, lang);
        QFETCH(QList<bool>, supported);
        TNumWords engine;
        // Country 1 is accepted for every listed language, so only the language decides the driver
        // here.
        engine.SelectDriver(1, languageId(lang));
        for (std::uint8_t code = 0; code < 3; ++code)
            QCOMPARE(engine.Driver()->GenderSupported(code), supported[code]);
    }
};

QTEST_GUILESS_MAIN(TestNumWordsDrivers)
#include "tst_numwords_drivers.moc"
