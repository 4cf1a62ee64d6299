/*
 * Converts column values between the typed form a cursor hands out and the form SQLite keeps, and
 * builds the fixed schemas of the Account, Check and CheckRecv tables. FieldDef::typed takes
 * either form and normalises it, throwing Error through invalidValue when the column cannot hold
 * it. FieldDef::stored goes the other way: dates become text in kDateFormat or kDateTimeFormat and
 * logicals become 0 or 1. Date and date-time text in exactly those layouts is parsed by hand with
 * digits, and any other text falls back to Qt's parser. Each schema is built once, in a
 * function-local static, and Schema::find looks them up by name.
 */
#include "store/TableSchema.h"

#include "core/Error.h"
#include "record/AccountFields.h"

#include <QDate>
#include <QDateTime>
#include <limits>

namespace {
// Both layouts are zero-padded, so stored text has a fixed length: 10 characters here and 23 for
// the date-time. dateFromText and dateTimeFromText check that length before parsing by hand.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// The digits at [from, from + n) of `text` as a number, or -1. Stored dates are read for every
// row shown or taken in, and Qt's format parser costs more than the rest of the row.
int digits(const QString& text, qsizetype from, qsizetype n) {
    // No sign, space or separator is accepted. Callers pass n of at most 4, so the value always
    // fits in an int.
    int value = 0;
    for (qsizetype i = from; i < from + n; ++i) {
        // Callers check the text's length first, because every position in the range must exist.
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        // For example, "2024-03-07" read from 5 with n = 2 gives 0 and then 3.
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Text as kDateFormat writes it; anything else goes to QDate::fromString.
QDate dateFromText(const QString& text) {
    // Only the exact 10-character layout is parsed here. For example, "2024-02-30" gives 2024, 2
    // and 30; that QDate is invalid, so the text goes on to QDate::fromString, which refuses it as
    // well.
    if (text.size() == 10 && text.at(4) == u'-' && text.at(7) == u'-') {
        const int year = digits(text, 0, 4); // -1 would be a valid year for QDate
        // A non-digit month or day comes back as -1, which already makes d invalid, so only the
        // year needs its own check.
        const QDate d(year, digits(text, 5, 2), digits(text, 8, 2));
        if (year >= 0 && d.isValid())
            return d;
    }
    // Returns an invalid QDate for text that does not match, and typed turns that into Error.
    return QDate::fromString(text, kDateFormat);
}

// Text as kDateTimeFormat writes it (local time); anything else, or a time the local clock
// skips, goes to QDateTime::fromString.
QDateTime dateTimeFromText(const QString& text) {
    // The separators sit at 10, 13, 16 and 19 in "yyyy-MM-ddTHH:mm:ss.zzz", 23 characters in all.
    if (text.size() == 23 && text.at(10) == u'T' && text.at(13) == u':' && text.at(16) == u':' &&
        text.at(19) == u'.') {
        const QDate d = dateFromText(text.left(10));
        // Any non-digit part becomes -1, which makes the QTime invalid.
        const QTime t(digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2),
                      digits(text, 20, 3));
        if (d.isValid() && t.isValid()) {
            const QDateTime dt(d, t);
            if (dt.isValid())
                return dt;
        }
    }
    return QDateTime::fromString(text, kDateTimeFormat);
}

// Every conversion failure raises Error naming both the value and the field. Because it is
// [[noreturn]], callers need no return statement after calling it.
[[noreturn]] void invalidValue(const FieldDef& f, const QVariant& v) {
    throw Error(
        QStringLiteral("'%1' is not a valid value for field '%2'").arg(v.toString(), f.name));
}

// toLongLong accepts numbers and numeric text. Text such as "abc" fails with ok false, and a Short
// given 40000 passes the conversion but exceeds 32767; both end in Error.
qint64 integerValue(const FieldDef& f, const QVariant& v, qint64 min, qint64 max) {
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok || n < min || n > max)
        invalidValue(f, v);
    return n;
}

// Only text columns carry a size; the other helpers leave it at 0.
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

QMetaType FieldDef::metaType() const {
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Short:
    case FieldType::Long:
        // AutoInc, Short and Long all hand out int; only Money is 64-bit.
        return QMetaType::fromType<int>();
    case FieldType::Money:
        return QMetaType::fromType<qlonglong>();
    case FieldType::Text:
    case FieldType::Memo:
        return QMetaType::fromType<QString>();
    case FieldType::Date:
        return QMetaType::fromType<QDate>();
    case FieldType::DateTime:
        return QMetaType::fromType<QDateTime>();
    case FieldType::Logical:
        return QMetaType::fromType<bool>();
    case FieldType::Graphic:
    case FieldType::Blob:
        return QMetaType::fromType<QByteArray>();
    }
    // Reached only for a value outside the enumerators listed above.
    return QMetaType::fromType<QByteArray>();
}

