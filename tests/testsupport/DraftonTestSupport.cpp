/*
 * Seeds a writer database through the writer's own data module: it sets each payer account field,
 * posts them once, and then, only for a positive `lastCheckNumber`, appends one register row that
 * carries nothing but that check number.
 */
#include "DraftonTestSupport.h"

#include "TDataModule1.h"
#include "record/CheckFileRecord.h"

#include <QList>
#include <QPair>
#include <memory>

namespace DraftonTest {
void seedAccount(const QString& databasePath, int lastCheckNumber) {
    TDataModule1 data(databasePath);
    const QList<QPair<const char*, const char*>> values = {{"AccountName1", "Ada Payer"},
                                                           {"AccountAddress1", "1 Main St"},
                                                           {"AccountCity", "Springfield"},
                                                           {"AccountState", "IL"},
                                                           {"AccountZip", "62701"},
                                                           {"AccountTelephone", "555-0100"},
                                                           {"BankName", "First Bank"},
                                                           {"RouteCode", "123456780"},
                                                           {"AccountNumber", "000123456"},
                                                           {"BankNum1", "12-34"},
                                                           {"BankNum2", "5678"}};
    // Every field is edited before the single post, so the account is stored in one write.
    for (const auto& [column, value] : values)
        data.tblSourceAccount().editFieldValue(QLatin1String(column), QLatin1String(value));
    data.tblSourceAccount().post();
    // Zero or a negative number appends no row, leaving an empty register.
    if (lastCheckNumber > 0) {
        auto record = std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
        record->CheckNumber = lastCheckNumber;
        // Only CheckNumber is set; the other two arguments are passed empty.
        data.AppendCheckRow(*record, {}, {});
    }
}
} // namespace DraftonTest
