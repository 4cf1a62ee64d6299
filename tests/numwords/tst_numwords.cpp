/*
 * Unit tests for TNumWords cover how an amount is rounded and split into whole and cent parts, the
 * English wording, the error messages at the edge of the range, and how a language driver is
 * picked from the current locale and kept afterwards. Each test sets the locale with a
 * ScopedLocale, usually builds a fresh engine and compares the result of AmountToWords,
 * AmountToWordsAnsi or the static helpers. Failures are thrown as Error and read back as text
 * through errorOf, so expected messages are compared character for character.
 */
#include "TestSupport.h"
#include "core/Error.h"
#include "numwords/NumWords.h"

#include <QtTest>
#include <cmath>
#include <limits>

using TestSupport::ScopedLocale;

// The engine: splitting an amount, the English text, and choosing the driver from the locale.
class TestNumWords : public QObject {
    Q_OBJECT

    static QString errorOf(TNumWords& engine, double value) {
        // Runs the conversion through TestSupport::errorOf and discards any returned text, so
        // callers compare the failure message instead of an output.
        return TestSupport::errorOf([&] { engine.AmountToWords(value); });
    }

private slots:
    // Runs first: the process-wide engine has no driver until its first use.
    void defaultEngineChoosesFromLocaleOnFirstUse() {
        // QtTest runs slots in declaration order, so this is the first use of DefaultNumWords in
        // the process. Any earlier slot that used it would break the !Driver() check.
        ScopedLocale turkish(QStringLiteral("tr_TR"));
        QVERIFY(!DefaultNumWords.Driver());
        QCOMPARE(DefaultNumWords.AmountToWords(4.05), QStringLiteral("dört Lira beş Kuruş"));
        QVERIFY(DefaultNumWords.Driver());
        // Choosing the Turkish driver also fixes the single-byte code page that AmountToWordsAnsi
        // writes in, and those bytes are compared raw as a QByteArray below.
        QCOMPARE(DefaultNumWords.AmountCodePage(), CodePage::Windows1254);
        QCOMPARE(DefaultNumWords.AmountToWordsAnsi(6.40),
                 QByteArray("alt\xFD Lira k\xFDrk Kuru\xFE"));
    }

