#pragma once

#include "record/AccountFields.h"
#include "store/Database.h"
#include "store/TableCursor.h"

#include <QObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <optional>

// The received-check store: the table `tblCheckRecv` (all rows, or only the unprinted ones
// while filtering is on), the live view `qryCheckRecv` of the unprinted rows, and the
// data-change notification that feeds the on-screen check. Both are open from creation on.
class TdataCashel : public QObject {
    Q_OBJECT

public:
    explicit TdataCashel(Database& db, QObject* parent = nullptr);

    TableCursor& tblCheckRecv() { return m_table; }
    TableCursor& qryCheckRecv() { return m_view; }
    const TableCursor& tblCheckRecv() const { return m_table; }

    // While filtering is on, a row is visible exactly when its disposition is 0.
    static bool tblCheckRecvFilterRecord(const QSqlRecord& row);

    // True when this check is stored already: one check is its GUID (without case) together
    // with its check number, as a fee shares its check's GUID.
    bool containsCheck(const QString& guid, qint32 checkNumber) const;

    Database& database() { return m_db; }

signals:
    // The table's current row moved or one of its values changed.
    void CheckRecvSourceDataChange();

private:
    Database& m_db;
    TableCursor m_table;
    TableCursor m_view;
    mutable std::optional<QSqlQuery> m_containsCheck; // prepared once: intake asks per check
};

// What a field bound to a column shows: empty for null, dates in the short date format, money
// in the currency format.
QString displayText(const TableCursor& cursor, const QString& field);

// The payer's and bank's fields of the cursor's stored check, as display texts.
AccountValues StoredAccountValues(const TableCursor& cursor);
