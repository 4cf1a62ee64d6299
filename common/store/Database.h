#pragma once

#include "store/TableSchema.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <optional>

// The database behind the alias "Drafton": one SQLite file (DataFolder::databasePath()) that
// holds the tables Account, Check and CheckRecv.
//
// Opening creates the file (mode 0600) and any missing table with its columns and indexes,
// records the schema version in PRAGMA user_version and switches to WAL, so both programs can
// use the file at once. A Qt SQL connection belongs to the thread that made it: make one
// Database per thread, and destroy its cursors before it. Errors throw Error with the store's
// text.
//
//     Database db;                                   // or Database db(path);
//     TableCursor checks(db, QStringLiteral("CheckRecv"));
//     checks.open();
class Database : public QObject {
    Q_OBJECT

public:
    explicit Database(QObject* parent = nullptr); // the alias "Drafton" in the data folder
    explicit Database(const QString& filePath, QObject* parent = nullptr);
    ~Database() override;

    // How long a statement waits for the other program's write before it fails.
    static constexpr int kBusyTimeoutMs = 10000;

    QSqlDatabase connection() const;
    QString filePath() const { return m_filePath; }
    QString connectionName() const { return m_connectionName; }

    // The schema of a table opened by name ("CheckRecv" or "CheckRecv.DB"); throws Error for
    // a table this database does not have.
    const TableSchema& table(const QString& name) const;

    // The number of rows of `table` that meet `condition`, when the database keeps it: kept by
    // triggers in the transaction of every write (by any program), so it is exact and read in
    // constant time. nullopt for a count that is not kept (count the rows instead). Kept: the
    // unprinted received checks (Schema::kCheckRecvUnprinted).
    std::optional<qint64> keptCount(const QString& table, const QString& condition) const;

    // Cursors announce their writes through these, so that every cursor on the table keeps
    // its counts and position right without reading the table again. `id` is the row's `ID`.
    // What every writer and receiver keeps to:
    //  - An UPDATE or DELETE is announced twice: rowAboutToChange before the statement (a
    //    receiver notes whether the row is visible to it now) and rowChanged after it, also
    //    when the statement failed (the receiver then finds the row as it was). An INSERT is
    //    announced once, by rowChanged after it: the row was not there before.
    //  - One write is announced at a time, on the Database's thread; pairs never nest.
    //  - A receiver only brings what it keeps up to date (its row count, its row number, the
    //    row it shows while browsing); it never writes, so no announcement starts another.
    //  - The writing cursor counts its own write but does not re-read the row it is posting.
    void announceRowAboutToChange(const QString& table, qint64 id) {
        emit rowAboutToChange(table, id);
    }
    void announceRowChanged(const QString& table, qint64 id) { emit rowChanged(table, id); }

signals:
    void rowAboutToChange(const QString& table, qint64 id);
    void rowChanged(const QString& table, qint64 id);

private:
    void open();
    void createSchema();
    void addCheckIdentity(QSqlQuery& q);
    void keepUnprintedCount(QSqlQuery& q);

    QString m_filePath;
    QString m_connectionName;
};
