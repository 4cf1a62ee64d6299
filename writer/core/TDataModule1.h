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
// The module hands out the account cursor (tblSourceAccount): the windows move it and edit its
// row, the account editor through CurrentRowModel. The module keeps its rules on that cursor,
// whoever moves or edits it: every move, value change and post runs the account data-change
// step (accountDataChanged), which the check editor and the account editor follow, and every
// post stores the payer's and the bank's blocks with the row (fillAccountMemos). The register is
// reached through the calls below only.
class TDataModule1 : public QObject {
    Q_OBJECT

public:
    using State = TableCursor::State;

    explicit TDataModule1(const QString& databasePath, QObject* parent = nullptr);
    ~TDataModule1() override;
    TDataModule1(const TDataModule1&) = delete;
    TDataModule1& operator=(const TDataModule1&) = delete;

    // --- Account cursor
    TableCursor& tblSourceAccount() { return *m_accounts; }
    const TableCursor& tblSourceAccount() const { return *m_accounts; }
    // The current row's values as the check record takes them.
    AccountValues accountValues() const;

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
    void markSent(const QList<qint64>& ids, bool sent);
    // Removes the last register row (the editor's hidden "Delete").
    void deleteLastCheckRow();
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
void fillAccountMemos(TableCursor& accounts);

// "name", "name, first" or "name, first middle" of the trimmed parts.
QString JoinPayeeName(const QString& name, const QString& first, const QString& middle);
