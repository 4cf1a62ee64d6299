#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class TableCursor;

// The current row of a TableCursor as a one-row item model, so that a window binds its
// fields with QDataWidgetMapper:
//
//     CurrentRowModel model(cursor);
//     mapper.setModel(&model);
//     mapper.addMapping(edtName, model.column("Name"));
//     mapper.toFirst();
//
// Columns are the table's columns. Writing a value puts the row into edit mode when it is
// browsing (as a typed key does in a bound field) and goes into the cursor; it is stored when
// the row is posted or the cursor moves. Every change of the cursor's row is reported as a
// change of row 0, which makes the mapper refresh its widgets.
class CurrentRowModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit CurrentRowModel(TableCursor& cursor, QObject* parent = nullptr);

    int column(const QString& field) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void cursorChanged(const QString& field);

    QPointer<TableCursor> m_cursor;
};
