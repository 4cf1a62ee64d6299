/*
 * Walks one table of a Database in ID order as a dataset: it keeps a current row, an edit buffer
 * while editing or inserting, and a row count and row number that are computed lazily and then
 * kept up to date. Each move is one query ordered by ID relative to the current ID, limited by an
 * optional SQL filter and, in C++, an optional filter hook. Writes go through post and remove,
 * which announce through the Database so that every cursor on the table, this one included,
 * adjusts its counts in onRowAboutToChange and onRowChanged. Prepared statements are cached by SQL
 * text and reset after each use. Call open before moving; every move first posts or cancels a
 * pending edit.
 */
#include "store/TableCursor.h"

#include "core/Error.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

namespace {
// Rows read per query while a filter hook turns rows down.
constexpr int kBatch = 64;

// Double quotes make each table and column name an SQL identifier, so a name that is a keyword,
// such as the table Check, still parses.
QString quoted(const QString& identifier) {
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// Leaves a cached statement reset, so it holds no read transaction open between calls.
class Finisher {
public:
    explicit Finisher(QSqlQuery& q) : m_q(q) {}
    // finish runs on every way out of the caller's scope, including a throw from exec or a return
    // in the middle of reading rows.
    ~Finisher() { m_q.finish(); }
    Finisher(const Finisher&) = delete;
    Finisher& operator=(const Finisher&) = delete;

private:
    QSqlQuery& m_q;
};

void execOrThrow(QSqlQuery& q) {
    if (!q.exec())
        throw Error(q.lastError().text());
}
} // namespace

// db.table throws for an unknown table, so no cursor exists for one. Connecting to both signals
// lets writes by any cursor on the same Database reach this one.
TableCursor::TableCursor(Database& db, const QString& table, QObject* parent)
    : QObject(parent), m_db(&db), m_schema(db.table(table)) {
    for (const FieldDef& f : m_schema.fields) {
        m_quotedNames.append(quoted(f.name));
        QSqlField field(f.name, f.metaType(), m_schema.name);
        field.setValue(f.null());
        m_emptyRecord.append(field);
    }
    // Columns are listed in schema order, so column i of every SELECT of m_columns is fields[i];
    // readRow relies on this.
    m_columns = m_quotedNames.join(QLatin1Char(','));
    connect(&db, &Database::rowAboutToChange, this, &TableCursor::onRowAboutToChange);
    connect(&db, &Database::rowChanged, this, &TableCursor::onRowChanged);
}

TableCursor::~TableCursor() = default;

QSqlQuery& TableCursor::prepared(const QString& sql) const {
    auto it = m_queries.find(sql);
    if (it != m_queries.end())
        return it->second;
    // Clearing destroys every cached query, so a reference handed out earlier must not be used
    // once another prepared call could add a new text; post and the listeners keep to this.
    if (m_queries.size() >= 32) // filters and edited column sets change the texts
        m_queries.clear();
    QSqlQuery q(m_db->connection());
    // Rows are read once, in order, so the driver need not keep earlier rows.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw Error(q.lastError().text());
    return m_queries.emplace(sql, std::move(q)).first->second;
}

void TableCursor::requireOpen() const {
    if (m_state == State::Inactive)
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (!m_db)
        throw Error(QStringLiteral("The database connection is closed"));
}

QSqlRecord TableCursor::emptyRecord() const {
    return m_emptyRecord;
}

// The record starts as a copy of the empty record, so names and types come from the schema; each
// raw column value is converted by its FieldDef.
QSqlRecord TableCursor::readRow(const QSqlQuery& q) const {
    QSqlRecord r = emptyRecord();
    for (std::size_t i = 0; i < m_schema.fields.size(); ++i) {
        const int column = static_cast<int>(i);
        const QVariant raw = q.value(column);
        r.setValue(column, m_schema.fields[i].typed(raw));
    }
    return r;
}

// Example: filter "Printed = 0" with extra "\"ID\" > :from" gives " WHERE (Printed = 0) AND \"ID\"
// > :from"; with neither, the result is empty. The parentheses keep an OR inside the filter from
// binding past the AND.
QString TableCursor::condition(const QString& extra) const {
    QStringList parts;
    if (m_filtered && !m_filter.trimmed().isEmpty())
        parts.append(QLatin1Char('(') + m_filter + QLatin1Char(')'));
    if (!extra.isEmpty())
        parts.append(extra);
    return parts.isEmpty() ? QString()
                           : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

// The hook, like the filter, applies only while filtering is on.
bool TableCursor::passesHook(const QSqlRecord& row) const {
    return !m_filtered || !m_hook || m_hook(row);
}

// Finds the first visible row after `from` (forward) or before it, or the first or last row when
// `from` is empty. Without a hook one LIMIT 1 query decides. With a hook, rows come 64 at a time;
// each row the hook turns down moves `from` to its ID, so the next query starts past it. A batch
// shorter than the limit means the table is exhausted: 64 rows all turned down query again, 10
// rows all turned down return nullopt.
std::optional<QSqlRecord> TableCursor::seek(bool forward, std::optional<qint64> from) const {
    const int limit = m_filtered && m_hook ? kBatch : 1;
    const QString order = forward ? QStringLiteral("ASC") : QStringLiteral("DESC");
    for (;;) {
        const QString bound =
            from ? (forward ? QStringLiteral("\"ID\" > :from") : QStringLiteral("\"ID\" < :from"))
                 : QString();
        QSqlQuery& q = prepared(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY \"ID\" %4 LIMIT %5")
                                    .arg(m_columns, quoted(m_schema.name), condition(bound), order)
                                    .arg(limit));
        const Finisher done(q);
        if (from)
            q.bindValue(QStringLiteral(":from"), *from);
        execOrThrow(q);
        int rows = 0;
        while (q.next()) {
            ++rows;
            QSqlRecord row = readRow(q);
            if (passesHook(row))
                return row;
            // Column 0 is taken as the row's ID, here and in setCurrent.
            from = row.value(0).toLongLong();
        }
        if (rows < limit)
            return std::nullopt;
    }
}

// The row with this ID only if it passes both the filter and the hook.
std::optional<QSqlRecord> TableCursor::readVisible(qint64 id) const {
    QSqlQuery& q = prepared(
        QStringLiteral("SELECT %1 FROM %2%3")
            .arg(m_columns, quoted(m_schema.name), condition(QStringLiteral("\"ID\" = :id"))));
    const Finisher done(q);
    q.bindValue(QStringLiteral(":id"), id);
    execOrThrow(q);
    if (!q.next())
        return std::nullopt;
    QSqlRecord row = readRow(q);
    if (!passesHook(row))
        return std::nullopt;
    return row;
}

// Ignores filter and hook: edit and cancel need the row as stored, visible or not.
std::optional<QSqlRecord> TableCursor::readAny(qint64 id) const {
    QSqlQuery& q = prepared(QStringLiteral("SELECT %1 FROM %2 WHERE \"ID\" = :id")
                                .arg(m_columns, quoted(m_schema.name)));
    const Finisher done(q);
    q.bindValue(QStringLiteral(":id"), id);
    execOrThrow(q);
    if (!q.next())
        return std::nullopt;
    return readRow(q);
}

// Counts visible rows, all of them or those with ID up to upTo; with upTo set this is the 1-based
// row number of that row. Example: visible IDs 3, 7 and 9 give 2 for upTo 7. A kept count is asked
// for only for the whole table with a filter and no hook; keptCount returns nullopt for any filter
// it does not keep. With a hook every matching row is read and passed to it.
qint64 TableCursor::countVisible(std::optional<qint64> upTo) const {
    const QString bound = upTo ? QStringLiteral("\"ID\" <= :upto") : QString();
    const bool hooked = m_filtered && m_hook;
    // A count the database keeps is read, not counted.
    if (!upTo && m_filtered && !hooked && m_db)
        if (const std::optional<qint64> kept = m_db->keptCount(m_schema.name, m_filter))
            return *kept;
    QSqlQuery& q = prepared(hooked ? QStringLiteral("SELECT %1 FROM %2%3")
                                         .arg(m_columns, quoted(m_schema.name), condition(bound))
                                   : QStringLiteral("SELECT COUNT(*) FROM %1%2")
                                         .arg(quoted(m_schema.name), condition(bound)));
    const Finisher done(q);
    if (upTo)
        q.bindValue(QStringLiteral(":upto"), *upTo);
    execOrThrow(q);
    if (!hooked)
        return q.next() ? q.value(0).toLongLong() : 0;
    qint64 n = 0;
    while (q.next())
        if (m_hook(readRow(q)))
            ++n;
    return n;
}

// An ID of 0 stands for no current row throughout the cursor.
void TableCursor::setCurrent(const std::optional<QSqlRecord>& row) {
    if (row) {
        m_current = *row;
        m_currentId = row->value(0).toLongLong();
    } else {
        m_current = QSqlRecord();
        m_currentId = 0;
    }
}

// stateChanged is emitted only on a real change.
void TableCursor::setState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void TableCursor::open() {
    if (isOpen())
        return;
    if (!m_db)
        throw Error(QStringLiteral("The database connection is closed"));
    // Counts are reset so they are computed afresh from the table when first asked for.
    m_count.reset();
    m_recNo.reset();
    setState(State::Browse);
    first();
    // An empty table does not move, yet it has opened.
    if (m_currentId == 0)
        emit dataChanged(QString());
}

void TableCursor::close() {
    if (!isOpen())
        return;
    // A pending edit is posted or cancelled first; if posting throws, the cursor stays open.
    checkBrowseMode();
    setCurrent(std::nullopt);
    m_bof = m_eof = true;
    m_count.reset();
    m_recNo.reset();
    setState(State::Inactive);
}

void TableCursor::setFilter(const QString& sqlCondition) {
    if (sqlCondition == m_filter)
        return;
    // The text is kept even while filtering is off and takes effect when it is turned on.
    m_filter = sqlCondition;
    if (m_filtered)
        refilter();
}

void TableCursor::setFilterHook(FilterHook hook) {
    // A function cannot be compared with the previous hook, so setting one always refilters while
    // filtering is on.
    m_hook = std::move(hook);
    if (m_filtered)
        refilter();
}

void TableCursor::setFiltered(bool on) {
    if (on == m_filtered)
        return;
    m_filtered = on;
    refilter();
}

// The counts are reset even when closed, as they depend on the filter. An open cursor keeps its
// current row if it is still visible, with its row number left to be computed again; otherwise it
// goes to the first row.
void TableCursor::refilter() {
    m_count.reset();
    m_recNo.reset();
    if (!isOpen())
        return;
    checkBrowseMode();
    if (m_currentId != 0) {
        if (auto row = readVisible(m_currentId)) {
            setCurrent(row);
            m_bof = m_eof = false;
            emit dataChanged(QString());
            return;
        }
    }
    first();
    if (m_currentId == 0)
        emit dataChanged(QString());
}

void TableCursor::first() {
    requireOpen();
    checkBrowseMode();
    const qint64 before = m_currentId;
    const auto row = seek(true, std::nullopt);
    setCurrent(row);
    m_bof = true;
    m_eof = !row;
    // Only an empty result also fixes the count: no visible rows means 0.
    m_recNo = row ? 1 : 0;
    if (!row)
        m_count = 0;
    if (m_currentId != before)
        emit dataChanged(QString());
}

void TableCursor::last() {
    requireOpen();
    checkBrowseMode();
    const qint64 before = m_currentId;
    const auto row = seek(false, std::nullopt);
    setCurrent(row);
    m_eof = true;
    m_bof = !row;
    if (row)
        m_recNo = m_count;
    else
        m_recNo = m_count = 0;
    if (m_currentId != before)
        emit dataChanged(QString());
}

void TableCursor::next() {
    step(true);
}

void TableCursor::prior() {
    step(false);
}

// With no current row nothing moves. At either end the matching flag is set and the row stays. A
// known row number moves by one; an unknown one stays unknown.
void TableCursor::step(bool forward) {
    requireOpen();
    checkBrowseMode();
    if (m_currentId == 0) {
        m_bof = m_eof = true;
        return;
    }
    const auto row = seek(forward, m_currentId);
    if (!row) {
        (forward ? m_eof : m_bof) = true;
        return;
    }
    setCurrent(row);
    m_bof = m_eof = false;
    if (m_recNo)
        *m_recNo += forward ? 1 : -1;
    emit dataChanged(QString());
}

// Only a visible row can be reached. Its row number is not known without counting, so it is reset
// and computed on demand.
bool TableCursor::moveToId(qint64 id) {
    requireOpen();
    checkBrowseMode();
    const auto row = readVisible(id);
    if (!row)
        return false;
    const bool moved = id != m_currentId;
    setCurrent(row);
    m_bof = m_eof = false;
    if (moved) {
        m_recNo.reset();
        emit dataChanged(QString());
    }
    return true;
}

bool TableCursor::isEmpty() const {
    // An insert is a row being made, so the cursor does not count as empty then.
    return m_currentId == 0 && m_state != State::Insert;
}

qint64 TableCursor::recNo() const {
    if (!isOpen() || m_currentId == 0 || m_state == State::Insert)
        return 0;
    // The row number is the count of visible rows with ID up to the current one.
    if (!m_recNo)
        m_recNo = countVisible(m_currentId);
    return *m_recNo;
}

qint64 TableCursor::recordCount() const {
    if (!isOpen())
        return 0;
    if (!m_count)
        m_count = countVisible(std::nullopt);
    return *m_count;
}

bool TableCursor::isModified() const {
    for (bool m : m_modified)
        if (m)
            return true;
    return false;
}

void TableCursor::append() {
    requireOpen();
    checkBrowseMode();
    // The current row stays current during the insert; its ID is noted so cancel can refresh it.
    m_idBeforeInsert = m_currentId;
    m_buffer = emptyRecord();
    m_modified.assign(m_schema.fields.size(), false);
    setState(State::Insert);
    emit dataChanged(QString());
}

// Only from Browse. With no current row an edit becomes an append; a row that has been deleted
// since it was reached throws.
void TableCursor::edit() {
    requireOpen();
    if (m_state != State::Browse)
        return;
    if (m_currentId == 0) {
        append();
        return;
    }
    // Start from the row as stored now, not as it was when the cursor reached it.
    const auto row = readAny(m_currentId);
    if (!row)
        throw Error(QStringLiteral("Record/row has been deleted by another user"));
    m_current = *row;
    m_buffer = *row;
    m_modified.assign(m_schema.fields.size(), false);
    setState(State::Edit);
}

void TableCursor::cancel() {
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const bool wasInsert = m_state == State::Insert;
    m_buffer = QSqlRecord();
    m_modified.clear();
    setState(State::Browse);
    // While inserting, onRowChanged does not refresh the current row, so it is read again here.
    if (wasInsert && m_idBeforeInsert != 0 && m_currentId == m_idBeforeInsert) {
        if (auto row = readAny(m_currentId))
            setCurrent(row);
    }
    emit dataChanged(QString());
}

// Called before every move and by close: a modified buffer is posted, which may throw and stop the
// move; an untouched one is cancelled.
void TableCursor::checkBrowseMode() {
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (isModified())
        post();
    else
        cancel();
}

// Writes only modified fields, never AutoInc ones; an insert with none uses DEFAULT VALUES, and an
// edit with none runs no statement and announces nothing.
void TableCursor::post() {
    requireOpen();
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    emit aboutToPost();
    QStringList names;
    QVariantList values;
    for (std::size_t i = 0; i < m_schema.fields.size(); ++i) {
        if (!m_modified[i] || m_schema.fields[i].type == FieldType::AutoInc)
            continue;
        names.append(m_quotedNames.at(static_cast<qsizetype>(i)));
        values.append(m_schema.fields[i].stored(m_buffer.value(static_cast<int>(i))));
    }
    // Statements are kept per column set: intake posts one row per check with the same columns,
    // and compiling the statement again each time cost more than running it.
    const auto bind = [&values](QSqlQuery& q) {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
    };
    qint64 id = 0;
    // While m_ownWrite is set, this cursor's own onRowChanged still counts the write but does not
    // re-read or move its current row.
    m_ownWrite = true;
    try {
        if (m_state == State::Insert) {
            QSqlQuery& q = prepared(
                names.isEmpty()
                    ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(m_schema.name))
                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(quoted(m_schema.name), names.join(QLatin1Char(',')),
                               QStringList(names.size(), QStringLiteral("?"))
                                   .join(QLatin1Char(','))));
            bind(q);
            const bool ran = q.exec();
            const QString failure = ran ? QString() : q.lastError().text();
            id = ran ? q.lastInsertId().toLongLong() : 0;
            // Reset before anyone hears of the row: a listener may use this cursor's statements.
            q.finish();
            if (!ran)
                throw Error(failure);
            // Only a successful insert is announced: a failed one added no row.
            m_db->announceRowChanged(m_schema.name, id);
        } else {
            id = m_currentId;
            if (!names.isEmpty()) {
                QStringList sets;
                for (const QString& n : names)
                    sets.append(n + QStringLiteral(" = ?"));
                const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE \"ID\" = ?")
                                        .arg(quoted(m_schema.name), sets.join(QLatin1Char(',')));
                // Listeners hear of the change before the statement is taken from the cache:
                // they may use this cursor's statements.
                m_db->announceRowAboutToChange(m_schema.name, id);
                QSqlQuery& q = prepared(sql);
                bind(q);
                // The ID is the last placeholder, after all SET values.
                q.bindValue(int(values.size()), id);
                const bool ran = q.exec();
                const QString failure = ran ? QString() : q.lastError().text();
                q.finish();
                m_db->announceRowChanged(m_schema.name, id); // unchanged if it failed
                if (!ran)
                    throw Error(failure);
            }
        }
    } catch (...) {
        // The row stays in its edit state with the values typed so far.
        m_ownWrite = false;
        throw;
    }
    m_ownWrite = false;
    const bool wasInsert = m_state == State::Insert;
    m_buffer = QSqlRecord();
    m_modified.clear();
    setState(State::Browse);
    // The written row may no longer pass the filter or hook; then the cursor moves as if it had
    // been removed.
    if (auto row = readVisible(id)) {
        setCurrent(row);
        m_bof = m_eof = false;
        if (wasInsert)
            m_recNo = m_count; // the newest row is the last one
    } else {
        moveAfterRemoval(id);
    }
    emit dataChanged(QString());
}

