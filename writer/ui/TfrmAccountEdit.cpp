/*
 * Builds the account editor window. It has a grid of line edits keyed by column name, a record
 * navigator over the data module's account cursor, the signature picture box and the save and
 * close buttons. The fields show the cursor's current row through a QDataWidgetMapper over
 * CurrentRowModel with manual submit. Each keystroke is written straight into that row by
 * setRowValue, and accountDataChanged then calls refresh to redraw the ID, the picture, the
 * route-code colour and the MICR warning. Handlers that reach the data check that setDataModule
 * has supplied it and otherwise return early.
 */
#include "TfrmAccountEdit.h"

#include "Command.h"
#include "Dialogs.h"
#include "FaceWidgets.h"
#include "Labels.h"
#include "TDataModule1.h"
#include "TfrmCheckHelp.h"
#include "Widgets.h"
#include "bankcodes/MicrLine.h"
#include "bankcodes/RoutingCode.h"
#include "core/DataFolder.h"
#include "core/Error.h"
#include "record/CheckFileRecord.h"
#include "store/CurrentRowModel.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDataWidgetMapper>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

using DraftonUi::MicrLineEdit;

// Shown under the account number by refresh whenever MicrLineReachesAmountField holds for the
// row's route code and account number.
const QString TfrmAccountEdit::MicrTooLongWarning = QStringLiteral(
    "The MICR line of this account reaches position 13 from the right edge of the check, where "
    "the bank prints the amount. Check the route code and the account number.");

namespace {
// Leaves a field alone when it shows the row's value already: setting the same text again would
// move the caret of the field being typed into to its end.
class KeepTypedText final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only QLineEdit editors get the comparison; the check box and any other editor take the
    // default delegate path below.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const QString text = index.data(Qt::EditRole).toString();
            if (line->text() != text)
                line->setText(text);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
};

// Bold 14-pixel label spanning the grid, used for the section titles.
QLabel* heading(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPixelSize(14);
    l->setFont(f);
    return l;
}
} // namespace

