#pragma once

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class ProgramSettings;
struct TSettingsRecord;

// "Print Settings": the printer (or PDF files into a folder) and the print offset, with an
// alignment page to measure it. Not modal; created once and shown again and again.
class TfrmPrintSettings : public QDialog {
    Q_OBJECT

public:
    TfrmPrintSettings(ProgramSettings& settings, QWidget* parent);

    // Shows the window centred over `owner`, filled from freshly loaded settings.
    void showOver(QWidget* owner);

    void FormShow();
    void cmbPrinterChange();
    void btnBrowseFolderClick();
    void btnPrintAlignmentClick();
    void btnSaveClick();
    void btnCancelClick();

private:
    // The window's choice written into a settings record.
    void applyTo(TSettingsRecord& settings) const;

    ProgramSettings& m_settings;
    QComboBox* m_cmbPrinter = nullptr;
    QLineEdit* m_edtPrintFolder = nullptr;
    QPushButton* m_btnBrowseFolder = nullptr;
    QDoubleSpinBox* m_edtOffsetX = nullptr;
    QDoubleSpinBox* m_edtOffsetY = nullptr;
};