// In Insert state remove only drops the new row. The rowAboutToChange/rowChanged pair is announced
// also when the delete fails, as every writer must.
void TableCursor::remove() {
    requireOpen();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_currentId == 0)
        throw Error(QStringLiteral("Cannot perform this operation on an empty dataset"));
    const qint64 id = m_currentId;
    QSqlQuery q(m_db->connection());
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE \"ID\" = ?").arg(quoted(m_schema.name)));
    q.addBindValue(id);
    m_ownWrite = true;
    try {
        m_db->announceRowAboutToChange(m_schema.name, id);
        execOrThrow(q);
    } catch (...) {
        // The row is still there, and so is an edit of it with the values typed so far.
        m_db->announceRowChanged(m_schema.name, id);
        m_ownWrite = false;
        throw;
    }
    // The edit of a row that is gone has nothing left to post.
    m_buffer = QSqlRecord();
    m_modified.clear();
    setState(State::Browse);
    // This cursor's own handler drops the count by one if the row was visible; its row number is
    // unchanged, as the deleted ID is not below itself.
    m_db->announceRowChanged(m_schema.name, id);
    m_ownWrite = false;
    moveAfterRemoval(id);
    emit dataChanged(QString());
}

// The next visible row takes the place of the removed ID; failing that the prior one, which is now
// last. Example: five visible rows, the fifth removed: the count is already 4, so the prior row
// gets row number 4. With neither, the cursor is empty and both counts are 0.
void TableCursor::moveAfterRemoval(qint64 id) {
    if (auto next = seek(true, id)) {
        // The next row takes over the row number of the one that left.
        setCurrent(next);
        m_bof = m_eof = false;
        return;
    }
    if (auto prior = seek(false, id)) {
        setCurrent(prior);
        m_bof = false;
        m_eof = true;
        m_recNo = m_count;
        return;
    }
    setCurrent(std::nullopt);
    m_bof = m_eof = true;
    m_recNo = 0;
    m_count = 0;
}

