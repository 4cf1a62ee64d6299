#include "store/Database.h"

#include "core/DataFolder.h"
#include "core/Error.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>

namespace {
QString sqlType(const FieldDef& f) {
    switch (f.type) {
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Text:
        return QStringLiteral("VARCHAR(%1)").arg(f.size);
    case FieldType::Memo:
        return QStringLiteral("TEXT");
    case FieldType::Short:
        return QStringLiteral("SMALLINT");
    case FieldType::Long:
        return QStringLiteral("INTEGER");
    case FieldType::Money:
        return QStringLiteral("MONEY");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::DateTime:
        return QStringLiteral("DATETIME");
    case FieldType::Logical:
        return QStringLiteral("BOOLEAN");
    case FieldType::Graphic:
    case FieldType::Blob:
        return QStringLiteral("BLOB");
    }
    return QStringLiteral("BLOB");
}

QString quoted(const QString& identifier) {
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

void exec(QSqlQuery& q, const QString& sql) {
    if (!q.exec(sql))
        throw Error(q.lastError().text());
}

QString uniqueConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("Drafton-%1").arg(++counter);
}
} // namespace

Database::Database(QObject* parent) : Database(DataFolder::databasePath(), parent) {}

Database::Database(const QString& filePath, QObject* parent)
    : QObject(parent), m_filePath(QFileInfo(filePath).absoluteFilePath()),
      m_connectionName(uniqueConnectionName()) {
    try {
        open();
    } catch (...) {
        QSqlDatabase::removeDatabase(m_connectionName);
        throw;
    }
}

Database::~Database() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase Database::connection() const {
    return QSqlDatabase::database(m_connectionName, false);
}

void Database::open() {
    // The checks and accounts are the user's own business: the file is readable by its owner
    // only. SQLite gives its -wal and -shm files the same mode.
    if (!QFileInfo::exists(m_filePath)) {
        QDir().mkpath(QFileInfo(m_filePath).absolutePath());
        QFile file(m_filePath);
        // Another program starting at the same moment may have made it first: that is fine.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
            !QFileInfo::exists(m_filePath))
            throw Error(QStringLiteral("Cannot create the database \"%1\": %2")
                            .arg(QDir::toNativeSeparators(m_filePath), file.errorString()));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    if (!db.isValid())
        throw Error(QStringLiteral("The SQLite driver of Qt is not installed"));
    db.setDatabaseName(m_filePath);
    // The other program may be writing: wait for it rather than fail at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!db.open())
        throw Error(db.lastError().text());
    createSchema();
}

