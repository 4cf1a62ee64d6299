#include "TestSupport.h"
#include "record/AccountBlocks.h"
#include "record/AccountFields.h"
#include "record/CheckRecordBuild.h"
#include "store/TableSchema.h"

#include <QSet>
#include <QtTest>
#include <memory>

// The payer account's field list is written once; everything that carries a field walks it.
class TestAccountFields : public QObject {
    Q_OBJECT

private slots:
    void everyFieldIsNamedOnce() {
        QSet<QString> account, record, options;
        for (const AccountField& f : AccountFields()) {
            QVERIFY(!account.contains(QLatin1String(f.accountColumn)));
            QVERIFY(!record.contains(QLatin1String(f.recordColumn)));
            QVERIFY(!options.contains(QLatin1String(f.option)));
            account.insert(QLatin1String(f.accountColumn));
            record.insert(QLatin1String(f.recordColumn));
            options.insert(QLatin1String(f.option));
        }
        QCOMPARE(account.size(), 17);
    }

    // Both tables hold each field as wide as the record does, so nothing is cut on its way.
    void tablesTakeEveryFieldWhole() {
        const TableSchema& account = Schema::account();
        const TableSchema& received = Schema::checkRecv();
        for (const AccountField& f : AccountFields()) {
            const int a = account.indexOf(QLatin1String(f.accountColumn));
            const int r = received.indexOf(QLatin1String(f.recordColumn));
            QVERIFY2(a > 0, f.accountColumn);
            QVERIFY2(r > 0, f.recordColumn);
            QCOMPARE(account.fields[std::size_t(a)].type, FieldType::Text);
            QCOMPARE(account.fields[std::size_t(a)].size, f.width);
            QCOMPARE(received.fields[std::size_t(r)].size, f.width);
        }
    }

    // Every field, filled to its width with a text of its own, reaches the record and comes
    // back; one character more is cut at the width.
    void recordCarriesEveryField() {
        AccountValues values;
        int n = 0;
        for (const AccountField& f : AccountFields())
            values.*f.account = QString(f.width, QChar(u'a' + n++ % 26)) + QStringLiteral("x");
        auto record = std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
        ApplyAccountToRecord(*record, values);
        for (const AccountField& f : AccountFields())
            QCOMPARE(f.fromRecord(*record), (values.*f.account).left(f.width));
        const AccountValues back = AccountValuesFromRecord(*record);
        for (const AccountField& f : AccountFields())
            QCOMPARE(back.*f.account, (values.*f.account).left(f.width));
    }

    void payerBlock_data() {
        QTest::addColumn<QStringList>("values"); // column, value, column, value...
        QTest::addColumn<QString>("block");
        QTest::newRow("four lines")
            << QStringList{"AccountName1", "Ann",   "AccountAddress1",  "2 Oak",
                           "AccountCity",  "Rome",  "AccountState",     "GA",
                           "AccountZip",   "30161", "AccountTelephone", "555"}
            << "Ann\n2 Oak\nRome, GA 30161\n555";
        QTest::newRow("all lines")
            << QStringList{"AccountName1",    "Ann",   "AccountName2",    "Bo",
                           "AccountAddress1", "2 Oak", "AccountAddress2", "Apt 4",
                           "AccountCity",     "Rome",  "AccountState",    "GA"}
            << "Ann\nBo\n2 Oak\nApt 4\nRome, GA ";
        QTest::newRow("no city or state: an empty line")
            << QStringList{"AccountName1", "Ann", "AccountAddress1",  "2 Oak",
                           "AccountZip",   "1",   "AccountTelephone", "555"}
            << "Ann\n2 Oak\n\n555";
        QTest::newRow("blank second name is left out")
            << QStringList{"AccountName1", "Ann", "AccountName2", "  "} << "Ann\n\n";
    }
    void payerBlock() {
        QFETCH(QStringList, values);
        QFETCH(QString, block);
        QCOMPARE(PayerBlockText(accountOf(values)), block);
    }

    void bankBlock() {
        const AccountValues a = accountOf({"BankName", "First bänk", "BankBranch", "Main",
                                           "BankCityStateZip", "Rome, GA", "BankTelephone", "1"});
        // Only a-z become capitals.
        QCOMPARE(BankBlockText(a), QStringLiteral("FIRST BäNK\nMain\n\nRome, GA\n1"));
    }

private:
    static AccountValues accountOf(const QStringList& values) {
        AccountValues a;
        for (qsizetype i = 0; i + 1 < values.size(); i += 2)
            for (const AccountField& f : AccountFields())
                if (values.at(i) == QLatin1String(f.accountColumn))
                    a.*f.account = values.at(i + 1);
        return a;
    }
};

QTEST_GUILESS_MAIN(TestAccountFields)
#include "tst_account_fields.moc"
