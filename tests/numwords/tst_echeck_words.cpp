/*
 * Runs the echeck executable with the words subcommand and compares its exit code, standard output
 * and standard error exactly. Each data row supplies the arguments that follow "words". Success
 * rows expect code 0, the text plus a newline on stdout and nothing on stderr. Failure rows expect
 * code 1, empty stdout and the message plus a newline on stderr. notANumber only requires that a
 * comma-decimal argument fails without output.
 */
#include "TestSupport.h"

#include <QProcess>
#include <QtTest>

// `echeck words` writes the amount in words of a locale, UTF-8, or the error text.
class TestEcheckWords : public QObject {
    Q_OBJECT

private slots:
    void words_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("us") << QStringList{"1234.56", "--locale", "en_US"} << 0
                            << "One Thousand, Two Hundred and Thirty Four and 056/100 Dollars\n"
                            << "";
        // The amount argument uses a point even under de_DE, and the expected cents are still read
        // correctly, so the command line is not parsed with the locale's decimal separator.
        QTest::newRow("de point amount")
            << QStringList{"1234.56", "--locale", "de_DE"} << 0
            << "eintausendzweihundertvierunddreissig Mark sechsundfünfzig\n"
            << "";
        QTest::newRow("de euro") << QStringList{"2.50", "--locale", "de_DE", "--euro"} << 0
                                 << "zwei Euros fünfzig\n"
                                 << "";
        QTest::newRow("tr") << QStringList{"4.05", "--locale", "tr_TR"} << 0
                            << "dört Lira beş Kuruş\n"
                            << "";
        QTest::newRow("fr") << QStringList{"0", "--locale", "fr_FR"} << 0 << "zéro Francs\n"
                            << "";
        QTest::newRow("negative") << QStringList{"-12.5", "--locale", "en_US"} << 0
                                  << "Minus Twelve and 050/100 Dollars\n"
                                  << "";
        QTest::newRow("country") << QStringList{"12.5", "--locale", "en_IN"} << 1 << ""
                                 << "NumWords - Country Not Supported\n";
        QTest::newRow("language") << QStringList{"12.5", "--locale", "nl_NL"} << 1 << ""
                                  << "Language not supported: Nederlands\n";
        QTest::newRow("range") << QStringList{"1000000000", "--locale", "en_US"} << 1 << ""
                               << "Can't express more than 999,999,999 in words\n";
        // -2147483648 fits a 32-bit integer, so it reaches the Turkish driver's range message.
        // 10000000000 below does not fit, and it fails earlier with the integer message that
        // quotes the argument.
        QTest::newRow("tr range") << QStringList{"-2147483648", "--locale", "tr_TR"} << 1 << ""
                                  << "999,999,999 dan büyük sayılar yazıya çevirilemiyor\n";
        QTest::newRow("integer") << QStringList{"10000000000", "--locale", "en_US"} << 1 << ""
                                 << "'10000000000' is not a valid integer value\n";
    }
    void words() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const TestSupport::ProgramRun r =
            TestSupport::runProgram(QStringLiteral("echeck"), QStringList{"words"} + args);
        QCOMPARE(r.code, code);
        QCOMPARE(r.out, out);
        QCOMPARE(r.err, err);
    }

    // Only a nonzero code and empty stdout are required here; the error text on stderr is not
    // compared.
    void notANumber() {
        const TestSupport::ProgramRun r = TestSupport::runProgram(
            QStringLiteral("echeck"), {QStringLiteral("words"), QStringLiteral("12,50")});
        QVERIFY(r.code != 0);
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEcheckWords)
#include "tst_echeck_words.moc"