void Database::createSchema() {
    QSqlDatabase db = connection();
    QSqlQuery q(db);
    // Two programs opening a new data folder together both get here; switching the journal
    // takes the file for a moment, so a busy answer is waited out like any other.
    QDeadlineTimer deadline(kBusyTimeoutMs);
    while (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
        if (deadline.hasExpired() ||
            !q.lastError().text().contains(QLatin1String("locked"), Qt::CaseInsensitive))
            throw Error(q.lastError().text());
        QThread::msleep(20);
    }
    // Immediate: the write lock is taken (waiting on the busy time-out) before the version is
    // read, so only one program creates or migrates, and the other then finds it done.
    exec(q, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        exec(q, QStringLiteral("PRAGMA user_version"));
        const int version = q.next() ? q.value(0).toInt() : 0;
        if (version > Schema::version)
            throw Error(
                QStringLiteral("The database \"%1\" was made by a newer version of this program")
                    .arg(QDir::toNativeSeparators(m_filePath)));
        for (const TableSchema* t : Schema::all()) {
            QStringList columns;
            for (const FieldDef& f : t->fields)
                columns.append(quoted(f.name) + QLatin1Char(' ') + sqlType(f));
            exec(q, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                        .arg(quoted(t->name), columns.join(QStringLiteral(", "))));
            for (const IndexDef& i : t->indexes)
                exec(q,
                     QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3%4)")
                         .arg(quoted(i.name), quoted(t->name), quoted(i.column),
                              i.caseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QString()));
        }
        if (version < 2)
            addCheckIdentity(q);
        keepUnprintedCount(q);
        if (version != Schema::version)
            exec(q, QStringLiteral("PRAGMA user_version = %1").arg(Schema::version));
        exec(q, QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery rollback(db);
        rollback.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void Database::addCheckIdentity(QSqlQuery& q) {
    // One received check is its GUID with its check number (a fee shares its check's GUID).
    // Rows stored twice before the rule existed are all kept, as they may have been printed:
    // each but the first of a group gets its own ID in "Copy", so the unique index holds for
    // them and every row stored from now on has "Copy" 0.
    exec(q, QStringLiteral("PRAGMA table_info(\"CheckRecv\")"));
    bool hasCopy = false;
    while (q.next())
        hasCopy = hasCopy || q.value(1).toString() == Schema::kCheckRecvCopyColumn;
    if (!hasCopy)
        exec(q, QStringLiteral("ALTER TABLE \"CheckRecv\" ADD COLUMN \"%1\" INTEGER NOT NULL "
                               "DEFAULT 0")
                    .arg(Schema::kCheckRecvCopyColumn));
    exec(q, QStringLiteral("UPDATE \"CheckRecv\" SET \"%1\" = \"ID\" WHERE \"%1\" = 0 AND \"ID\" "
                           "NOT IN (SELECT MIN(\"ID\") FROM \"CheckRecv\" GROUP BY \"GUID\" "
                           "COLLATE NOCASE, \"CheckNumber\")")
                .arg(Schema::kCheckRecvCopyColumn));
    exec(q, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"idxCheck\" ON \"CheckRecv\" "
                           "(\"GUID\" COLLATE NOCASE, \"CheckNumber\", \"%1\")")
                .arg(Schema::kCheckRecvCopyColumn));
}

namespace {
const QString kUnprintedCountName = QStringLiteral("CheckRecv unprinted");
} // namespace

void Database::keepUnprintedCount(QSqlQuery& q) {
    // Start-up shows "Showing check n of m" at once: m must not cost a walk over every
    // unprinted row. Triggers keep it in the transaction of each insert, print and delete, also
    // those of a program that does not know of the count. Made on every open (IF NOT EXISTS):
    // a database from before gets it, counted once, here.
    exec(q, QStringLiteral("CREATE TABLE IF NOT EXISTS \"KeptCount\" (\"Name\" TEXT PRIMARY KEY, "
                           "\"Rows\" INTEGER NOT NULL)"));
    const QString isUnprinted = QStringLiteral("IFNULL(%1.\"Disposition\" = 0, 0)");
    const QString add = QStringLiteral("UPDATE \"KeptCount\" SET \"Rows\" = \"Rows\" + (%1) WHERE "
                                       "\"Name\" = '%2';")
                            .arg(QStringLiteral("%1"), kUnprintedCountName);
    exec(q, QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"trgUnprintedInsert\" AFTER INSERT ON "
                           "\"CheckRecv\" WHEN %1 BEGIN %2 END")
                .arg(isUnprinted.arg(QStringLiteral("NEW")), add.arg(1)));
    exec(q, QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"trgUnprintedDelete\" AFTER DELETE ON "
                           "\"CheckRecv\" WHEN %1 BEGIN %2 END")
                .arg(isUnprinted.arg(QStringLiteral("OLD")), add.arg(-1)));
    exec(q, QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"trgUnprintedUpdate\" AFTER UPDATE OF "
                           "\"Disposition\" ON \"CheckRecv\" WHEN %1 <> %2 BEGIN %3 END")
                .arg(isUnprinted.arg(QStringLiteral("OLD")), isUnprinted.arg(QStringLiteral("NEW")),
                     add.arg(isUnprinted.arg(QStringLiteral("NEW")) + QStringLiteral(" - ") +
                             isUnprinted.arg(QStringLiteral("OLD")))));
    exec(q, QStringLiteral("INSERT INTO \"KeptCount\" (\"Name\", \"Rows\") SELECT '%1', (SELECT "
                           "COUNT(*) FROM \"CheckRecv\" WHERE %2) WHERE NOT EXISTS (SELECT 1 FROM "
                           "\"KeptCount\" WHERE \"Name\" = '%1')")
                .arg(kUnprintedCountName, Schema::kCheckRecvUnprinted));
}

std::optional<qint64> Database::keptCount(const QString& table, const QString& condition) const {
    if (Schema::find(table) != &Schema::checkRecv() ||
        condition.simplified() != Schema::kCheckRecvUnprinted)
        return std::nullopt;
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("SELECT \"Rows\" FROM \"KeptCount\" WHERE \"Name\" = ?"));
    q.addBindValue(kUnprintedCountName);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

const TableSchema& Database::table(const QString& name) const {
    if (const TableSchema* t = Schema::find(name))
        return *t;
    throw Error(QStringLiteral("Table does not exist: %1").arg(name));
}
