#include "TestSupport.h"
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
    }
};

QTEST_GUILESS_MAIN(TestAccountFields)
#include "tst_account_fields.moc"
