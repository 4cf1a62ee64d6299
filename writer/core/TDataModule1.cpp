#include "TDataModule1.h"

#include "core/Error.h"
#include "core/Text.h"
#include "record/AccountBlocks.h"
#include "record/AccountFields.h"
#include "record/CheckRecordBuild.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

bool isComposedBlock(const QString& field) {
    return field == QLatin1String("PayerMemo") || field == QLatin1String("BankMemo");
}

AccountValues valuesOf(const TableCursor& accounts) {
    AccountValues a;
    for (const AccountField& f : AccountFields())
        a.*f.account = accounts.fieldValue(QLatin1String(f.accountColumn)).toString();
    a.SignatureGraphic = accounts.fieldValue(QStringLiteral("SignatureGraphic")).toByteArray();
    return a;
}
} // namespace

TDataModule1::TDataModule1(const QString& databasePath, QObject* parent)
    : QObject(parent), m_database(std::make_unique<Database>(databasePath)),
      m_checks(std::make_unique<TableCursor>(*m_database, QStringLiteral("Check"))),
      m_accounts(std::make_unique<TableCursor>(*m_database, QStringLiteral("Account"))) {
    connect(m_accounts.get(), &TableCursor::dataChanged, this, &TDataModule1::accountCursorChanged);
    // The blocks are kept with the row: composed as it is stored, whoever posts it (a save, a
    // move, the data-change step), and even when nothing but a flag was typed.
    connect(m_accounts.get(), &TableCursor::aboutToPost, this,
            [this] { fillAccountMemos(*m_accounts); });
    m_checks->open();
    m_checks->last();
    m_accounts->open();
}

TDataModule1::~TDataModule1() {
    // Cursors go before their database.
    m_accounts.reset();
    m_checks.reset();
}

void TDataModule1::accountCursorChanged(const QString& field) {
    // The composed blocks follow the other fields; they change nothing on the check.
    if (isComposedBlock(field))
        return;
    AccountSourceDataChange();
}

// ---- Account cursor

AccountValues TDataModule1::accountValues() const {
    return valuesOf(*m_accounts);
}

void TDataModule1::AccountSourceDataChange() {
    const QString show = QStringLiteral("ShowSignatureGraphic");
    if (!m_inStep && m_accounts->isNull(show) && m_accounts->state() == State::Browse) {
        // An account that never chose between signature text and picture gets the text. On an
        // empty table this makes the first row, so the editor always has an account.
        m_inStep = true;
        try {
            m_accounts->edit();
            if (m_accounts->fieldValue(QStringLiteral("Signature")).toString().isEmpty())
                m_accounts->setFieldValue(QStringLiteral("Signature"),
                                          QString::fromLatin1(kSignatureText));
            m_accounts->setFieldValue(show, false);
            m_accounts->post();
        } catch (...) {
            m_inStep = false;
            throw;
        }
        m_inStep = false;
    }
    emit accountDataChanged();
}

// ---- Check register

namespace {
QSqlQuery checkQuery(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw Error(
            QStringLiteral("The check register cannot be read: %1").arg(q.lastError().text()));
    return q;
}
} // namespace

int TDataModule1::NextCheckNumber() const {
    // A cursor of its own: reading leaves the register cursor where it is.
    TableCursor t(*m_database, QStringLiteral("Check"));
    t.open();
    t.last();
    const qint64 last = t.fieldValue(QStringLiteral("CheckNumber")).toLongLong();
    const QSqlDatabase db = m_database->connection();
    // Every register number n stands for a check and, after a send, its fee check n + 1; a
    // number k is free when neither it nor its own fee k + 1 is one of those.
    const auto isFree = [&](qint64 k) {
        if (k < 1 || k > kLargestCheckNumber)
            return false;
        auto q = checkQuery(db,
                            QStringLiteral("SELECT 1 FROM \"Check\" WHERE CheckNumber BETWEEN ? "
                                           "AND ? LIMIT 1"),
                            {k - 1, k + 1});
        return !q.next();
    };
    const qint64 wanted = last <= 0 ? 101 : last + 2;
    if (isFree(wanted))
        return static_cast<int>(wanted);
    auto maxQuery = checkQuery(db, QStringLiteral("SELECT MAX(CheckNumber) FROM \"Check\""));
    const qint64 highest = maxQuery.next() ? maxQuery.value(0).toLongLong() : 0;
    if (isFree(highest + 2))
        return static_cast<int>(highest + 2);
    // The top of the range is taken: the first gap from 101 up.
    auto all = checkQuery(db,
                          QStringLiteral("SELECT DISTINCT CheckNumber FROM \"Check\" WHERE "
                                         "CheckNumber >= ? ORDER BY CheckNumber"),
                          {100});
    qint64 candidate = 101;
    while (all.next()) {
        const qint64 n = all.value(0).toLongLong();
        if (n > candidate + 1)
            break;
        candidate = std::max(candidate, n + 2);
    }
    if (candidate > kLargestCheckNumber)
        throw Error(QStringLiteral("Every check number is in use."));
    return static_cast<int>(candidate);
}

