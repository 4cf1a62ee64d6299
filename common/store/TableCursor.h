#pragma once

#include "store/Database.h"
#include "store/TableSchema.h"

#include <QObject>
#include <QPointer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

// A cursor on one table of the database: one current row, moved first/prior/next/last in `ID`
// order, edited in place and posted.
//
// Rows are never all held in memory. The cursor keeps the current row and its `ID`; each move
// is one indexed query, and the row number and row count are counted once and then kept up to
// date as rows are posted and deleted through any cursor of the same Database.
//
// Filtering: an SQL condition on the table's columns (e.g. "Disposition = 0") plus an optional
// per-row hook; while filtering is on, only rows passing both are visible. A filter that is
// always on makes a live view ("SELECT * FROM CheckRecv WHERE Disposition = 0"): a row posted
// so that it no longer passes leaves the view and the cursor moves on to the next remaining
// row; when none follows it stays on the last one with eof() true, or is empty.
//
// Field values are typed as FieldDef::typed makes them (TableSchema.h); a null value is a null
// QVariant of the column's type.
//
// Moving saves a pending edit first (posted when a value was set, else cancelled), as a
// window bound to the row expects. CurrentRowModel adapts a cursor to QDataWidgetMapper.
//
// The const calls only read: none of them moves the cursor, posts or drops an edit.
class TableCursor : public QObject {
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };
    using FilterHook = std::function<bool(const QSqlRecord& row)>;

    TableCursor(Database& db, const QString& table, QObject* parent = nullptr);
    ~TableCursor() override;

    const TableSchema& schema() const { return m_schema; }
    QString tableName() const { return m_schema.name; }

    void open(); // moves to the first visible row
    void close();
    bool isOpen() const { return m_state != State::Inactive; }

    void setFilter(const QString& sqlCondition);
    QString filter() const { return m_filter; }
    void setFilterHook(FilterHook hook);
    void setFiltered(bool on); // keeps the current row when it stays visible, else goes first
    bool isFiltered() const { return m_filtered; }

    // Moves never fail at the ends: they stay on the first or last row.
    void first();
    void prior();
    void next();
    void last();
    // Moves to the visible row with this `ID`; false (and no move) when there is none.
    bool moveToId(qint64 id);

    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const;
    // Counted when first asked and kept up to date after; counting never moves the cursor.
    qint64 recNo() const;       // 1-based among the visible rows; 0 without a current row
    qint64 recordCount() const; // visible rows

    void append(); // a new empty row, stored at the end when posted
    void edit();   // on an empty table this starts a new row, as append() does
    void post();   // after an append, the new `ID` can be read at once
    void cancel();
    void remove();
    void checkBrowseMode(); // posts a pending edit with changes, cancels one without
    State state() const { return m_state; }
    bool isModified() const;

    QVariant fieldValue(const QString& field) const;
    QVariant fieldValue(int index) const;
    bool isNull(const QString& field) const { return fieldValue(field).isNull(); }
    void setFieldValue(const QString& field, const QVariant& value);
    void setFieldValue(int index, const QVariant& value);
    // What a field bound to the row does with a value handed to it: the same value changes
    // nothing; another one puts a browsing row into edit mode (an empty table gets its first
    // row) and is set.
    void editFieldValue(int index, const QVariant& value);
    void editFieldValue(const QString& field, const QVariant& value);
    int fieldIndex(const QString& field) const; // throws Error for an unknown column

    qint64 currentId() const { return m_currentId; } // 0 without a current row
    // The current row as shown, pending changes included.
    QSqlRecord record() const;

signals:
    // The table opened, the cursor moved, a row was posted or cancelled (field empty), or one
    // value of the current row was set (field names it).
    void dataChanged(const QString& field);
    void stateChanged(TableCursor::State state);
    // post() is about to store the row being edited or inserted: the last moment to complete it
    // (values made from others). A value set here is stored with the row.
    void aboutToPost();

private:
    void requireOpen() const;
    QSqlQuery& prepared(const QString& sql) const;
    QSqlRecord emptyRecord() const;
    QSqlRecord readRow(const class QSqlQuery& q) const;
    QString condition(const QString& extra) const;
    bool passesHook(const QSqlRecord& row) const;
    std::optional<QSqlRecord> seek(bool forward, std::optional<qint64> from) const;
    std::optional<QSqlRecord> readVisible(qint64 id) const;
    std::optional<QSqlRecord> readAny(qint64 id) const;
    bool isVisible(qint64 id) const;
    qint64 countVisible(std::optional<qint64> upTo) const;
    void setCurrent(const std::optional<QSqlRecord>& row);
    void step(bool forward); // next() and prior()
    void moveAfterRemoval(qint64 id);
    void refilter();
    void setState(State state);

    void onRowAboutToChange(const QString& table, qint64 id);
    void onRowChanged(const QString& table, qint64 id);

    QPointer<Database> m_db;
    const TableSchema& m_schema;
    QStringList m_quotedNames; // the fields' names as SQL identifiers, in schema order
    QString m_columns;
    QSqlRecord m_emptyRecord; // copied for every row: building its fields costs more

    QString m_filter;
    FilterHook m_hook;
    bool m_filtered = false;

    State m_state = State::Inactive;
    QSqlRecord m_current;
    qint64 m_currentId = 0;
    bool m_bof = true;
    bool m_eof = true;

    QSqlRecord m_buffer;
    std::vector<bool> m_modified;
    qint64 m_idBeforeInsert = 0;

    // Counts are kept, not recounted on each call (mutable: recNo and recordCount fill them).
    mutable std::optional<qint64> m_count;
    mutable std::optional<qint64> m_recNo;
    qint64 m_pendingId = 0;
    bool m_pendingVisible = false;
    bool m_ownWrite = false;
    // Prepared statements by text; they belong to the Database's connection.
    mutable std::unordered_map<QString, QSqlQuery> m_queries;
};
