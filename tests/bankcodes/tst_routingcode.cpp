/*
 * Tests IsValidRoutingCode against nine-digit codes whose weighted digit sum must be a multiple of
 * ten, including separators, wrong lengths and non-ASCII digits.
 */
#include "bankcodes/RoutingCode.h"

#include <QtTest>

class TestRoutingCode : public QObject {
    Q_OBJECT

private slots:
    void check_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        // 3+14+3+12+35+6+21+56 = 150: check digit 0.
        QTest::newRow("150") << QStringLiteral("123456780") << true;
        QTest::newRow("170") << QStringLiteral("987654320") << true;
        QTest::newRow("hyphens") << QStringLiteral("9876-5432-0") << true;
        // Characters that are not ASCII digits are skipped, so only the nine digits are counted.
        QTest::newRow("blanks and letters") << QStringLiteral(" 98x7654 320 ") << true;
        // 32: check digit 10 - 2.
        QTest::newRow("ones") << QStringLiteral("111111118") << true;
        QTest::newRow("wrong digit") << QStringLiteral("123456781") << false;
        QTest::newRow("wrong digit 9") << QStringLiteral("123456789") << false;
        QTest::newRow("8 digits") << QStringLiteral("12345678") << false;
        // Would pass the sum on its first nine digits; the length alone fails it.
        QTest::newRow("10 digits") << QStringLiteral("1234567800") << false;
        QTest::newRow("all zeros") << QStringLiteral("000000000") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("letters") << QStringLiteral("ABCDEFGHI") << false;
        // Arabic-Indic digits are digits to Unicode but not routing digits.
        QTest::newRow("other digits") << QStringLiteral("١٢٣٤٥٦٧٨٠") << false;
    }
    void check() {
        QFETCH(QString, code);
        QFETCH(bool, valid);
        QCOMPARE(IsValidRoutingCode(code), valid);
    }
};

QTEST_APPLESS_MAIN(TestRoutingCode)
#include "tst_routingcode.moc"
