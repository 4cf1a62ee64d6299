#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// The columns, types, sizes and indexes of the tables under the database alias "Drafton".
enum class FieldType {
    AutoInc,  // 32-bit auto-increment, assigned by the store on insert; read-only
    Text,     // at most `size` characters; longer values are cut on write
    Memo,     // text of any length
    Short,    // 16-bit signed integer
    Long,     // 32-bit signed integer
    Money,    // qint64 count of 1/10000 currency units
    Date,     // QDate
    DateTime, // QDateTime (local time, to the millisecond)
    Logical,  // bool
    Graphic,  // bitmap picture bytes (QByteArray)
    Blob,     // any bytes (QByteArray)
};

// One column. Its value conversions live here, so that every reader and writer of the store
// agrees on them: the typed value a cursor hands out (Text/Memo QString, Short/Long/AutoInc int,
// Money qlonglong, Date QDate, DateTime QDateTime, Logical bool, Graphic/Blob QByteArray) and the
// value SQLite keeps (dates as ISO text, logicals as 0/1).
struct FieldDef {
    QString name;
    FieldType type;
    int size = 0; // Text only

    QMetaType metaType() const;
    QVariant null() const { return QVariant(metaType()); }
    // Any value given for the column (a typed value, or its stored form) as its typed value:
    // text cut to `size`, numbers checked against the column's range. Throws Error for a value
    // the column cannot hold.
    QVariant typed(const QVariant& value) const;
    // A typed value as SQLite keeps it.
    QVariant stored(const QVariant& typed) const;
};

struct IndexDef {
    QString name;
    QString column;
    bool caseInsensitive = false;
};

struct TableSchema {
    QString name;
    std::vector<FieldDef> fields; // the first is the auto-increment `ID`
    std::vector<IndexDef> indexes;

    // -1 when there is no such column.
    int indexOf(const QString& field) const;
    QStringList fieldNames() const;
};

namespace Schema {
// Bumped whenever a table changes; kept in PRAGMA user_version.
inline constexpr int version = 2;

// A column of CheckRecv that no cursor shows: 0 for every stored check, the row's own ID for a
// copy stored twice by an older version. The unique index idxCheck is on GUID (without case),
// CheckNumber and this column.
inline const QString kCheckRecvCopyColumn = QStringLiteral("Copy");

// The received checks not yet printed: the condition of the unprinted view. The database keeps
// their number (Database::keptCount), so the view is counted without reading its rows.
inline const QString kCheckRecvUnprinted = QStringLiteral("Disposition = 0");

const TableSchema& account();   // "Account": the writer's bank accounts
const TableSchema& check();     // "Check": the writer's register of sent checks
const TableSchema& checkRecv(); // "CheckRecv": the receiver's checks
const std::vector<const TableSchema*>& all();
// nullptr for an unknown name. Table names compare without case, and a trailing ".DB"
// ("CheckRecv.DB") names the same table.
const TableSchema* find(const QString& table);
} // namespace Schema
