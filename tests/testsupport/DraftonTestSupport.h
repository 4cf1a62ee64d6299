#pragma once

#include <QString>

// Drafton's data for the writer's tests, made with the writer's own data module.
namespace DraftonTest {
// Stores the payer account "Ada Payer" (1 Main St, Springfield, IL 62701, 555-0100; First Bank,
// route 123456780, account 000123456) in the database, and a register whose last check number
// is `lastCheckNumber` (none for 0), so that the editor offers that number + 2.
void seedAccount(const QString& databasePath, int lastCheckNumber = 0);
} // namespace DraftonTest
