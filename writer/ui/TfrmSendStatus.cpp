/*
 * Builds the fixed-size "Send Status" dialog: a heading, a four-column grid (check number, amount,
 * payee, payee email) with two rows of labels, and a Close button that accepts the dialog. The
 * constructor keeps every value label in m_cells[row][column], and ShowStatus fills row 0 from the
 * check record and row 1 from the fee record. ShowStatus then centres the dialog on its parent and
 * runs it modally.
 */
#include "TfrmSendStatus.h"

#include "Dialogs.h"
#include "Widgets.h"
#include "core/Locale.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSendStatus::TfrmSendStatus(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmSendStatus"));
    setWindowTitle(QStringLiteral("Send Status"));
    setFixedSize(605, 337);
    fillSilver(this);

    m_title = new QLabel(QStringLiteral("Send Time"), this);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    QFont tf = m_title->font();
    tf.setPixelSize(18);
    tf.setBold(true);
    m_title->setFont(tf);

    auto* grid = new QGridLayout;
    const QString headings[] = {QStringLiteral("Check #"), QStringLiteral("Amount"),
                                QStringLiteral("Payee"), QStringLiteral("Payee eMail Address")};
    const char* names[] = {"lblCheckNumber", "lblAmount", "lblPayee", "lblEmail"};
    for (int c = 0; c < 4; ++c) {
        // The two number columns are right-aligned and the two text columns left-aligned; the same
        // alignment is used for the heading and both value cells of a column.
        const Qt::Alignment align = c < 2 ? Qt::AlignRight : Qt::AlignLeft;
        auto* h = new QLabel(headings[c], this);
        QFont hf = h->font();
        hf.setBold(true);
        h->setFont(hf);
        grid->addWidget(h, 0, c, align);
        for (int r = 0; r < 2; ++r) {
            auto* cell = new QLabel(this);
            // Each cell is named after its column with the row counted from 1, so column 2 in row
            // 0 becomes "lblPayee1" and in row 1 "lblPayee2".
            cell->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(names[c])).arg(r + 1));
            cell->setAlignment(align | Qt::AlignVCenter);
            // A long payee is cut at the column, not wrapped; numbers are always shown whole.
            if (c >= 2) {
                cell->setMinimumWidth(10);
                cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            }
            grid->addWidget(cell, r + 1, c);
            m_cells[r][c] = cell;
        }
    }
    // Any spare width is shared equally between the payee and email columns. The number columns
    // only get their minimum widths of 60 and 90.
    grid->setColumnStretch(2, 2);
    grid->setColumnStretch(3, 2);
    grid->setColumnMinimumWidth(0, 60);
    grid->setColumnMinimumWidth(1, 90);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(close, 0, Qt::AlignHCenter);
}

void TfrmSendStatus::ShowStatus(const TCheckFileRecord& check, const TCheckFileRecord& fee) {
    // The constructor's "Send Time" heading is replaced every time the dialog is filled.
    m_title->setText(QStringLiteral("Drafton Status"));
    const TCheckFileRecord* records[] = {&check, &fee};
    const LocaleInfo& locale = LocaleInfo::current();
    for (int r = 0; r < 2; ++r) {
        const TCheckFileRecord& rec = *records[r];
        m_cells[r][0]->setText(QString::number(rec.CheckNumber));
        // CheckAmount is divided by 10000 before locale formatting, so a stored 1234500 is shown
        // as 123.45 in the current locale's money format.
        m_cells[r][1]->setText(locale.formatMoney(static_cast<double>(rec.CheckAmount) / 10000.0));
        m_cells[r][2]->setText(rec.Name.text());
        m_cells[r][3]->setText(rec.EmailAddress1.text());
    }
    // The dialog's centre is placed on the owner's centre. Without a parent it stays wherever the
    // window system puts it.
    if (QWidget* owner = parentWidget())
        move(owner->geometry().center() - rect().center());
    // This blocks until Close accepts the dialog or the user dismisses it.
    Dialogs::execModal(this);
}
