#pragma once

#include "record/CheckRecordBuild.h"
#include "store/Database.h"
#include "store/TableCursor.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

// The payer's accounts (table Account) and the register of sent checks (table Check), in the
// database of the alias "Drafton" (created with its tables when missing).
//
// Account is a cursor with one current row, which the windows show and edit through column
// names; a typed value goes into the row at once and is saved on post or when the cursor moves.
// The module wraps its cursors: callers go through the account and register calls below, and
// the calls that only read (const) never move a cursor.
// Every move, value change and post runs the account data-change step (accountDataChanged), which
// the check editor and the account editor follow.
class TDataModule1 : public QObject {
    Q_OBJECT

public:
    using State = TableCursor::State;

    explicit TDataModule1(const QString& databasePath, QObject* parent = nullptr);
    ~TDataModule1() override;
    TDataModule1(const TDataModule1&) = delete;
    TDataModule1& operator=(const TDataModule1&) = delete;

    // --- Account cursor
    qint64 accountCount() const;
    qint64 accountRecNo() const; // 1-based; 0 on an empty table
    State accountState() const { return m_accounts->state(); }
    QVariant accountValue(const QString& column) const; // null without a current row
    QString accountText(const QString& column) const { return accountValue(column).toString(); }
    qint64 accountId() const;
    // The current row's values as the check record takes them.
    AccountValues accountValues() const;

    void setAccountValue(const QString& column, const QVariant& value);
    void accountEdit(); // on an empty table this inserts a row, as the table store does
    void accountInsert();
    void accountPost(); // the row is stored with its payer and bank blocks (FillAccountMemos)
    void accountCancel();
    void accountDelete();
    void accountFirst();
    void accountPrior();
    void accountNext();
    void accountLast();
    // Moves to the account with this `ID`; false (and no move) when there is none.
    bool accountMoveToId(qint64 id);
    // Saves typed changes of the current account, drops an edit without any.
    void accountCheckBrowseMode();

    // The account data-change step: an account that has never chosen between signature text and
    // picture gets the text (and the default wording when it has none) and is saved; then the
    // windows follow through accountDataChanged.
    void AccountSourceDataChange();

    // --- Check register
    struct CheckRow {
        qint64 id = 0;
        int Status = 0;
        int PayeeID = 0;
        QString PayeeName;
        QString PayeeEmail;
        qint64 SourceAccount = 0;
        int TemplateID = 0;
        int CheckNumber = 0;
        qint64 Amount = 0; // 1/10000 units
        QString Memo1;
        QString GUID;
        QDateTime DateTimeSent;
        int TimesSent = 0;
        QString Signature;
        QDate CheckDate;
    };

    // The number the editor offers for a new check: the last register number + 1, and 101 when
    // that gives 1 (an empty register, or a last number of 0).
    int NextCheckNumber() const;
    // Appends the register row of a check and returns its id. A send appends its rows as not
    // yet sent and marks them sent once both mails have gone, so that a send cut short (a failed
    // mail, a crash, a power cut) never leaves a row claiming the check went out.
    enum class Sent { Yes, NotYet };
    qint64 AppendCheckRow(const TCheckFileRecord& check, const QString& memo,
                          const QString& signature, Sent sent = Sent::Yes);
    // Status and TimesSent of these rows: 1 when sent, 0 when not.
    void MarkSent(const QList<qint64>& ids, bool sent);
    // Removes the last register row (the editor's hidden "Delete").
    void DeleteLastCheckRow();
    // Every register row in the order it was appended.
    QList<CheckRow> checkRows() const;

signals:
    void accountDataChanged();

private:
    void accountCursorChanged(const QString& field);

    std::unique_ptr<Database> m_database;
    std::unique_ptr<TableCursor> m_checks;   // tblCheck
    std::unique_ptr<TableCursor> m_accounts; // tblSourceAccount
    bool m_inStep = false;
};

// Writes the payer's and the bank's blocks (PayerBlockText, BankBlockText) of the cursor's row
// into its PayerMemo and BankMemo columns; the row is being edited or inserted.
void FillAccountMemos(TableCursor& accounts);

// "name", "name, first" or "name, first middle" of the trimmed parts.
QString JoinPayeeName(const QString& name, const QString& first, const QString& middle);