TfrmAccountEdit::TfrmAccountEdit(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmAccountEdit"));
    setWindowTitle(QStringLiteral("Bank and Account Information"));
    // Non-modal, so the main window and its check face stay usable while the editor is open.
    setModal(false);
    resize(643, 702);
    fillSilver(this);

    auto* grid = new QGridLayout;
    int row = 0;
    // row is captured by reference, so each call fills the next grid row: label in column 0,
    // widget in column 1 and an optional small note in column 2.
    auto addRow = [&](const QString& label, QWidget* w, const QString& note = {}) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(w, row, 1);
        if (!note.isEmpty()) {
            auto* n = new QLabel(note, this);
            QFont f = n->font();
            f.setPixelSize(10);
            n->setFont(f);
            grid->addWidget(n, row, 2);
        }
        ++row;
    };

    dbID = new QLabel(this);
    dbID->setObjectName(QStringLiteral("dbID"));
    addRow(QStringLiteral("Account"), dbID);

    // The record navigator.
    auto* nav = new QWidget(this);
    auto* navLayout = new QHBoxLayout(nav);
    navLayout->setContentsMargins(0, 0, 0, 0);
    enum class Nav { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    struct NavButton {
        const char* name;
        const char* text;
        const char* hint;
        Nav action;
    };
    // Each entry names one tool button by object name, caption, tooltip and the cursor action its
    // click runs.
    const NavButton buttons[] = {
        {"navFirst", "|<", "Go to 1st account", Nav::First},
        {"navPrior", "<", "Show Previous account", Nav::Prior},
        {"navNext", ">", "Show Next account", Nav::Next},
        {"navLast", ">|", "Show Last account", Nav::Last},
        {"navInsert", "+", "Add a NEW account", Nav::Insert},
        {"navDelete", "-", "Delete this account", Nav::Delete},
        {"navEdit", "^", "Edit this account", Nav::Edit},
        {"navPost", "\u2713", "Save any changes", Nav::Post},
        {"navCancel", "x", "Cancel any changes", Nav::Cancel},
        {"navRefresh", "\u21bb", "Refresh the screen", Nav::Refresh},
    };
    for (const NavButton& b : buttons) {
        auto* tb = new QToolButton(nav);
        tb->setObjectName(QLatin1String(b.name));
        tb->setText(QString::fromUtf8(b.text));
        tb->setToolTip(QString::fromUtf8(b.hint));
        navLayout->addWidget(tb);
        const Nav action = b.action;
        // action is copied into the lambda per button, so each button keeps its own action after
        // the loop variable is gone.
        connect(tb, &QToolButton::clicked, this, [this, action] {
            runCommand(this, [this, action] {
                // Before setDataModule no cursor exists, so the buttons do nothing.
                if (!m_data)
                    return;
                switch (action) {
                case Nav::First:
                    m_data->tblSourceAccount().first();
                    break;
                case Nav::Prior:
                    m_data->tblSourceAccount().prior();
                    break;
                case Nav::Next:
                    m_data->tblSourceAccount().next();
                    break;
                case Nav::Last:
                    m_data->tblSourceAccount().last();
                    break;
                case Nav::Insert:
                    m_data->tblSourceAccount().append();
                    break;
                case Nav::Delete:
                    // An account is not deleted on one stray click.
                    if (Dialogs::okCancel(this, Dialogs::Icon::Warning, {},
                                          QStringLiteral("Delete record?")))
                        m_data->tblSourceAccount().remove();
                    break;
                case Nav::Edit:
                    m_data->tblSourceAccount().edit();
                    break;
                case Nav::Post:
                    m_data->tblSourceAccount().post();
                    break;
                case Nav::Cancel:
                    m_data->tblSourceAccount().cancel();
                    break;
                case Nav::Refresh:
                    break;
                }
                // Every action, Refresh included, ends by redrawing the parts the mapper does not
                // show; for Refresh that is all it does.
                refresh();
            });
        });
    }
    navLayout->addStretch(1);
    addRow(shownText("Select Bank Account\r\n(if more than one)"), nav);

    // Section headings take a whole grid row across all three columns, hence the separate row++.
    grid->addWidget(heading(this, QStringLiteral("Your Personal Information")), row++, 0, 1, 3);
    addRow(QStringLiteral("Name on this account"), addField(QStringLiteral("AccountName1")));
    addRow(shownText("Additional Name\r\n(leave blank if none)"),
           addField(QStringLiteral("AccountName2")));
    addRow(QStringLiteral("Address"), addField(QStringLiteral("AccountAddress1")));
    addRow(QString(), addField(QStringLiteral("AccountAddress2")));
    addRow(QStringLiteral("City"), addField(QStringLiteral("AccountCity")));
    auto* stateZip = new QWidget(this);
    auto* szLayout = new QHBoxLayout(stateZip);
    szLayout->setContentsMargins(0, 0, 0, 0);
    szLayout->addWidget(addField(QStringLiteral("AccountState")));
    szLayout->addWidget(new QLabel(QStringLiteral("Zip or Postal Code"), this));
    szLayout->addWidget(addField(QStringLiteral("AccountZip")));
    addRow(QStringLiteral("State or Province"), stateZip);
    addRow(QStringLiteral("Telephone"), addField(QStringLiteral("AccountTelephone")));

    grid->addWidget(heading(this, QStringLiteral("The Bank's Information")), row++, 0, 1, 3);
    addRow(QStringLiteral("Bank Name"), addField(QStringLiteral("BankName")));
    addRow(QStringLiteral("Branch"), addField(QStringLiteral("BankBranch")));
    addRow(QStringLiteral("Address"), addField(QStringLiteral("BankAddress")));
    addRow(QStringLiteral("City, State, Zip"), addField(QStringLiteral("BankCityStateZip")));
    addRow(QStringLiteral("Telephone"), addField(QStringLiteral("BankTelephone")));
    // The route code and account number are MicrLineEdits with a 13-pixel font. The route field is
    // also watched by eventFilter so that leaving it runs RouteCodeExit.
    QLineEdit* route = addField(QStringLiteral("RouteCode"), new MicrLineEdit(13, this));
    route->installEventFilter(this);
    addRow(QStringLiteral("Route Code"), route);
    addRow(QStringLiteral("Account Number"),
           addField(QStringLiteral("AccountNumber"), new MicrLineEdit(13, this)));
    // Starts hidden and spans columns 1 and 2 under the account number. refresh shows it, in red
    // text, only while the MICR line reaches the amount field.
    lblMicrWarning = new QLabel(MicrTooLongWarning, this);
    lblMicrWarning->setObjectName(QStringLiteral("lblMicrWarning"));
    lblMicrWarning->setWordWrap(true);
    QPalette warn = lblMicrWarning->palette();
    warn.setColor(QPalette::WindowText, Qt::red);
    lblMicrWarning->setPalette(warn);
    lblMicrWarning->hide();
    grid->addWidget(lblMicrWarning, row++, 1, 1, 2);
    addRow(QStringLiteral("Branch Number"), addField(QStringLiteral("BankNum1")),
           shownText("Usually found in the top right side of the check (e.g., \"123-44\")"));
    addRow(
        QStringLiteral("Branch Number 2"), addField(QStringLiteral("BankNum2")),
        shownText("The numbers after or below the slash or dividing line.\r\nfollowing the number "
                  "above"));
    addRow(QStringLiteral("Signature Text"), addField(QStringLiteral("Signature")));

    // A fixed 300 by 100 box that scales the stored bitmap to fit. A click opens the file dialog
    // through PickSignatureGraphic.
    imgSignatureGraphic = new ClickLabel(QString(), this);
    imgSignatureGraphic->setObjectName(QStringLiteral("imgSignatureGraphic"));
    imgSignatureGraphic->setFixedSize(300, 100);
    imgSignatureGraphic->setScaledContents(true);
    imgSignatureGraphic->setFrameStyle(QFrame::Box);
    imgSignatureGraphic->setToolTip(shownText(
        "click here if you would like to select a graphic for the\r\nsignature to be "
        "placed on the check. If you don't \r\nchoose a graphic, then the standard phrase "
        "will\r\nbe used instead."));
    connect(imgSignatureGraphic, &ClickLabel::clicked, this,
            [this] { runCommand(this, [this] { PickSignatureGraphic(); }); });
    auto* useNote = new QLabel(shownText("Click the box below to use this\r\ngraphic on checks you "
                                         "send\r\nfrom this account. \r\nOtherwise, the signature "
                                         "text\r\nabove will be used instead."),
                               this);
    chkShowSignatureGraphic = new QCheckBox(QStringLiteral("Use graphic for signature"), this);
    chkShowSignatureGraphic->setObjectName(QStringLiteral("chkShowSignatureGraphic"));
    // Bound through the mapper; only the user's click hands a value to the row.
    connect(chkShowSignatureGraphic, &QCheckBox::clicked, this, [this](bool on) {
        runCommand(this, [this, on] { setRowValue(QStringLiteral("ShowSignatureGraphic"), on); });
    });
    auto* useBox = new QVBoxLayout;
    useBox->addWidget(useNote);
    useBox->addWidget(chkShowSignatureGraphic);
    // This row is laid out by hand because column 2 holds the note and check box layout rather
    // than addRow's small note.
    grid->addWidget(new QLabel(QStringLiteral("Signature Graphic"), this), row, 0);
    grid->addWidget(imgSignatureGraphic, row, 1);
    grid->addLayout(useBox, row, 2);
    ++row;

    auto* save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    auto* saveClose = new QPushButton(QStringLiteral("Save && Close"), this);
    saveClose->setObjectName(QStringLiteral("btnSaveClose"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    auto* where =
        new QPushButton(shownText("Show me where I can\r\nfind these on my checks"), this);
    where->setObjectName(QStringLiteral("btnCheckHelp"));
    auto* clear = new QPushButton(shownText("Clear\r\nGraphic"), this);
    clear->setObjectName(QStringLiteral("btnClearGraphic"));
    connect(save, &QPushButton::clicked, this, [this] { runCommand(this, [this] { Save(); }); });
    connect(saveClose, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { SaveAndClose(); }); });
    // Close goes straight to QWidget::close, so closeEvent reopens the row for editing instead of
    // saving or dropping changes.
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // The help window opens only after setCheckHelp has supplied it.
    connect(where, &QPushButton::clicked, this, [this] {
        if (m_help)
            m_help->ShowOver(this);
    });
    connect(clear, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { ClearGraphic(); }); });
    auto* buttonsRow = new QHBoxLayout;
    for (QPushButton* b : {save, saveClose, close, where, clear})
        buttonsRow->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonsRow);

    // Centred once, at construction, from the size set by resize above.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Without an edit passed in, a plain QLineEdit is made. Every field is stored under its column