qint64 TDataModule1::AppendCheckRow(const TCheckFileRecord& check, const QString& memo,
                                    const QString& signature, Sent sent) {
    const int sentFlag = sent == Sent::Yes ? 1 : 0;
    TableCursor& t = *m_checks;
    t.append();
    t.setFieldValue(QStringLiteral("Status"), sentFlag);
    t.setFieldValue(QStringLiteral("PayeeID"), 0);
    t.setFieldValue(
        QStringLiteral("PayeeName"),
        JoinPayeeName(check.Name.text(), check.NameFirst.text(), check.NameMiddle.text()));
    t.setFieldValue(QStringLiteral("PayeeEmail"), check.EmailAddress1.text());
    t.setFieldValue(QStringLiteral("SourceAccount"), m_accounts->currentId());
    t.setFieldValue(QStringLiteral("TemplateID"), 0);
    t.setFieldValue(QStringLiteral("CheckNumber"), check.CheckNumber);
    t.setFieldValue(QStringLiteral("Amount"), static_cast<qlonglong>(check.CheckAmount));
    t.setFieldValue(QStringLiteral("Memo1"), memo);
    t.setFieldValue(QStringLiteral("GUID"), check.guidText());
    t.setFieldValue(QStringLiteral("DateTimeSent"), DelphiTime::toDateTime(check.DateTimeSent));
    t.setFieldValue(QStringLiteral("TimesSent"), sentFlag);
    t.setFieldValue(QStringLiteral("Signature"), signature);
    // The date written on the check belongs to this check's row, and to no other.
    t.setFieldValue(QStringLiteral("CheckDate"), DelphiTime::toDate(check.CheckDate));
    t.post();
    return t.currentId();
}

void TDataModule1::markSent(const QList<qint64>& ids, bool sent) {
    TableCursor& t = *m_checks;
    for (qint64 id : ids) {
        if (id == 0 || !t.moveToId(id))
            continue;
        t.edit();
        t.setFieldValue(QStringLiteral("Status"), sent ? 1 : 0);
        t.setFieldValue(QStringLiteral("TimesSent"), sent ? 1 : 0);
        t.post();
    }
    t.last();
}

void TDataModule1::deleteLastCheckRow() {
    m_checks->last();
    if (!m_checks->isEmpty())
        m_checks->remove();
}

QList<TDataModule1::CheckRow> TDataModule1::checkRows() const {
    QList<CheckRow> rows;
    // A cursor of its own: reading leaves the register cursor where it is.
    TableCursor t(*m_database, QStringLiteral("Check"));
    t.open();
    if (t.isEmpty())
        return rows;
    for (; !t.eof(); t.next()) {
        CheckRow r;
        r.id = t.currentId();
        r.Status = t.fieldValue(QStringLiteral("Status")).toInt();
        r.PayeeID = t.fieldValue(QStringLiteral("PayeeID")).toInt();
        r.PayeeName = t.fieldValue(QStringLiteral("PayeeName")).toString();
        r.PayeeEmail = t.fieldValue(QStringLiteral("PayeeEmail")).toString();
        r.SourceAccount = t.fieldValue(QStringLiteral("SourceAccount")).toLongLong();
        r.TemplateID = t.fieldValue(QStringLiteral("TemplateID")).toInt();
        r.CheckNumber = t.fieldValue(QStringLiteral("CheckNumber")).toInt();
        r.Amount = t.fieldValue(QStringLiteral("Amount")).toLongLong();
        r.Memo1 = t.fieldValue(QStringLiteral("Memo1")).toString();
        r.GUID = t.fieldValue(QStringLiteral("GUID")).toString();
        r.DateTimeSent = t.fieldValue(QStringLiteral("DateTimeSent")).toDateTime();
        r.TimesSent = t.fieldValue(QStringLiteral("TimesSent")).toInt();
        r.Signature = t.fieldValue(QStringLiteral("Signature")).toString();
        r.CheckDate = t.fieldValue(QStringLiteral("CheckDate")).toDate();
        rows.append(r);
    }
    return rows;
}

void fillAccountMemos(TableCursor& accounts) {
    const AccountValues a = valuesOf(accounts);
    accounts.setFieldValue(QStringLiteral("PayerMemo"), PayerBlockText(a));
    accounts.setFieldValue(QStringLiteral("BankMemo"), BankBlockText(a));
}

QString JoinPayeeName(const QString& name, const QString& first, const QString& middle) {
    const QString n = Text::trimmedControls(name);
    const QString f = Text::trimmedControls(first);
    const QString m = Text::trimmedControls(middle);
    if (f.isEmpty())
        return n;
    if (m.isEmpty())
        return QStringLiteral("%1, %2").arg(n, f);
    return QStringLiteral("%1, %2 %3").arg(n, f, m);
}