// Answers whether the row with this ID passes the filter and, when set, the hook.
bool TableCursor::isVisible(qint64 id) const {
    if (m_filtered && m_hook)
        return readVisible(id).has_value();
    // Without a hook the condition alone decides: no need to read and convert the row.
    QSqlQuery& q =
        prepared(QStringLiteral("SELECT 1 FROM %1%2")
                     .arg(quoted(m_schema.name), condition(QStringLiteral("\"ID\" = :id"))));
    const Finisher done(q);
    q.bindValue(QStringLiteral(":id"), id);
    execOrThrow(q);
    return q.next();
}

void TableCursor::onRowAboutToChange(const QString& table, qint64 id) {
    if (table != m_schema.name || !isOpen())
        return;
    // One pending ID is enough, as announcement pairs never nest.
    m_pendingId = id;
    m_pendingVisible = isVisible(id);
}

// An insert has no pending ID, so it counts as not visible before. The row number counts rows with
// ID up to the current one, so only a row with a lower ID moves it. Example: at row number 4, ID
// 20, with count 9, another cursor edits ID 12 so it now passes the filter: delta +1 gives count
// 10 and row number 5.
void TableCursor::onRowChanged(const QString& table, qint64 id) {
    if (table != m_schema.name || !isOpen())
        return;
    const bool before = m_pendingId == id && m_pendingVisible;
    m_pendingId = 0;
    // Another cursor changed this cursor's row: it is shown as it now is.
    const bool shown = !m_ownWrite && id == m_currentId && m_state == State::Browse;
    // The counts kept so far change when the row came into or left the visible ones.
    const bool counted = m_count || (m_recNo && m_currentId != 0 && id < m_currentId);
    if (!shown && !counted)
        return;
    // When the current row is shown, the row read also decides visibility, so no second query
    // runs.
    const auto row = shown ? readVisible(id) : std::nullopt;
    const bool visible = shown ? row.has_value() : isVisible(id);
    const int delta = int(visible) - int(before);
    if (delta != 0) {
        if (m_count)
            *m_count += delta;
        if (m_recNo && m_currentId != 0 && id < m_currentId)
            *m_recNo += delta;
    }
    if (!shown)
        return;
    if (row) {
        setCurrent(row);
    } else {
        moveAfterRemoval(id);
    }
    emit dataChanged(QString());
}

