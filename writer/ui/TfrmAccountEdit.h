#pragma once

#include <QDialog>
#include <QHash>
#include <QVariant>

class ClickLabel;
class CurrentRowModel;
class QCheckBox;
class QDataWidgetMapper;
class QLabel;
class QLineEdit;
class TDataModule1;
class TfrmCheckHelp;

// "Bank and Account Information": every field edits the current account row, bound to it with
// CurrentRowModel and a QDataWidgetMapper, and the check face follows each change.
class TfrmAccountEdit : public QDialog {
    Q_OBJECT

public:
    // Shown under the account number while the account's MICR line is too long.
    static const QString MicrTooLongWarning;

    explicit TfrmAccountEdit(QWidget* parent = nullptr);

    // The data module and the help window are made after this window.
    void setDataModule(TDataModule1* dataModule);
    void setCheckHelp(TfrmCheckHelp* help) { m_help = help; }

    // The field of an account column ("RouteCode" gives edtRouteCode).
    QLineEdit* field(const QString& column) const { return m_fields.value(column); }
    bool routeCodeShownValid() const { return m_routeValid; }

    void Save();
    void SaveAndClose();
    void ClearGraphic();
    void PickSignatureGraphic();
    void RouteCodeExit();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // Hands a value to the current account row, as a bound field does.
    void setRowValue(const QString& column, const QVariant& value);
    QLineEdit* addField(const QString& column, QLineEdit* edit = nullptr);

    TDataModule1* m_data = nullptr;
    CurrentRowModel* m_model = nullptr;
    QDataWidgetMapper* m_mapper = nullptr;
    TfrmCheckHelp* m_help = nullptr;
    QHash<QString, QLineEdit*> m_fields;
    QLabel* dbID = nullptr;
    QLabel* lblMicrWarning = nullptr;
    ClickLabel* imgSignatureGraphic = nullptr;
    QCheckBox* chkShowSignatureGraphic = nullptr;
    bool m_routeValid = true;
};
