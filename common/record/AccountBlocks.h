#pragma once

#include "record/AccountFields.h"

#include <QString>
#include <QStringList>

// The payer's and the bank's blocks of the check face. Each place that shows them words the
// same fields its own way, and all of them take their lines from here.
enum class BlockForm {
    // Drafton's check face, kept with the account in the Account columns PayerMemo and BankMemo.
    CheckEditor,
    // Cashel's on-screen check.
    Browser,
    // Cashel's printed check: one line for each line's place on the page.
    PrintedPage,
};

// Check editor: name, second name, address, second address, "City, ST Zip", telephone; the
// second name, second address and telephone are left out when blank, and the city line stays
// (empty) when both city and state are blank.
// Browser: name, second name, address, second address, city line; the second name and second
// address are left out when empty.
// Printed page: "name second-name", "address  second-address", city line.
QStringList PayerBlockLines(const AccountValues& account, BlockForm form);
// Check editor: bank name in capitals (A-Z only), branch, address, city/state/zip, telephone.
// Browser: name, address, branch, city/state/zip, telephone.
// Printed page: name, address, city/state/zip, branch, telephone.
// Every line is there, empty or not.
QStringList BankBlockLines(const AccountValues& account, BlockForm form);

// The lines joined with '\n', as a multi-line field shows them.
QString PayerBlockText(const AccountValues& account, BlockForm form = BlockForm::CheckEditor);
QString BankBlockText(const AccountValues& account, BlockForm form = BlockForm::CheckEditor);