int TableCursor::fieldIndex(const QString& field) const {
    const int i = m_schema.indexOf(field);
    if (i < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(field));
    return i;
}

QVariant TableCursor::fieldValue(const QString& field) const {
    return fieldValue(fieldIndex(field));
}

QVariant TableCursor::fieldValue(int index) const {
    if (index < 0 || index >= static_cast<int>(m_schema.fields.size()))
        throw Error(QStringLiteral("Field index out of range"));
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.value(index);
    if (m_currentId == 0)
        return m_schema.fields[static_cast<std::size_t>(index)].null();
    return m_current.value(index);
}

void TableCursor::setFieldValue(const QString& field, const QVariant& value) {
    setFieldValue(fieldIndex(field), value);
}

// Only in Edit or Insert state; the value is converted to the field's type and the field is marked
// for post.
void TableCursor::setFieldValue(int index, const QVariant& value) {
    requireOpen();
    if (index < 0 || index >= static_cast<int>(m_schema.fields.size()))
        throw Error(QStringLiteral("Field index out of range"));
    const FieldDef& f = m_schema.fields[static_cast<std::size_t>(index)];
    if (f.type == FieldType::AutoInc)
        throw Error(QStringLiteral("Field '%1' cannot be modified").arg(f.name));
    if (m_state != State::Edit && m_state != State::Insert)
        throw Error(QStringLiteral("Dataset not in edit or insert mode"));
    m_buffer.setValue(index, f.typed(value));
    m_modified[static_cast<std::size_t>(index)] = true;
    emit dataChanged(f.name);
}

void TableCursor::editFieldValue(const QString& field, const QVariant& value) {
    editFieldValue(fieldIndex(field), value);
}

// Starts an edit from Browse when the value differs, or an append when there is no row. Nullness
// is compared as well, so a null over an equal-comparing non-null value is still written. In
// Insert state the value is always set, so the field is marked and posted.
void TableCursor::editFieldValue(int index, const QVariant& value) {
    requireOpen();
    const QVariant current = fieldValue(index);
    if (m_state != State::Insert && current == value && current.isNull() == value.isNull())
        return;
    if (m_state == State::Browse)
        edit();
    setFieldValue(index, value);
}

// While editing, the buffer is returned with the values typed so far.
QSqlRecord TableCursor::record() const {
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer;
    return m_currentId == 0 ? emptyRecord() : m_current;
}