// name, which setDataModule maps and setRowValue writes.
QLineEdit* TfrmAccountEdit::addField(const QString& column, QLineEdit* edit) {
    QLineEdit* e = edit ? edit : new QLineEdit(this);
    e->setObjectName(QStringLiteral("edt") + column);
    m_fields.insert(column, e);
    // A typed value goes into the row at once, so the check face follows it.
    connect(e, &QLineEdit::textEdited, this, [this, column](const QString& text) {
        // textEdited fires only on the user's edits, not on the mapper's setText, so writing the
        // row here does not feed back into itself.
        runCommand(this, [this, column, text] { setRowValue(column, text); });
    });
    // Entering the name field puts the row into edit (see eventFilter), since it is the field
    // showEvent focuses first.
    if (column == QLatin1String("AccountName1"))
        e->installEventFilter(this);
    return e;
}

// Sets up the model, mapper and delegate, so the fields stay empty and unbound until this is
// called.
void TfrmAccountEdit::setDataModule(TDataModule1* dataModule) {
    m_data = dataModule;
    // The fields show the current account through the mapper; a typed value goes into the row
    // at once (setRowValue), so the mapper never writes back on its own.
    m_model = new CurrentRowModel(m_data->tblSourceAccount(), this);
    m_mapper = new QDataWidgetMapper(this);
    m_mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    m_mapper->setItemDelegate(new KeepTypedText(m_mapper));
    m_mapper->setModel(m_model);
    // Each field is bound to the model column of the same name, and the check box is bound to
    // ShowSignatureGraphic.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        m_mapper->addMapping(it.value(), m_model->column(it.key()));
    m_mapper->addMapping(chkShowSignatureGraphic,
                         m_model->column(QStringLiteral("ShowSignatureGraphic")));
    // The model holds the cursor's current row as row 0, which is also the index setRowValue
    // writes.
    m_mapper->toFirst();
    // Every move, change or post of the account cursor redraws the parts the mapper does not
    // cover.
    connect(m_data, &TDataModule1::accountDataChanged, this, &TfrmAccountEdit::refresh);
    refresh();
}

