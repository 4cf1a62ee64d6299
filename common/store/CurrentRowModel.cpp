/*
 * Exposes the cursor's current row as row 0 of an item model. Reads and writes go straight to the
 * cursor by column number. The cursor's dataChanged signal is passed on as the model's
 * dataChanged, for one column or for the whole row. The cursor is held through a QPointer, so once
 * it is destroyed the model reports no rows or columns and refuses every write.
 */
#include "store/CurrentRowModel.h"

#include "store/TableCursor.h"

CurrentRowModel::CurrentRowModel(TableCursor& cursor, QObject* parent)
    : QAbstractTableModel(parent), m_cursor(&cursor) {
    connect(&cursor, &TableCursor::dataChanged, this, &CurrentRowModel::cursorChanged);
}

int CurrentRowModel::column(const QString& field) const {
    return m_cursor ? m_cursor->schema().indexOf(field) : -1;
}

int CurrentRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_cursor ? 0 : 1;
}

int CurrentRowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_cursor ? 0 : static_cast<int>(m_cursor->schema().fields.size());
}

QVariant CurrentRowModel::data(const QModelIndex& index, int role) const {
    if (!m_cursor || !index.isValid() || index.row() != 0 ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_cursor->fieldValue(index.column());
}

bool CurrentRowModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // A cursor that is not open takes no value, and the mapper's write returns false.
    if (!m_cursor || !index.isValid() || index.row() != 0 || role != Qt::EditRole ||
        !m_cursor->isOpen())
        return false;
    // The mapper writes back unchanged fields too; they do not start an edit.
    m_cursor->editFieldValue(index.column(), value);
    return true;
}

// Whether a column can be edited comes from its field type: auto-increment columns stay read-only.
Qt::ItemFlags CurrentRowModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_cursor && m_cursor->schema().fields[static_cast<std::size_t>(index.column())].type !=
                        FieldType::AutoInc)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant CurrentRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!m_cursor || orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return {};
    return m_cursor->schema().fields[static_cast<std::size_t>(section)].name;
}

void CurrentRowModel::cursorChanged(const QString& field) {
    // An empty field name stands for the whole row, so every column from 0 to the last is marked
    // changed.
    if (field.isEmpty()) {
        emit dataChanged(index(0, 0), index(0, columnCount() - 1));
        return;
    }
    const int c = column(field);
    emit dataChanged(index(0, c), index(0, c));
}
