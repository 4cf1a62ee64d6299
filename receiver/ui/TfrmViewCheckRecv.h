#pragma once

#include <QWidget>
#include <memory>

class CurrentRowModel;
class Database;
class QDataWidgetMapper;
class QLabel;
class TableCursor;

// "CheckRecv Database": every column of the received checks, one row at a time, on its own
// cursor with a navigator bar. Opened on creation and again each time it is shown.
class TfrmViewCheckRecv : public QWidget {
    Q_OBJECT

public:
    TfrmViewCheckRecv(Database& db, QWidget* parent = nullptr);
    ~TfrmViewCheckRecv() override;

    TableCursor& cursor() { return *m_cursor; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPictures();

    std::unique_ptr<TableCursor> m_cursor;
    std::unique_ptr<CurrentRowModel> m_model;
    QDataWidgetMapper* m_mapper = nullptr;
    QLabel* m_front = nullptr;
    QLabel* m_reverse = nullptr;
};
