/*
 * Builds the single table of account fields. A macro ties each AccountValues member to a
 * TCheckFileRecord field, the field's width, and a getter and setter made from member pointers.
 * AccountFields hands the table out, and AccountValuesFromRecord walks it to copy each record
 * field's text into its member.
 */
#include "record/AccountFields.h"

#include <type_traits>

namespace {
// Instantiated once per record field, so the table can hold a plain function pointer for each
// field.
template <auto Member>
QString get(const TCheckFileRecord& r) {
    return (r.*Member).text();
}
template <auto Member>
void put(TCheckFileRecord& r, const QString& value) {
    (r.*Member).setText(value);
}
// The width is read at compile time from the field type's static capacity, so it follows the
// record's layout.
template <auto Member>
constexpr int widthOf() {
    using Field = std::remove_reference_t<decltype(std::declval<TCheckFileRecord&>().*Member)>;
    return static_cast<int>(Field::capacity);
}

// The first two arguments differ only where the Account column and the record field are named
// differently, as in RouteCode and BankRouteCode. Both are stringified into the entry.
#define NORVANE_ACCOUNT_FIELD(column, field, option)                                               \
    AccountField {                                                                                 \
#column, #field, option, &AccountValues::column, widthOf < &TCheckFileRecord::field>(),    \
            &get < &TCheckFileRecord::field>, &put < &TCheckFileRecord::field>                     \
    }

// The entries keep the Account table's column order, which the header promises to callers of
// AccountFields.
const AccountField kFields[] = {
    NORVANE_ACCOUNT_FIELD(AccountName1, AccountName1, "account-name1"),
    NORVANE_ACCOUNT_FIELD(AccountName2, AccountName2, "account-name2"),
    NORVANE_ACCOUNT_FIELD(AccountAddress1, AccountAddress1, "account-address1"),
    NORVANE_ACCOUNT_FIELD(AccountAddress2, AccountAddress2, "account-address2"),
    NORVANE_ACCOUNT_FIELD(AccountCity, AccountCity, "account-city"),
    NORVANE_ACCOUNT_FIELD(AccountState, AccountState, "account-state"),
    NORVANE_ACCOUNT_FIELD(AccountZip, AccountZip, "account-zip"),
    NORVANE_ACCOUNT_FIELD(AccountTelephone, AccountTelephone, "account-telephone"),
    NORVANE_ACCOUNT_FIELD(BankName, BankName, "bank-name"),
    NORVANE_ACCOUNT_FIELD(BankBranch, BankBranch, "bank-branch"),
    NORVANE_ACCOUNT_FIELD(BankAddress, BankAddress, "bank-address"),
    NORVANE_ACCOUNT_FIELD(BankCityStateZip, BankCityStateZip, "bank-city-state-zip"),
    NORVANE_ACCOUNT_FIELD(BankTelephone, BankTelephone, "bank-telephone"),
    NORVANE_ACCOUNT_FIELD(RouteCode, BankRouteCode, "route"),
    NORVANE_ACCOUNT_FIELD(AccountNumber, BankAccountNumber, "account-number"),
    NORVANE_ACCOUNT_FIELD(BankNum1, BankNum1, "bank-num1"),
    NORVANE_ACCOUNT_FIELD(BankNum2, BankNum2, "bank-num2"),
};
#undef NORVANE_ACCOUNT_FIELD
} // namespace

std::span<const AccountField> AccountFields() {
    // The span views a static array, so it stays valid for the whole program.
    return kFields;
}

AccountValues AccountValuesFromRecord(const TCheckFileRecord& record) {
    AccountValues a;
    // SignatureGraphic has no entry and so keeps its empty default.
    for (const AccountField& f : AccountFields())
        a.*f.account = f.fromRecord(record);
    return a;
}
