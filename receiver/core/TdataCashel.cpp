/*
 * Opens the received-check table and a view of its unprinted rows whose filter is always on,
 * forwards the table's data changes as the CheckRecvSourceDataChange signal, and answers whether a
 * check is stored already through one query prepared on first use. displayText turns a cursor's
 * field into text according to the field's schema type, and StoredAccountValues fills each account
 * field from it.
 */
#include "TdataCashel.h"

#include "core/Error.h"
#include "core/Locale.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
const QString& kUnprinted = Schema::kCheckRecvUnprinted;
} // namespace

TdataCashel::TdataCashel(Database& db, QObject* parent)
    : QObject(parent), m_db(db), m_table(db, QStringLiteral("CheckRecv.DB")),
      m_view(db, QStringLiteral("CheckRecv.db")) {
    // The table gets the same filter and the record hook, but unlike the view its filtering is not
    // switched on here.
    m_table.setFilter(kUnprinted);
    m_table.setFilterHook(&TdataCashel::tblCheckRecvFilterRecord);
    connect(&m_table, &TableCursor::dataChanged, this, &TdataCashel::CheckRecvSourceDataChange);
    m_table.open();

    // "SELECT * FROM CheckRecv WHERE Disposition = 0": a filter that is always on.
    m_view.setFilter(kUnprinted);
    m_view.setFiltered(true);
    m_view.open();
}

bool TdataCashel::tblCheckRecvFilterRecord(const QSqlRecord& row) {
    return row.value(QStringLiteral("Disposition")).toInt() == 0;
}

bool TdataCashel::containsCheck(const QString& guid, qint32 checkNumber) const {
    if (!m_containsCheck) {
        QSqlQuery q(m_db.connection());
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT 1 FROM CheckRecv WHERE GUID = ? COLLATE NOCASE "
                                      "AND CheckNumber = ? LIMIT 1")))
            throw Error(q.lastError().text());
        // Kept for later calls; if prepare throws, nothing is kept and the next call prepares
        // again.
        m_containsCheck = std::move(q);
    }
    QSqlQuery& q = *m_containsCheck;
    q.bindValue(0, guid);
    q.bindValue(1, checkNumber);
    const bool ran = q.exec();
    // The error text is taken before finish(), so the query is released even on the path that
    // throws.
    const QString failure = ran ? QString() : q.lastError().text();
    const bool found = ran && q.next();
    q.finish(); // no read transaction is held between checks
    if (!ran)
        throw Error(failure);
    return found;
}

QString displayText(const TableCursor& cursor, const QString& field) {
    const QVariant v = cursor.fieldValue(field);
    if (v.isNull())
        return {};
    const LocaleInfo& locale = LocaleInfo::current();
    const FieldType type =
        cursor.schema().fields[static_cast<size_t>(cursor.fieldIndex(field))].type;
    switch (type) {
    case FieldType::Date:
        return locale.formatShortDate(v.toDate());
    case FieldType::DateTime:
        return locale.qlocale.toString(v.toDateTime(), QLocale::ShortFormat);
    case FieldType::Money:
        // Money is stored as an integer in ten-thousandths: 123450 becomes 12.345 before the
        // currency format.
        return locale.formatMoney(static_cast<double>(v.toLongLong()) / 10000.0);
    default:
        return v.toString();
    }
}

AccountValues StoredAccountValues(const TableCursor& cursor) {
    AccountValues a;
    for (const AccountField& f : AccountFields())
        a.*f.account = displayText(cursor, QLatin1String(f.recordColumn));
    return a;
}
