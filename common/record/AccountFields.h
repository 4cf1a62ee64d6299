#pragma once

#include "record/CheckFileRecord.h"

#include <QByteArray>
#include <QString>
#include <span>

// The payer account row's values that the record carries (Account table columns).
struct AccountValues {
    QString AccountName1, AccountName2, AccountAddress1, AccountAddress2, AccountCity, AccountState,
        AccountZip, AccountTelephone;
    QString BankName, BankBranch, BankAddress, BankCityStateZip, BankTelephone;
    QString RouteCode, AccountNumber, BankNum1, BankNum2;
    QByteArray SignatureGraphic; // a Windows bitmap file, or empty
};

// One text field of the payer's account as it travels: the writer's Account column, the check
// record's field (also the receiver's CheckRecv column), the AccountValues member, the echeck
// option and the width. The Account table, the check record, intake, the printed page and
// echeck all walk this one list, so a field is added here and nowhere else.
struct AccountField {
    const char* accountColumn; // Account table ("RouteCode")
    const char* recordColumn;  // record field and CheckRecv column ("BankRouteCode")
    const char* option;        // echeck option without its dashes ("route")
    QString AccountValues::*account;
    int width; // characters: the record field's capacity, and the columns' width
    QString (*fromRecord)(const TCheckFileRecord&);
    void (*toRecord)(TCheckFileRecord&, const QString&);
};

// In the order of the Account table's columns (and of the record's fields).
std::span<const AccountField> AccountFields();

// The account fields a record carries (SignatureGraphic stays empty).
AccountValues AccountValuesFromRecord(const TCheckFileRecord& record);
