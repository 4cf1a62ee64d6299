/*
 * Edits the printer choice, the PDF folder and the print offset held in the shared settings
 * record, and prints an alignment page from the values on screen. FormShow reloads the settings
 * and fills every widget, so each showing starts from what is stored. applyTo writes the widgets
 * into a record: into a copy for the alignment page and the save check, and into the live record
 * only when saving. The offset is edited in inches with two decimals and stored as whole
 * hundredths of an inch. The actions that can fail run inside runCommand, so a failure shows an
 * error box and leaves the window open.
 */
#include "TfrmPrintSettings.h"

#include "Command.h"
#include "Dialogs.h"
#include "OnScreen.h"
#include "PrintChoice.h"
#include "PrintRun.h"
#include "Widgets.h"
#include "settings/ProgramSettings.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Builds one offset spin box in inches. Its limits are PrintChoice::kMaxOffset hundredths in
// either direction, so a value entered here stays within that stored range after applyTo
// multiplies it by 100.
QDoubleSpinBox* offsetBox(const char* name) {
    auto* box = new QDoubleSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setRange(-PrintChoice::kMaxOffset / 100.0, PrintChoice::kMaxOffset / 100.0);
    // One step of 0.01 in is one stored unit.
    box->setSingleStep(0.01);
    box->setDecimals(2);
    box->setSuffix(QStringLiteral(" in"));
    return box;
}

} // namespace

TfrmPrintSettings::TfrmPrintSettings(ProgramSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog), m_settings(settings) {
    setObjectName(QStringLiteral("frmPrintSettings"));
    setWindowTitle(QStringLiteral("Print Settings"));
    // Not modal, so the window behind stays usable while this one is open.
    setModal(false);
    fillSilver(this);

    m_cmbPrinter = new QComboBox;
    m_cmbPrinter->setObjectName(QStringLiteral("cmbPrinter"));
    m_edtPrintFolder = new QLineEdit;
    m_edtPrintFolder->setObjectName(QStringLiteral("edtPrintFolder"));
    m_btnBrowseFolder = named(new QPushButton(QStringLiteral("Browse...")), "btnBrowseFolder");
    m_edtOffsetX = offsetBox("edtOffsetX");
    m_edtOffsetX->setToolTip(QStringLiteral("Moves the printing right (+) or left (-)"));
    m_edtOffsetY = offsetBox("edtOffsetY");
    m_edtOffsetY->setToolTip(QStringLiteral("Moves the printing down (+) or up (-)"));
    auto* btnPrintAlignment =
        named(new QPushButton(QStringLiteral("Print alignment page")), "btnPrintAlignment");
    btnPrintAlignment->setToolTip(
        QStringLiteral("Prints rulers and the MICR line's box with these settings"));

    auto* folder = new QHBoxLayout;
    folder->addWidget(m_edtPrintFolder, 1);
    folder->addWidget(m_btnBrowseFolder);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Printer  "), m_cmbPrinter);
    form->addRow(QStringLiteral("Folder  "), folder);
    form->addRow(QStringLiteral("Print offset, horizontal  "), m_edtOffsetX);
    form->addRow(QStringLiteral("Print offset, vertical  "), m_edtOffsetY);
    form->addRow(btnPrintAlignment);

    auto* btnSave = named(new QPushButton(QStringLiteral("Save and Exit")), "btnSave");
    auto* btnCancel = named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The refill in FormShow also emits this signal while it clears and adds items.
    connect(m_cmbPrinter, &QComboBox::currentIndexChanged, this,
            &TfrmPrintSettings::cmbPrinterChange);
    connect(m_btnBrowseFolder, &QPushButton::clicked, this,
            &TfrmPrintSettings::btnBrowseFolderClick);
    connect(btnPrintAlignment, &QPushButton::clicked, this,
            &TfrmPrintSettings::btnPrintAlignmentClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmPrintSettings::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPrintSettings::btnCancelClick);
}

