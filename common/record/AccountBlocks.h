#pragma once

#include "record/AccountFields.h"

#include <QString>

// The payer's and the bank's blocks of the check face, as the writer shows them and keeps them
// with the account (the Account columns PayerMemo and BankMemo). Lines end with '\n'.

// Name, second name, address, second address, "City, ST Zip", telephone. The second name,
// second address and telephone are left out when blank; the city line stays (empty) when both
// city and state are blank.
QString PayerBlockText(const AccountValues& account);
// Bank name in capitals (A-Z only), branch, address, city/state/zip and telephone, one a line.
QString BankBlockText(const AccountValues& account);