QVariant FieldDef::typed(const QVariant& v) const {
    // A null result still carries the column's type, so a null Date is a null QDate and not an
    // untyped QVariant.
    if (v.isNull() || !v.isValid())
        return null();
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Long:
        return static_cast<int>(integerValue(*this, v, std::numeric_limits<qint32>::min(),
                                             std::numeric_limits<qint32>::max()));
    case FieldType::Short:
        return static_cast<int>(integerValue(*this, v, std::numeric_limits<qint16>::min(),
                                             std::numeric_limits<qint16>::max()));
    case FieldType::Money:
        return static_cast<qlonglong>(integerValue(*this, v, std::numeric_limits<qint64>::min(),
                                                   std::numeric_limits<qint64>::max()));
    case FieldType::Text:
        // For example, a 20-character phone number in a size-15 column keeps its first 15
        // characters.
        return v.toString().left(size);
    case FieldType::Memo:
        return v.toString();
    case FieldType::Date: {
        // Text goes through dateFromText. Any other variant, such as a QDate or QDateTime, goes
        // through toDate.
        const QDate d = v.typeId() == QMetaType::QString ? dateFromText(v.toString()) : v.toDate();
        if (!d.isValid())
            invalidValue(*this, v);
        return d;
    }
    case FieldType::DateTime: {
        const QDateTime t =
            v.typeId() == QMetaType::QString ? dateTimeFromText(v.toString()) : v.toDateTime();
        if (!t.isValid())
            invalidValue(*this, v);
        return t;
    }
    case FieldType::Logical:
        // Text counts as true only when it is "true" in any case or exactly "1". Other text, such
        // as "yes", gives false without an error.
        if (v.typeId() == QMetaType::QString)
            return v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                   v.toString() == QLatin1String("1");
        return v.toBool();
    case FieldType::Graphic:
    case FieldType::Blob:
        return v.toByteArray();
    }
    // Reached only for a type outside the enumerators listed above.
    return v;
}

// Expects a value already passed through typed. A null gives the column's typed null, and every
// type other than Date, DateTime and Logical is kept as it is.
QVariant FieldDef::stored(const QVariant& typedValue) const {
    if (typedValue.isNull())
        return null();
    switch (type) {
    case FieldType::Date:
        return typedValue.toDate().toString(kDateFormat);
    case FieldType::DateTime:
        return typedValue.toDateTime().toString(kDateTimeFormat);
    case FieldType::Logical:
        return typedValue.toBool() ? 1 : 0;
    default:
        return typedValue;
    }
}

int TableSchema::indexOf(const QString& field) const {
    // A linear search without case. The first match wins, so "id" finds "ID".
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
    // The lambda runs once, on the first call. Field order is ID, then the account fields, then
    // the signature and memo columns.
    static const TableSchema t = [] {
        std::vector<FieldDef> fields{id()};
        addAccountFields(fields, &AccountField::accountColumn);
        fields.insert(fields.end(),
                      {text("Signature", 100), field("SignatureGraphic", FieldType::Graphic),
                       field("ShowSignatureGraphic", FieldType::Logical),
                       field("PayerMemo", FieldType::Memo), field("BankMemo", FieldType::Memo)});
        // Account has no secondary indexes.
        return TableSchema{QStringLiteral("Account"), std::move(fields), {}};
    }();
    return t;
}

// The register keeps its append order through `ID`, which nothing else reads.
const TableSchema& check() {
    // Check's columns are listed inline in the order the table stores them, with ID first.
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
        // Key and AmountText come after the account fields, so they end the column list.
        fields.push_back(text("Key", 100));
        // Wide enough for the longest amount in words: cutting it would change the amount.
        fields.push_back(text("AmountText", 255));
        // The indexes cover Name and GUID without case, and Disposition with case.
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
    // The pointers are to the statics of the three functions, in the order Account, Check,
    // CheckRecv.
    static const std::vector<const TableSchema*> tables{&account(), &check(), &checkRecv()};
    return tables;
}

const TableSchema* find(const QString& table) {
    QString name = table;
    // Only one suffix is removed. For example, "checkrecv.DB" becomes "checkrecv" and then matches
    // CheckRecv without case.
    if (name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        name.chop(3);
    for (const TableSchema* t : all())
        if (t->name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}
} // namespace Schema
