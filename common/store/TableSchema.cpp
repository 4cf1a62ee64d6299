#include "store/TableSchema.h"

#include "record/AccountFields.h"

namespace {
FieldDef text(const char* name, int size) {
    return {QLatin1String(name), FieldType::Text, size};
}
FieldDef field(const char* name, FieldType type) {
    return {QLatin1String(name), type, 0};
}
FieldDef id() {
    return field("ID", FieldType::AutoInc);
}
// The payer's account and bank fields under the names of one side (Account or CheckRecv).
void addAccountFields(std::vector<FieldDef>& fields, const char* AccountField::*column) {
    for (const AccountField& f : AccountFields())
        fields.push_back(text(f.*column, f.width));
}
} // namespace

int TableSchema::indexOf(const QString& field) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

QStringList TableSchema::fieldNames() const {
    QStringList names;
    for (const FieldDef& f : fields)
        names.append(f.name);
    return names;
}

namespace Schema {
// Account text widths are those of the check-record fields the values are copied into.
const TableSchema& account() {
    static const TableSchema t = [] {
        std::vector<FieldDef> fields{id()};
        addAccountFields(fields, &AccountField::accountColumn);
        fields.insert(fields.end(),
                      {text("Signature", 100), field("SignatureGraphic", FieldType::Graphic),
                       field("ShowSignatureGraphic", FieldType::Logical),
                       field("PayerMemo", FieldType::Memo), field("BankMemo", FieldType::Memo)});
        return TableSchema{QStringLiteral("Account"), std::move(fields), {}};
    }();
    return t;
}

// The register keeps its append order through `ID`, which nothing else reads.
const TableSchema& check() {
    static const TableSchema t{
        QStringLiteral("Check"),
        {id(), field("Status", FieldType::Long), field("PayeeID", FieldType::Long),
         text("PayeeName", 100), text("PayeeEmail", 50), field("SourceAccount", FieldType::Long),
         field("TemplateID", FieldType::Long), field("CheckNumber", FieldType::Long),
         field("Amount", FieldType::Money), text("Memo1", 80), text("GUID", 38),
         field("DateTimeSent", FieldType::DateTime), field("TimesSent", FieldType::Long),
         text("Signature", 100), field("CheckDate", FieldType::Date)},
        {}};
    return t;
}

const TableSchema& checkRecv() {
    static const TableSchema t = [] {
        std::vector<FieldDef> fields{id(),
                                     text("Name", 100),
                                     text("NameFirst", 100),
                                     text("NameMiddle", 100),
                                     field("Disposition", FieldType::Short),
                                     text("GUID", 50),
                                     text("Address1", 100),
                                     text("Address2", 100),
                                     text("City", 50),
                                     text("State", 50),
                                     text("PostalCode", 15),
                                     text("Phone1", 15),
                                     text("Phone2", 15),
                                     text("EmailAddress1", 50),
                                     text("EmailAddress2", 50),
                                     field("CheckNumber", FieldType::Long),
                                     field("CheckDate", FieldType::Date),
                                     field("CheckAmount", FieldType::Money),
                                     text("CheckMemo1", 80),
                                     text("CheckMemo2", 80),
                                     text("Signature", 100),
                                     field("SignatureGraphic", FieldType::Graphic),
                                     field("SignatureBlob", FieldType::Blob),
                                     field("DispositionTimestamp", FieldType::DateTime),
                                     field("ConfirmationTimestamp", FieldType::DateTime),
                                     field("TemplateID", FieldType::Long),
                                     field("FrontPicture", FieldType::Graphic),
                                     field("ReversePicture", FieldType::Graphic),
                                     text("AccountEmailAddress", 50)};
        // As wide as the check record's fields, so a stored check keeps what it carried.
        addAccountFields(fields, &AccountField::recordColumn);
        fields.push_back(text("Key", 100));
        // Wide enough for the longest amount in words: cutting it would change the amount.
        fields.push_back(text("AmountText", 255));
        return TableSchema{
            QStringLiteral("CheckRecv"),
            std::move(fields),
            {{QStringLiteral("idxName"), QStringLiteral("Name"), true},
             {QStringLiteral("idxDisposition"), QStringLiteral("Disposition"), false},
             {QStringLiteral("idxGUID"), QStringLiteral("GUID"), true}}};
    }();
    return t;
}

const std::vector<const TableSchema*>& all() {
    static const std::vector<const TableSchema*> tables{&account(), &check(), &checkRecv()};
    return tables;
}

const TableSchema* find(const QString& table) {
    QString name = table;
    if (name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        name.chop(3);
    for (const TableSchema* t : all())
        if (t->name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}
} // namespace Schema