void TfrmAccountEdit::setRowValue(const QString& column, const QVariant& value) {
    // Goes through the model rather than the field, so the value lands in the cursor's current row
    // and the module's change step runs.
    if (m_model)
        m_model->setData(m_model->index(0, m_model->column(column)), value);
}

void TfrmAccountEdit::refresh() {
    if (!m_data)
        return;
    const TableCursor& accounts = m_data->tblSourceAccount();
    // A row being added has no ID yet; the cursor's is still the row it came from.
    const qint64 id = accounts.state() == TDataModule1::State::Insert ? 0 : accounts.currentId();
    // An ID of 0 or less, including a row being inserted, shows as blank.
    dbID->setText(id > 0 ? QString::number(id) : QString());
    // An empty pixmap clears the box when the row has no bitmap bytes or they fail to load.
    QPixmap pm;
    const QByteArray bmp = accounts.fieldValue(QStringLiteral("SignatureGraphic")).toByteArray();
    if (!bmp.isEmpty())
        pm.loadFromData(bmp);
    imgSignatureGraphic->setPixmap(pm);
    // The route code is red while it fails the routing-number check.
    const QString routeCode = accounts.fieldValue(QStringLiteral("RouteCode")).toString();
    // Kept in m_routeValid as well as used for the colour below.
    m_routeValid = IsValidRoutingCode(routeCode);
    QLineEdit* route = m_fields.value(QStringLiteral("RouteCode"));
    QPalette pal = route->palette();
    // Text is red for an invalid code and otherwise takes the dialog's window-text colour.
    pal.setColor(QPalette::Text,
                 m_routeValid ? palette().color(QPalette::WindowText) : QColor(Qt::red));
    route->setPalette(pal);
    // A line that reaches the amount field makes a check the bank may not read.
    lblMicrWarning->setVisible(MicrLineReachesAmountField(
        routeCode, accounts.fieldValue(QStringLiteral("AccountNumber")).toString()));
}

void TfrmAccountEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Opening the window puts the row into edit so typing changes it, then puts the caret in the
    // first name field.
    runCommand(this, [this] {
        if (m_data)
            m_data->tblSourceAccount().edit();
        m_fields.value(QStringLiteral("AccountName1"))->setFocus();
    });
}

void TfrmAccountEdit::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    // Pending changes are neither saved nor dropped: the row stays open for the check editor.
    runCommand(this, [this] {
        if (m_data)
            m_data->tblSourceAccount().edit();
    });
}

bool TfrmAccountEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_fields.value(QStringLiteral("AccountName1")) &&
        event->type() == QEvent::FocusIn && m_data) {
        // Focus on the name field reopens the row for editing, for example after a post or a
        // navigator move.
        runCommand(this, [this] { m_data->tblSourceAccount().edit(); });
    } else if (watched == m_fields.value(QStringLiteral("RouteCode")) &&
               event->type() == QEvent::FocusOut) {
        // Leaving the route field checks the code and may show a warning.
        runCommand(this, [this] { RouteCodeExit(); });
    }
    // The base result is returned, so the watched fields still get their events.
    return QDialog::eventFilter(watched, event);
}

void TfrmAccountEdit::RouteCodeExit() {
    if (!m_data)
        return;
    // Reads the row rather than the field; each keystroke has already gone into the row, so the
    // two match. An invalid code only warns, and the row keeps the value typed.
    const bool valid = IsValidRoutingCode(
        m_data->tblSourceAccount().fieldValue(QStringLiteral("RouteCode")).toString());
    if (!valid)
        Dialogs::message(this, Dialogs::Icon::Warning, {},
                         QStringLiteral("The routing code does not appear to be a valid code\r\n"
                                        "for a U.S. bank."));
}

void TfrmAccountEdit::Save() {
    // Saving is a post on the account cursor, which runs the module's post rules for that row.
    if (m_data)
        m_data->tblSourceAccount().post();
}

void TfrmAccountEdit::SaveAndClose() {
    Save();
    // If the post throws, close is never reached and the window stays open with the edits in
    // place.
    close();
}

void TfrmAccountEdit::ClearGraphic() {
    // A null byte array of the bytes type, rather than an invalid QVariant, clears the column;
    // refresh then shows an empty box.
    setRowValue(QStringLiteral("SignatureGraphic"), QVariant(QMetaType(QMetaType::QByteArray)));
}

void TfrmAccountEdit::PickSignatureGraphic() {
    if (!m_data)
        return;
    // The Signatures folder under the data root is created when missing, so the file dialog can
    // start in it.
    const QString folder = QDir(DataFolder::root()).filePath(QStringLiteral("Signatures"));
    QDir().mkpath(folder);
    const QString path = Dialogs::openFile(this, QStringLiteral("Open"), folder,
                                           QStringLiteral("BMP files (*.bmp)"));
    // A cancelled dialog returns an empty path and leaves the row untouched.
    if (path.isEmpty())
        return;
    // The file is always read as BMP, whatever its extension.
    QImageReader reader(path, "bmp");
    const QImage image = reader.read();
    // A file that fails to decode raises Error naming just the file, and the row keeps its old
    // picture.
    if (image.isNull())
        throw Error(
            QStringLiteral("Bitmap image is not valid: %1").arg(QFileInfo(path).fileName()));
    // Kept as the bytes of a Windows bitmap file, in a form the check record carries whole, so
    // the payer sees what the payee will.
    QByteArray bmp;
    QBuffer buffer(&bmp);
    // The image is written into memory only; no file on disk is changed.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    setRowValue(QStringLiteral("SignatureGraphic"), SignatureBmpThatFits(bmp));
}