void TfrmPrintSettings::showOver(QWidget* owner) {
    // Filled before it is shown, so the window never appears with values from an earlier showing.
    FormShow();
    ShowCentredOver(this, owner);
}

void TfrmPrintSettings::FormShow() {
    runCommand(this, [this] {
        // Reloads from storage, so edits that an earlier Cancel left unsaved are dropped.
        m_settings.load();
        const TSettingsRecord& s = m_settings.record();
        int current = 0;
        // Items sets `current` to the entry that matches the stored printer.
        const QList<PrintChoice::Item> items = PrintChoice::Items(s.CashelPrinter, current);
        m_cmbPrinter->clear();
        for (const PrintChoice::Item& item : items)
            m_cmbPrinter->addItem(item.text, item.value);
        m_cmbPrinter->setCurrentIndex(current);
        m_edtPrintFolder->setText(s.CashelPrintFolder);
        const QPointF offset = PrintChoice::OffsetInches(s);
        m_edtOffsetX->setValue(offset.x());
        m_edtOffsetY->setValue(offset.y());
        // After the refill the index may equal the one the combo already had, and then no change
        // signal fires, so the folder's enabled state is set explicitly here.
        cmbPrinterChange();
    });
}

void TfrmPrintSettings::cmbPrinterChange() {
    // The folder belongs to the PDF choice only.
    const bool pdf = m_cmbPrinter->currentData().toString() == PrintChoice::PdfFolder;
    m_edtPrintFolder->setEnabled(pdf);
    m_btnBrowseFolder->setEnabled(pdf);
}

void TfrmPrintSettings::btnBrowseFolderClick() {
    // An empty field starts the chooser at the home folder; otherwise it starts at the folder
    // already typed.
    const QString start =
        m_edtPrintFolder->text().isEmpty() ? QDir::homePath() : m_edtPrintFolder->text();
    const QString chosen =
        Dialogs::chooseFolder(this, QStringLiteral("Folder for the PDF files"), start);
    // A cancelled chooser returns an empty string, which leaves the field unchanged.
    if (!chosen.isEmpty())
        m_edtPrintFolder->setText(QDir::toNativeSeparators(chosen));
}

void TfrmPrintSettings::applyTo(TSettingsRecord& s) const {
    s.CashelPrinter = m_cmbPrinter->currentData().toString();
    s.CashelPrintFolder = m_edtPrintFolder->text().trimmed();
    // Inches become hundredths: 0.25 in is stored as 25. qRound also absorbs floating-point error,
    // so 0.29 in gives 29 and not 28.
    s.CashelOffsetX = qRound(m_edtOffsetX->value() * 100);
    s.CashelOffsetY = qRound(m_edtOffsetY->value() * 100);
}

void TfrmPrintSettings::btnPrintAlignmentClick() {
    // Printed with what the window shows, saved or not, so the user can measure before saving.
    runCommand(this, [this] {
        // A copy of the record, so the page can be printed without saving anything.
        TSettingsRecord chosen = m_settings.record();
        applyTo(chosen);
        // The target is released when the lambda ends, after the page has been printed.
        const std::unique_ptr<PrintTarget> target = MakePrintTarget(chosen);
        PrintAlignmentPage(*target);
    });
}

void TfrmPrintSettings::btnSaveClick() {
    // The check runs on a copy, so a refused save leaves the live record untouched.
    TSettingsRecord chosen = m_settings.record();
    applyTo(chosen);
    if (chosen.CashelPrinter.text() == PrintChoice::PdfFolder &&
        chosen.CashelPrintFolder.isEmpty()) {
        Dialogs::error(this, QStringLiteral("Choose the folder for the PDF files."));
        return;
    }
    // The live record changes only after the check has passed.
    applyTo(m_settings.record());
    // The window closes only when saving succeeded; otherwise runCommand has already shown the
    // error and the window stays open.
    if (runCommand(this, [this] { m_settings.save(); }))
        close();
}

void TfrmPrintSettings::btnCancelClick() {
    close();
}