    void english_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const auto row = [](const char* name, double v, const char* t) {
            QTest::newRow(name) << v << QString::fromUtf8(t);
        };
        // Cents are always written as three digits over 100 after "and", so 0.25 becomes 025/100
        // and whole amounts end in 000/100.
        row("0", 0, "Zero and 000/100 Dollars");
        row("0.25", 0.25, "Zero and 025/100 Dollars");
        row("12.5", 12.5, "Twelve and 050/100 Dollars");
        row("101", 101, "One Hundred and One and 000/100 Dollars");
        // Thousand and million groups are joined by a comma and a space. "and" follows Hundred
        // only when tens or units remain, as the rows for 101 and 200 show.
        row("1001", 1001, "One Thousand, One and 000/100 Dollars");
        row("1234.56", 1234.56, "One Thousand, Two Hundred and Thirty Four and 056/100 Dollars");
        row("21000.07", 21000.07, "Twenty One Thousand and 007/100 Dollars");
        row("1000000", 1000000, "One Million and 000/100 Dollars");
        row("1000010", 1000010, "One Million, Ten and 000/100 Dollars");
        row("2000500.5", 2000500.5, "Two Million, Five Hundred and 050/100 Dollars");
        row("-12.5", -12.5, "Minus Twelve and 050/100 Dollars");
        row("200", 200, "Two Hundred and 000/100 Dollars");
        row("5000", 5000, "Five Thousand and 000/100 Dollars");
        row("3000000", 3000000, "Three Million and 000/100 Dollars");
        row("1000001", 1000001, "One Million, One and 000/100 Dollars");
        row("1010", 1010, "One Thousand, Ten and 000/100 Dollars");
        row("30", 30, "Thirty and 000/100 Dollars");
        row("333", 333, "Three Hundred and Thirty Three and 000/100 Dollars");
        row("999999999.99", 999999999.99,
            "Nine Hundred and Ninety Nine Million, Nine Hundred and Ninety Nine Thousand, Nine "
            "Hundred and Ninety Nine and 099/100 Dollars");
        // Cents are rounded, not cut: 12.345 gives 35 cents, and 12.999 rounds up to 13.00,
        // carrying into the whole part.
        row("12.345", 12.345, "Twelve and 035/100 Dollars");
        row("12.999", 12.999, "Thirteen and 000/100 Dollars");
        // 1.005 is stored as a double just below 1.005, yet the expected text rounds it up to one
        // cent.
        row("1.005", 1.005, "One and 001/100 Dollars");
        // The sign travels only with the whole part. -0.50 splits into whole 0 and cents 50, and
        // zero carries no sign, so no Minus appears.
        row("-0.50", -0.50, "Zero and 050/100 Dollars");
        row("15", 15, "Fifteen and 000/100 Dollars");
        row("110", 110, "One Hundred and Ten and 000/100 Dollars");
    }
    void english() {
        QFETCH(double, value);
        QFETCH(QString, text);
        ScopedLocale us(QStringLiteral("en_US"));
        TNumWords engine;
        QCOMPARE(engine.AmountToWords(value), text);
    }

    void longestEnglishText() {
        ScopedLocale us(QStringLiteral("en_US"));
        TNumWords engine;
        QCOMPARE(engine.AmountToWords(878878878.77).size(), 134);
    }

    void euroUnit() {
        ScopedLocale us(QStringLiteral("en_US"));
        TNumWords engine;
        // The second argument swaps the unit to Euros; the cent layout stays the same.
        QCOMPARE(engine.AmountToWords(2.5, true), QStringLiteral("Two and 050/100 Euros"));
    }

    void errors_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("message");
        const QString range = QStringLiteral("Can't express more than 999,999,999 in words");
        const QString trRange =
            QStringLiteral("999,999,999 dan büyük sayılar yazıya çevirilemiyor");
        // Values that fit a 32-bit int but exceed 999,999,999 in size, with either sign, give the
        // range message.
        QTest::newRow("en 1e9") << "en_US" << 1e9 << range;
        QTest::newRow("en -1e9") << "en_US" << -1e9 << range;
        QTest::newRow("en int max") << "en_US" << 2147483647.0 << range;
        QTest::newRow("en int min") << "en_US" << -2147483648.0 << range;
        // Values outside the 32-bit int range, including NaN and infinity, fail first with the
        // integer message, which quotes the value as text: 1e10 is shown as 10000000000 and NaN as
        // NAN.
        QTest::newRow("en 1e10") << "en_US" << 1e10
                                 << QStringLiteral("'10000000000' is not a valid integer value");
        QTest::newRow("en -1e10") << "en_US" << -1e10
                                  << QStringLiteral("'-10000000000' is not a valid integer value");
        QTest::newRow("en 2^31") << "en_US" << 2147483648.0
                                 << QStringLiteral("'2147483648' is not a valid integer value");
        QTest::newRow("en nan") << "en_US" << std::numeric_limits<double>::quiet_NaN()
                                << QStringLiteral("'NAN' is not a valid integer value");
        QTest::newRow("en inf") << "en_US" << std::numeric_limits<double>::infinity()
                                << QStringLiteral("'INF' is not a valid integer value");
        QTest::newRow("de 1e10") << "de_DE" << 1e10
                                 << QStringLiteral("'10000000000' is not a valid integer value");
        // The Turkish driver keeps the same limit but has its own range message.
        QTest::newRow("tr 1e9") << "tr_TR" << 1e9 << trRange;
        QTest::newRow("tr int min") << "tr_TR" << -2147483648.0 << trRange;
    }
    void errors() {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, message);
        ScopedLocale l(locale);
        TNumWords engine;
        QCOMPARE(errorOf(engine, value), message);
    }

    void split_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("whole");
        QTest::addColumn<int>("cents");
        const QChar point = QLatin1Char('.');
        const QChar comma = QLatin1Char(',');
        // FormatCents rounds to two decimals and writes the given separator. SplitAmount parses
        // that text back, so both calls must use the same separator.
        QTest::newRow("12.345") << 12.345 << point << "12.35" << 12 << 35;
        QTest::newRow("12.345 comma") << 12.345 << comma << "12,35" << 12 << 35;
        QTest::newRow("-12.5") << -12.5 << point << "-12.50" << -12 << 50;
        // -0.5 keeps its minus in the text, but the whole part parses to 0, so the sign is lost in
        // the split. Cents stay positive, as -12.50 giving 50 shows.
        QTest::newRow("-0.5 comma") << -0.5 << comma << "-0,50" << 0 << 50;
        // 2.675 and 9.995 are stored as doubles just below their halves, yet they round up; 9.995
        // carries into 10.00.
        QTest::newRow("2.675") << 2.675 << point << "2.68" << 2 << 68;
        QTest::newRow("-2.675") << -2.675 << point << "-2.68" << -2 << 68;
        QTest::newRow("9.995") << 9.995 << point << "10.00" << 10 << 0;
        QTest::newRow("0.004") << 0.004 << point << "0.00" << 0 << 0;
        // A negative amount that rounds to zero is written without a minus sign.
        QTest::newRow("-0.001") << -0.001 << point << "0.00" << 0 << 0;
        QTest::newRow("1e-7") << 1e-7 << point << "0.00" << 0 << 0;
        // 123450 / 10000.0 is 12.345 reached by division rather than written as a literal, and it
        // must still round to 35 cents.
        QTest::newRow("4 implied decimals") << 123450 / 10000.0 << comma << "12,35" << 12 << 35;
    }
    void split() {
        QFETCH(double, value);
        QFETCH(QChar, separator);
        QFETCH(QString, text);
        QFETCH(int, whole);
        QFETCH(int, cents);
        QCOMPARE(TNumWordsLangDriver::FormatCents(value, separator), text);
        const auto s = TNumWordsLangDriver::SplitAmount(text, separator);
        QCOMPARE(s.whole, whole);
        QCOMPARE(s.cents, cents);
    }

    // A German desktop writes 12,50; the English driver still reads 50 cents.
    void commaDecimalSeparator() {
        ScopedLocale german(QStringLiteral("de_DE"));
        // de_DE reports a comma as the decimal separator, so the amounts below are split at a
        // comma before the English driver words them.
        QCOMPARE(TNumWords::LocaleText(LocaleItem::SDecimal), QStringLiteral(","));
        TNumWords engine;
        // Country 1 with English is selected directly, so the locale decides only the separator
        // here.
        engine.SelectDriver(1, LangId::English);
        QCOMPARE(engine.AmountToWords(12.5), QStringLiteral("Twelve and 050/100 Dollars"));
        QCOMPARE(engine.AmountToWords(12.345), QStringLiteral("Twelve and 035/100 Dollars"));
    }

    void selection_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const auto ok = [](const char* l, const char* t) {
            // An empty error column marks a row that expects text from AmountToWords; otherwise
            // the message of the thrown Error is compared.
            QTest::newRow(l) << QString::fromLatin1(l) << QString::fromUtf8(t) << QString();
        };
        const auto fails = [](const char* l, const char* e) {
            QTest::newRow(l) << QString::fromLatin1(l) << QString() << QString::fromUtf8(e);
        };
        ok("en_US", "Twelve and 050/100 Dollars");
        ok("en_GB", "Twelve and 050/100 Dollars");
        ok("en_IE", "Twelve and 050/100 Dollars");
        ok("en_AU", "Twelve and 050/100 Dollars");
        ok("en_NZ", "Twelve and 050/100 Dollars");
        ok("en_CA", "Twelve and 050/100 Dollars");
        // en_IN has a supported language, but its country is rejected, so it gives the country
        // message rather than the language one.
        fails("en_IN", "NumWords - Country Not Supported");
        ok("de_DE", "zwölf Mark fünfzig");
        ok("de_AT", "zwölf Schillinge fünfzig");
        ok("de_CH", "zwölf Franken fünfzig");
        ok("fr_FR", "douze Francs et cinquante Centimes");
        ok("fr_CA", "douze Dollars et cinquante Cents");
        ok("fr_CH", "douze Franken et cinquante Rappen");
        ok("it_IT", "Dodici virgola Cinquanta");
        ok("tr_TR", "on iki Lira elli Kuruş");
        // es_US gets a driver whose amount output is this notice as ordinary text, not a thrown
        // error.
        ok("es_US", "Currency support not yet included");
        fails("es_ES", "NumWords - Country Not Supported");
        // The language message names the language as the locale writes it in its own script.
        fails("nl_NL", "Language not supported: Nederlands");
        fails("ja_JP", "Language not supported: 日本語");
        fails("hi_IN", "Language not supported: हिन्दी");
    }
    void selection() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QString, error);
        ScopedLocale l(locale);
        TNumWords engine;
        if (error.isEmpty())
            QCOMPARE(engine.AmountToWords(12.5), text);
        else
            QCOMPARE(errorOf(engine, 12.5), error);
    }

    void localeText_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("text");
        QTest::newRow("de country") << "de_DE" << LocaleItem::ICountry << "49";
        QTest::newRow("de language") << "de_DE" << LocaleItem::ILanguage << "0407";
        QTest::newRow("de name") << "de_DE" << LocaleItem::SNativeLangName << "Deutsch";
        QTest::newRow("tr language") << "tr_TR" << LocaleItem::ILanguage << "041F";
        QTest::newRow("ca country") << "en_CA" << LocaleItem::ICountry << "2";
        QTest::newRow("ie country") << "en_IE" << LocaleItem::ICountry << "353";
        QTest::newRow("in country") << "en_IN" << LocaleItem::ICountry << "91";
        QTest::newRow("us decimal") << "en_US" << LocaleItem::SDecimal << ".";
        // An item code the engine does not know yields an empty string rather than an error.
        QTest::newRow("unknown item") << "en_US" << 0x7777 << "";
    }
    void localeText() {
        QFETCH(QString, locale);
        QFETCH(int, item);
        QFETCH(QString, text);
        ScopedLocale l(locale);
        QCOMPARE(TNumWords::LocaleText(item), text);
    }

    // A failed choice leaves no driver; the next amount asks the locale again.
    void failedSelectionLeavesNoDriver() {
        ScopedLocale dutch(QStringLiteral("nl_NL"));
        TNumWords engine;
        engine.SelectDriver(1, LangId::English);
        QVERIFY(engine.Driver());
        // Country 91 is rejected for English, and the failed call also clears the driver that was
        // selected just before it.
        QVERIFY_THROWS_EXCEPTION(Error, engine.SelectDriver(91, LangId::English));
        QVERIFY(!engine.Driver());
        // With no driver, AmountToWords chooses from the locale again. nl_NL fails there too, so
        // the driver stays empty and each later call retries.
        QCOMPARE(errorOf(engine, 1), QStringLiteral("Language not supported: Nederlands"));
        QVERIFY(!engine.Driver());
        ScopedLocale us(QStringLiteral("en_US"));
        QCOMPARE(engine.AmountToWords(1), QStringLiteral("One and 000/100 Dollars"));
    }

    // The driver chosen on first use stays when the locale changes later.
    void driverStaysUntilReplaced() {
        TNumWords engine;
        {
            ScopedLocale german(QStringLiteral("de_DE"));
            // The first call picks the German driver from de_DE.
            QCOMPARE(engine.AmountToWords(5), QStringLiteral("fünf Mark"));
        }
        ScopedLocale us(QStringLiteral("en_US"));
        // Only the explicit SelectFromLocale call below makes the engine read the new locale.
        QCOMPARE(engine.AmountToWords(5), QStringLiteral("fünf Mark"));
        engine.SelectFromLocale();
        QCOMPARE(engine.AmountToWords(5), QStringLiteral("Five and 000/100 Dollars"));
    }

    // The single-byte form is what the code page holds; the QString form is what users see.
    void bytesAndText_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // Bytes are in the driver's single-byte code page and are compared raw; the QString holds
        // the same text after conversion.
        QTest::newRow("fr") << "fr_FR" << 0.0 << QByteArray("z\xE9ro Francs") << "zéro Francs";
        QTest::newRow("de") << "de_DE" << 5.0 << QByteArray("f\xFCnf Mark") << "fünf Mark";
        // A Turkish whole amount with no cents ends with "only" instead of a fraction.
        QTest::newRow("tr") << "tr_TR" << 4.0 << QByteArray("d\xF6rt Lira only")
                            << "dört Lira only";
    }
    void bytesAndText() {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        ScopedLocale l(locale);
        TNumWords engine;
        QCOMPARE(engine.AmountToWordsAnsi(value), bytes);
        QCOMPARE(engine.AmountToWords(value), text);
    }
};

QTEST_GUILESS_MAIN(TestNumWords)
#include "tst_numwords.moc"
