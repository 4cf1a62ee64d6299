/*
 * Checks the one table of payer-account fields against everything that uses it. Each column and
 * option name must be unique, and both stored tables must be exactly as wide as the record field.
 * Every field is carried into a check record and back, and cut at its width. The payer and bank
 * address blocks are composed differently for the editor, the browser and the printed page, and
 * accountOf builds the AccountValues each data row describes.
 */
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
            // Checks the account column, record column and option name separately, so a name
            // reused in any of the three fails.
            QVERIFY(!account.contains(QLatin1String(f.accountColumn)));
            QVERIFY(!record.contains(QLatin1String(f.recordColumn)));
            QVERIFY(!options.contains(QLatin1String(f.option)));
            account.insert(QLatin1String(f.accountColumn));
            record.insert(QLatin1String(f.recordColumn));
            options.insert(QLatin1String(f.option));
        }
        // There are 17 fields.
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
            // The account table must hold each field as text of exactly the record's width. For
            // the received table only the width is compared.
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
        // The read-back has to match the truncated values, not the originals.
        const AccountValues back = AccountValuesFromRecord(*record);
        for (const AccountField& f : AccountFields())
            QCOMPARE(back.*f.account, (values.*f.account).left(f.width));
    }

    // Drafton's check face, Cashel's on-screen check and Cashel's printed page each word the
    // blocks their own way, all through these two functions.
    void payerBlock_data() {
        QTest::addColumn<int>("form");
        QTest::addColumn<QStringList>("values"); // column, value, column, value...
        QTest::addColumn<QString>("block");
        // Holds one name line and one address line plus city, state, zip and telephone.
        const QStringList four{"AccountName1", "Ann",   "AccountAddress1",  "2 Oak",
                               "AccountCity",  "Rome",  "AccountState",     "GA",
                               "AccountZip",   "30161", "AccountTelephone", "555"};
        const QStringList all{"AccountName1",    "Ann",   "AccountName2",    "Bo",
                              "AccountAddress1", "2 Oak", "AccountAddress2", "Apt 4",
                              "AccountCity",     "Rome",  "AccountState",    "GA"};
        const QStringList noCity{"AccountName1", "Ann", "AccountAddress1",  "2 Oak",
                                 "AccountZip",   "1",   "AccountTelephone", "555"};
        // The second name is only spaces, which is blank but not empty.
        const QStringList blankName2{"AccountName1", "Ann", "AccountName2", "  "};
        const int editor = int(BlockForm::CheckEditor);
        const int browser = int(BlockForm::Browser);
        const int page = int(BlockForm::PrintedPage);

        QTest::newRow("editor: four lines") << editor << four << "Ann\n2 Oak\nRome, GA 30161\n555";
        QTest::newRow("editor: all lines") << editor << all << "Ann\nBo\n2 Oak\nApt 4\nRome, GA ";
        // In the editor the city line is empty when city and state are missing, even though a zip
        // is given.
        QTest::newRow("editor: no city or state: an empty line")
            << editor << noCity << "Ann\n2 Oak\n\n555";
        // With no address and no city the editor keeps their empty lines. An empty telephone adds
        // no line, as the "all lines" row also shows.
        QTest::newRow("editor: blank second name is left out") << editor << blankName2 << "Ann\n\n";

        // The browser never shows the telephone and always writes city, ", ", state, " ", zip, so
        // missing parts leave ",  1".
        QTest::newRow("browser: no telephone") << browser << four << "Ann\n2 Oak\nRome, GA 30161";
        QTest::newRow("browser: all lines") << browser << all << "Ann\nBo\n2 Oak\nApt 4\nRome, GA ";
        QTest::newRow("browser: the city line always") << browser << noCity << "Ann\n2 Oak\n,  1";
        QTest::newRow("browser: only an empty second name is left out")
            << browser << blankName2 << "Ann\n  \n\n,  ";

        // The printed page joins the two names with one space and the two address lines with two
        // spaces.
        QTest::newRow("page: all lines") << page << all << "Ann Bo\n2 Oak  Apt 4\nRome, GA ";
        QTest::newRow("page: no second name or address, no telephone")
            << page << four << "Ann \n2 Oak  \nRome, GA 30161";
    }
    void payerBlock() {
        QFETCH(int, form);
        QFETCH(QStringList, values);
        QFETCH(QString, block);
        QCOMPARE(PayerBlockText(accountOf(values), BlockForm(form)), block);
        // Whatever the form, the line list joined with newlines must equal the text version.
        QCOMPARE(PayerBlockLines(accountOf(values), BlockForm(form)).join(u'\n'), block);
    }

    void bankBlock_data() {
        QTest::addColumn<int>("form");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("block");
        const QStringList bank{"BankName",         "First bänk", "BankBranch",    "Main",
                               "BankCityStateZip", "Rome, GA",   "BankTelephone", "1"};
        // Only a-z become capitals; every line is there, empty or not.
        QTest::newRow("editor") << int(BlockForm::CheckEditor) << bank
                                << "FIRST BäNK\nMain\n\nRome, GA\n1";
        QTest::newRow("editor: address after the branch")
            << int(BlockForm::CheckEditor) << (bank + QStringList{"BankAddress", "2 Elm"})
            << "FIRST BäNK\nMain\n2 Elm\nRome, GA\n1";
        QTest::newRow("browser: as typed, address before the branch")
            << int(BlockForm::Browser) << (bank + QStringList{"BankAddress", "2 Elm"})
            << "First bänk\n2 Elm\nMain\nRome, GA\n1";
        QTest::newRow("page: branch after the city line")
            << int(BlockForm::PrintedPage) << (bank + QStringList{"BankAddress", "2 Elm"})
            << "First bänk\n2 Elm\nRome, GA\nMain\n1";
        // A lone name still gives five lines, so four newlines.
        QTest::newRow("browser: empty lines stay")
            << int(BlockForm::Browser) << QStringList{"BankName", "B"} << "B\n\n\n\n";
    }
    void bankBlock() {
        QFETCH(int, form);
        QFETCH(QStringList, values);
        QFETCH(QString, block);
        QCOMPARE(BankBlockText(accountOf(values), BlockForm(form)), block);
    }

private:
    // Reads the list as column/value pairs. An odd last item and unknown column names are ignored,
    // and a later pair for the same column overwrites an earlier one.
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
