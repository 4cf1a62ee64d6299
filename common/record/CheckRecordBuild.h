#pragma once

#include "core/Clock.h"
#include "core/Locale.h"
#include "record/AccountFields.h"
#include "record/CheckFileRecord.h"

#include <QByteArray>
#include <QDate>
#include <QString>

// What the check editor holds for one check.
struct CheckEditorValues {
    int checkNumber = 0;
    double amount = 0.0;
    QString memo;
    QDate date;
    QString email;
    QString payee;
};

inline constexpr const char* kSignatureText = "This draft is pre-authorized by your account holder";

// Copies the account and bank fields of the current account row into the record.
void ApplyAccountToRecord(TCheckFileRecord& record, const AccountValues& account);

// Fills the check record from the editor, stamps it with the clock's time and a new GUID, and
// copies it whole into the fee record.
void BuildCheckRecord(TCheckFileRecord& check, TCheckFileRecord& fee,
                      const CheckEditorValues& editor, const Clock& clock = Clock::current(),
                      const LocaleInfo& locale = LocaleInfo::current());

// Turns the fee record (a copy of the check) into the service's fee check.
void BuildFeeRecord(const TCheckFileRecord& check, TCheckFileRecord& fee,
                    const LocaleInfo& locale = LocaleInfo::current());

// The editor's amount in 1/10000 units.
std::int64_t AmountToMoney(double amount);
