#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTest>

namespace TestSupport {
QString dataPath(const QString& name) {
    return QDir(QStringLiteral(NORVANE_TEST_DATA)).filePath(name);
}

QString env(const char* name) {
    return qEnvironmentVariable(name);
}

bool waitUntil(const std::function<bool()>& done, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

AccountValues sampleAccount() {
    AccountValues a;
    a.AccountName1 = QStringLiteral("Ada Payer");
    a.AccountName2 = QStringLiteral("Second Line");
    a.AccountAddress1 = QStringLiteral("1 Main Street");
    a.AccountCity = QStringLiteral("Springfield");
    a.AccountState = QStringLiteral("IL");
    a.AccountZip = QStringLiteral("62701");
    a.AccountTelephone = QStringLiteral("555-0100");
    a.BankName = QStringLiteral("First Bank");
    a.BankAddress = QStringLiteral("2 Bank Road");
    a.BankBranch = QStringLiteral("Downtown");
    a.BankCityStateZip = QStringLiteral("Springfield, IL 62702");
    a.BankTelephone = QStringLiteral("555-0200");
    a.RouteCode = QStringLiteral("123456780");
    a.AccountNumber = QStringLiteral("000123456");
    a.BankNum1 = QStringLiteral("12-3456");
    a.BankNum2 = QStringLiteral("7890");
    return a;
}

QString programPath(const QString& name) {
    // Tests run from build/tests/<area>; programs sit in build/<folder>/.
    const QDir build(QCoreApplication::applicationDirPath() + QStringLiteral("/../.."));
    for (const char* sub : {"tools/echeck", "writer", "receiver"}) {
        const QString p = build.filePath(QLatin1String(sub) + QLatin1Char('/') + name);
        if (QFileInfo::exists(p))
            return QDir::cleanPath(p);
    }
    return name;
}
} // namespace TestSupport
