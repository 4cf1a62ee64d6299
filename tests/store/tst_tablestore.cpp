/*
 * Tests the SQLite table layer. Database opens or creates a file with its schema. TableCursor
 * walks one table with a current row, browse/edit/insert states, and an optional filter made of an
 * SQL expression plus a row hook. CurrentRowModel exposes the cursor's current row to item views.
 * init gives every test function a new numbered database file and cleanup closes it, so tests
 * never share rows. Several tests open two cursors on one table, or a raw second connection, to
 * show how counts and positions follow writes made elsewhere.
 */
#include "TestSupport.h"
#include "core/DataFolder.h"
#include "core/Error.h"
#include "store/CurrentRowModel.h"
#include "store/Database.h"
#include "store/TableCursor.h"
#include "store/TableSchema.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
using TestSupport::errorOf;

// Returns the first column of the first row, or -1 when the query fails or returns no row; a NULL
// result converts to 0.
qint64 scalar(Database& db, const QString& sql) {
    QSqlQuery q(db.connection());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// Appends received checks with these dispositions; returns their IDs.
QList<qint64> addChecks(TableCursor& c, const QList<int>& dispositions) {
    // Names run Payee 1, Payee 2, … in the order given, and each ID is read right after its post.
    QList<qint64> ids;
    for (int d : dispositions) {
        c.append();
        c.setFieldValue("Name", QStringLiteral("Payee %1").arg(ids.size() + 1));
        c.setFieldValue("Disposition", d);
        c.post();
        ids.append(c.fieldValue("ID").toLongLong());
    }
    return ids;
}

void useUnprintedFilter(TableCursor& c) {
    // Sets the expression and a hook testing the same condition row by row, then switches
    // filtering on.
    c.setFilter(QStringLiteral("Disposition = 0"));
    c.setFilterHook([](const QSqlRecord& row) { return row.value("Disposition").toInt() == 0; });
    c.setFiltered(true);
}

void markPrinted(TableCursor& c) {
    // Sets Disposition to 1 with a fixed time stamp; under an unprinted filter the posted row then
    // leaves the view.
    c.edit();
    c.setFieldValue("Disposition", 1);
    c.setFieldValue("DispositionTimestamp", QDateTime(QDate(2024, 3, 1), QTime(9, 30)));
    c.post();
}
} // namespace

class TestTableStore : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        // Numbers each file 1.sqlite, 2.sqlite, …, so a test can rebuild its own file's name from
        // m_n.
        m_db = std::make_unique<Database>(m_dir.filePath(QStringLiteral("%1.sqlite").arg(++m_n)));
    }
    // Destroying the Database here leaves the next init free to open a new file.
    void cleanup() { m_db.reset(); }

    void schemaIsCreatedOnFirstOpen() {
        Database& db = *m_db;
        // A new file gets the schema version in user_version, WAL journaling, owner-only
        // permissions, four tables, and CheckRecv's columns, types and named indexes.
        QCOMPARE(scalar(db, "PRAGMA user_version"), qint64(Schema::version));
        QSqlQuery q(db.connection());
        QVERIFY(q.exec("PRAGMA journal_mode") && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
        // The low byte of Qt's permission flags holds the group and other bits, so 0 there means
        // neither can read or write.
        const QFileDevice::Permissions mode = QFileInfo(db.filePath()).permissions();
        QVERIFY(mode.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(int(mode & 0x00FF), 0); // 0600: nobody else reads the checks

        // Names starting with sqlite_ are SQLite's own tables.
        QVERIFY(q.exec("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                       "'sqlite_%' ORDER BY name"));
        QStringList tables;
        while (q.next())
            tables << q.value(0).toString();
        QCOMPARE(tables, QStringList({"Account", "Check", "CheckRecv", "KeptCount"}));

        // In table_info, column 1 is the column name and column 2 its declared type.
        QVERIFY(q.exec("PRAGMA table_info(\"CheckRecv\")"));
        QStringList columns;
        QMap<QString, QString> types;
        while (q.next()) {
            columns << q.value(1).toString();
            types[q.value(1).toString()] = q.value(2).toString();
        }
        // The schema's 48 and the hidden "Copy" that keeps one row per check.
        QCOMPARE(columns.size(), 49);
        QCOMPARE(columns.first(), QStringLiteral("ID"));
        // Index 47 is the 48th column, the last of the schema's own.
        QCOMPARE(columns.at(47), QStringLiteral("AmountText"));
        QCOMPARE(columns.last(), Schema::kCheckRecvCopyColumn);
        QCOMPARE(types[Schema::kCheckRecvCopyColumn], QStringLiteral("INTEGER"));
        QCOMPARE(types["ID"], QStringLiteral("INTEGER"));
        QCOMPARE(types["Name"], QStringLiteral("VARCHAR(100)"));
        QCOMPARE(types["Disposition"], QStringLiteral("SMALLINT"));
        QCOMPARE(types["CheckAmount"], QStringLiteral("MONEY"));
        QCOMPARE(types["AccountState"], QStringLiteral("VARCHAR(20)"));
        QCOMPARE(types["AmountText"], QStringLiteral("VARCHAR(255)"));
        QCOMPARE(types["SignatureGraphic"], QStringLiteral("BLOB"));

        // sql IS NOT NULL leaves out the indexes SQLite creates by itself for constraints.
        QVERIFY(q.exec("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                       "'CheckRecv' AND sql IS NOT NULL ORDER BY name"));
        QStringList indexes;
        while (q.next())
            indexes << q.value(0).toString();
        QCOMPARE(indexes, QStringList({"idxCheck", "idxDisposition", "idxGUID", "idxName"}));

        // Opening again finds everything in place; the old name of a table still opens it.
        m_db.reset();
        // Reopens the same file through m_n. "CheckRecv.DB" resolves to the CheckRecv table, and a
        // name with no table throws from the constructor.
        Database again(m_dir.filePath(QStringLiteral("%1.sqlite").arg(m_n)));
        TableCursor t(again, "CheckRecv.DB");
        t.open();
        QCOMPARE(t.tableName(), QStringLiteral("CheckRecv"));
        QCOMPARE(errorOf([&] { TableCursor fee(again, "Fee.db"); }),
                 QStringLiteral("Table does not exist: Fee.db"));
    }

    void idIsReadableRightAfterPost() {
        // ID is NULL while inserting and filled in by post with the new key, equal to MAX(ID). The
        // second row gets a larger key and becomes row 2 of 2. Once a row is stored, its ID cannot
        // be set.
        TableCursor t(*m_db, "Account");
        t.open();
        t.append();
        QVERIFY(t.fieldValue("ID").isNull());
        t.setFieldValue("AccountName1", "First");
        t.post();
        const qint64 first = t.fieldValue("ID").toLongLong();
        QVERIFY(first > 0);
        QCOMPARE(first, scalar(*m_db, "SELECT MAX(ID) FROM Account"));
        t.append();
        t.setFieldValue("AccountName1", "Second");
        t.post();
        QVERIFY(t.fieldValue("ID").toLongLong() > first);
        QCOMPARE(t.recNo(), 2);
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(errorOf([&] {
                     t.edit();
                     t.setFieldValue("ID", 7);
                 }),
                 QStringLiteral("Field 'ID' cannot be modified"));
    }

    void textIsCutOnWrite_data() {
        // Each row names a text column and its declared length; the test checks both the cursor's
        // value and what the database holds.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("size");
        QTest::newRow("CheckRecv.Name") << "CheckRecv"
                                        << "Name" << 100;
        QTest::newRow("CheckRecv.AccountZip") << "CheckRecv"
                                              << "AccountZip" << 15;
        QTest::newRow("CheckRecv.AmountText") << "CheckRecv"
                                              << "AmountText" << 255;
        QTest::newRow("Check.GUID") << "Check"
                                    << "GUID" << 38;
        QTest::newRow("Account.AccountState") << "Account"
                                              << "AccountState" << 20;
    }

    void textIsCutOnWrite() {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(int, size);
        QString text;
        // 300 letters cycling through a to z, longer than every size listed, so every value is
        // cut.
        for (int i = 0; i < 300; ++i)
            text += QChar(u'a' + i % 26);
        TableCursor t(*m_db, table);
        t.open();
        t.append();
        t.setFieldValue(field, text);
        QCOMPARE(t.fieldValue(field).toString(), text.left(size));
        t.post();
        QSqlQuery q(m_db->connection());
        QVERIFY(q.exec(QStringLiteral("SELECT \"%1\" FROM \"%2\"").arg(field, table)) && q.next());
        QCOMPARE(q.value(0).toString(), text.left(size));
    }

    void valuesKeepTheirTypes() {
        // A 64-bit money amount, a leap day, a time stamp with milliseconds, binary data with a
        // zero byte and the largest int all come back unchanged after close and open. Columns that
        // were never set read as null.
        TableCursor t(*m_db, "CheckRecv");
        t.open();
        t.append();
        const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
        t.setFieldValue("CheckAmount", qlonglong(123456789012345));
        t.setFieldValue("CheckDate", QDate(2024, 2, 29));
        t.setFieldValue("DispositionTimestamp", stamp);
        t.setFieldValue("SignatureGraphic", QByteArray("BM\0\x01", 4));
        t.setFieldValue("CheckNumber", 2147483647);
        t.post();
        t.close();
        t.open();
        QCOMPARE(t.fieldValue("CheckAmount").toLongLong(), qlonglong(123456789012345));
        QCOMPARE(t.fieldValue("CheckDate").toDate(), QDate(2024, 2, 29));
        QCOMPARE(t.fieldValue("DispositionTimestamp").toDateTime(), stamp);
        QCOMPARE(t.fieldValue("SignatureGraphic").toByteArray(), QByteArray("BM\0\x01", 4));
        QCOMPARE(t.fieldValue("CheckNumber").toInt(), 2147483647);
        QVERIFY(t.isNull("ConfirmationTimestamp"));
        QVERIFY(t.isNull("Disposition"));

        TableCursor a(*m_db, "Account");
        a.open();
        a.append();
        // A false Boolean is stored as a value rather than null, and it reads back typed as Bool.
        a.setFieldValue("ShowSignatureGraphic", false);
        a.post();
        QCOMPARE(a.fieldValue("ShowSignatureGraphic").typeId(), QMetaType::Bool);
        QVERIFY(!a.isNull("ShowSignatureGraphic"));
        QVERIFY(!a.fieldValue("ShowSignatureGraphic").toBool());
        a.edit();
        // Disposition is SMALLINT, and 40000 is refused with an error naming the value and the
        // field.
        QCOMPARE(errorOf([&] {
                     t.edit();
                     t.setFieldValue("Disposition", 40000);
                 }),
                 QStringLiteral("'40000' is not a valid value for field 'Disposition'"));
    }

    void storedDateTextsReadAsQtParsesThem_data() {
        // The rows include an impossible day, a one-digit month, a letter in the year, hour 24, a
        // missing millisecond part and a blank in place of T.
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<QString>("text");
        QTest::newRow("date") << false << "2024-02-29";
        QTest::newRow("no such day") << false << "2023-02-29";
        QTest::newRow("one-digit month") << false << "2024-2-09";
        QTest::newRow("letter in the year") << false << "20x4-02-09";
        QTest::newRow("date and time") << true << "2024-02-29T23:59:58.123";
        QTest::newRow("hour 24") << true << "2024-02-29T24:00:00.000";
        QTest::newRow("no milliseconds") << true << "2024-02-29T23:59:58";
        QTest::newRow("blank for T") << true << "2024-02-29 23:59:58.123";
    }
    void storedDateTextsReadAsQtParsesThem() {
        // Stored dates are read without Qt's format parser; the result stays the parser's.
        QFETCH(bool, withTime);
        QFETCH(QString, text);
        // The expected value comes from Qt's fromString with the fixed format. For "2023-02-29"
        // that date is invalid, since 2023 is no leap year, so typed must throw instead.
        const QVariant expected =
            withTime
                ? QVariant(QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")))
                : QVariant(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")));
        const FieldDef field{QStringLiteral("When"),
                             withTime ? FieldType::DateTime : FieldType::Date};
        QVariant got;
        // errorOf catches the throw, so on refused text got stays invalid and only the error is
        // checked.
        const QString error = errorOf([&] { got = field.typed(text); });
        if (withTime ? expected.toDateTime().isValid() : expected.toDate().isValid())
            QCOMPARE(got, expected);
        else
            QVERIFY(!error.isEmpty());
    }

    void movesOnAnEmptyTable() {
        TableCursor t(*m_db, "Check");
        // Opening emits dataChanged once. On an empty table, bof and eof are both true, every move
        // does nothing, recNo and recordCount are 0, and fields read null.
        QSignalSpy changed(&t, &TableCursor::dataChanged);
        t.open();
        QCOMPARE(changed.count(), 1);
        QVERIFY(t.isEmpty() && t.bof() && t.eof());
        t.first();
        t.next();
        t.prior();
        t.last();
        QVERIFY(t.isEmpty() && t.bof() && t.eof());
        QCOMPARE(t.recNo(), 0);
        QCOMPARE(t.recordCount(), 0);
        QVERIFY(t.fieldValue("CheckNumber").isNull());
        QCOMPARE(errorOf([&] { t.remove(); }),
                 QStringLiteral("Cannot perform this operation on an empty dataset"));
        // Edit on an empty table starts a new row.
        t.edit();
        QCOMPARE(t.state(), TableCursor::State::Insert);
        t.setFieldValue("CheckNumber", 101);
        t.next(); // moving saves it
        QCOMPARE(t.state(), TableCursor::State::Browse);
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.fieldValue("CheckNumber").toInt(), 101);
    }

    void movesStayAtTheEnds() {
        TableCursor t(*m_db, "CheckRecv");
        t.open();
        const QList<qint64> ids = addChecks(t, {0, 0, 0});
        // Counted only from here, after the three appends.
        QSignalSpy changed(&t, &TableCursor::dataChanged);
        t.first();
        QVERIFY(t.bof() && !t.eof());
        QCOMPARE(t.recNo(), 1);
        t.prior();
        QCOMPARE(t.currentId(), ids[0]);
        QVERIFY(t.bof());
        // Five nexts over three rows: two of them move, and three stay on row 3.
        for (int i = 0; i < 5; ++i)
            t.next();
        QCOMPARE(t.currentId(), ids[2]);
        QCOMPARE(t.recNo(), 3);
        QVERIFY(t.eof() && !t.bof());
        QCOMPARE(changed.count(), 3); // first, and two real moves; staying put is no change
        t.prior();
        QCOMPARE(t.recNo(), 2);
        QVERIFY(!t.eof() && !t.bof());
        t.last();
        QVERIFY(t.eof());
        QCOMPARE(t.recNo(), 3);
        // moveToId finds a row by its ID and reports whether it exists.
        QVERIFY(t.moveToId(ids[1]));
        QCOMPARE(t.recNo(), 2);
    }

    void filterOnAndOff() {
        TableCursor t(*m_db, "CheckRecv");
        t.open();
        // Dispositions 0,1,0,1,0 leave ids[0], ids[2] and ids[4] under the filter, numbered 1 to
        // 3.
        const QList<qint64> ids = addChecks(t, {0, 1, 0, 1, 0});
        QCOMPARE(t.recordCount(), 5);
        useUnprintedFilter(t);
        QCOMPARE(t.recordCount(), 3);
        t.first();
        QList<qint64> seen;
        while (true) {
            QCOMPARE(t.recNo(), seen.size() + 1);
            seen << t.currentId();
            if (t.fieldValue("Disposition").toInt() != 0)
                QFAIL("a printed check is visible");
            t.next();
            if (t.eof())
                break;
        }
        QCOMPARE(seen, QList<qint64>({ids[0], ids[2], ids[4]}));

        // The hook narrows what the expression lets through.
        t.setFilterHook([](const QSqlRecord& row) {
            return row.value("Disposition").toInt() == 0 &&
                   row.value("Name").toString() != "Payee 3";
        });
        // Payee 3 is ids[2], so only ids[0] and ids[4] remain, giving a count of 2.
        QCOMPARE(t.recordCount(), 2);
        t.last();
        QCOMPARE(t.recNo(), 2);
        QCOMPARE(t.currentId(), ids[4]);
        t.prior();
        QCOMPARE(t.currentId(), ids[0]);

        // Turning the filter off keeps the current row, which is still visible, and counts all
        // five rows.
        t.setFiltered(false);
        QCOMPARE(t.recordCount(), 5);
        QCOMPARE(t.currentId(), ids[0]); // still visible: stays
        t.last();
        QCOMPARE(t.recNo(), 5);
    }

    // The print run: each posted check leaves the unprinted view and the view moves on.
    void rowLeavesTheUnprintedViewOnPost() {
        // Two cursors on CheckRecv: view filters by expression only, table by expression and hook.
        // Dispositions 0,0,1,0 give three unprinted rows. Marking ids[0] printed through view
        // moves view to ids[1], still as row 1, and table, which sat on ids[0], moves to ids[1] as
        // well.
        TableCursor table(*m_db, "CheckRecv");
        table.open();
        const QList<qint64> ids = addChecks(table, {0, 0, 1, 0});
        TableCursor view(*m_db, "CheckRecv");
        view.setFilter(QStringLiteral("Disposition = 0"));
        view.setFiltered(true);
        view.open();
        useUnprintedFilter(table);
        table.first();
        QCOMPARE(view.recordCount(), 3);
        QCOMPARE(table.recordCount(), 3);

        QCOMPARE(view.currentId(), ids[0]);
        markPrinted(view);
        QCOMPARE(view.currentId(), ids[1]);
        QCOMPARE(view.recNo(), 1);
        QCOMPARE(view.recordCount(), 2);
        QVERIFY(!view.eof());
        QCOMPARE(table.recordCount(), 2);    // the other cursor keeps count
        QCOMPARE(table.currentId(), ids[1]); // its row left its filter too

        int printed = 1;
        // Each post takes the current row out of the view; the loop ends when the view reaches
        // eof, after the third print.
        while (!view.eof()) {
            markPrinted(view);
            QVERIFY(++printed <= 3);
        }
        QCOMPARE(printed, 3);
        QVERIFY(view.isEmpty());
        QCOMPARE(view.recordCount(), 0);
        QCOMPARE(table.recordCount(), 0);
        // Unfiltered, all four rows remain, and every one now has Disposition 1.
        table.setFiltered(false);
        QCOMPARE(table.recordCount(), 4);
        QCOMPARE(scalar(*m_db, "SELECT COUNT(*) FROM CheckRecv WHERE Disposition = 1"), 4);
    }

    void lastRowLeavingStaysAtTheEnd() {
        TableCursor view(*m_db, "CheckRecv");
        view.setFilter(QStringLiteral("Disposition = 0"));
        view.setFiltered(true);
        view.open();
        // Appending through the filtered view works because each new row has Disposition 0.
        const QList<qint64> ids = addChecks(view, {0, 0, 0});
        view.last();
        // When the last visible row leaves the filter, the cursor moves back to the new last row,
        // ids[1] as row 2, with eof set. Removing row 1 then leaves ids[1] as row 1.
        markPrinted(view);
        QCOMPARE(view.currentId(), ids[1]);
        QVERIFY(view.eof());
        QCOMPARE(view.recNo(), 2);
        QCOMPARE(view.recordCount(), 2);
        view.first();
        view.remove();
        QCOMPARE(view.currentId(), ids[1]);
        QCOMPARE(view.recNo(), 1);
        QCOMPARE(view.recordCount(), 1);
    }

    void cancelKeepsTheStoredRow() {
        TableCursor t(*m_db, "CheckRecv");
        t.open();
        const QList<qint64> ids = addChecks(t, {0});
        t.edit();
        t.setFieldValue("Name", "Changed");
        QCOMPARE(t.fieldValue("Name").toString(), QStringLiteral("Changed"));
        // cancel drops the typed name. Cancelling an append returns to the previous row without
        // adding one and leaves browse state, so setFieldValue then throws.
        t.cancel();
        QCOMPARE(t.fieldValue("Name").toString(), QStringLiteral("Payee 1"));
        t.append();
        t.cancel();
        QCOMPARE(t.currentId(), ids[0]);
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(errorOf([&] { t.setFieldValue("Name", "x"); }),
                 QStringLiteral("Dataset not in edit or insert mode"));
    }

    void currentRowModelFollowsTheCursor() {
        TableCursor t(*m_db, "CheckRecv");
        t.open();
        addChecks(t, {0, 0});
        t.first();
        // The model has a single row, the cursor's current one. Each cursor move emits the model's
        // dataChanged once.
        CurrentRowModel model(t);
        const int name = model.column("Name");
        QCOMPARE(model.data(model.index(0, name)).toString(), QStringLiteral("Payee 1"));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        t.next();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.data(model.index(0, name)).toString(), QStringLiteral("Payee 2"));
        // Typing into a bound field edits the row; moving stores it.
        QVERIFY(model.setData(model.index(0, name), QStringLiteral("Typed")));
        QCOMPARE(t.state(), TableCursor::State::Edit);
        // Moving away and back stores the edit that setData started.
        t.first();
        t.next();
        QCOMPARE(t.fieldValue("Name").toString(), QStringLiteral("Typed"));
        // Column 0 is not offered for editing.
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    }

    // What only reads, reads: through a const cursor nothing moves, posts or drops an edit, and
    // no window is told of a change.
    void constCallsLeaveTheCursorAlone() {
        TableCursor t(*m_db, "CheckRecv");
        t.open();
        const QList<qint64> ids = addChecks(t, {0, 1, 0});
        useUnprintedFilter(t);
        t.last();
        t.edit();
        t.setFieldValue("Name", "Typed");
        QSignalSpy changed(&t, &TableCursor::dataChanged);
        QSignalSpy stateChanged(&t, &TableCursor::stateChanged);
        // Every call below goes through a const reference. The spies, set up after the edit began,
        // must stay at zero, and the typed value still shows, with isModified true.
        const TableCursor& reader = t;
        QCOMPARE(reader.recordCount(), 2);
        QCOMPARE(reader.recNo(), 2);
        QCOMPARE(reader.fieldValue("Name").toString(), QStringLiteral("Typed"));
        QCOMPARE(reader.record().value("Name").toString(), QStringLiteral("Typed"));
        QVERIFY(!reader.isEmpty());
        QVERIFY(reader.isModified());
        QCOMPARE(reader.currentId(), ids[2]);
        QCOMPARE(reader.state(), TableCursor::State::Edit);
        QVERIFY(reader.eof());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(stateChanged.count(), 0);
    }

    // A value handed over as a bound field hands it: the same value starts no edit, another
    // puts the row into edit mode; an empty table gets its first row.
    void editFieldValueEditsOnlyOnAChange() {
        TableCursor t(*m_db, "CheckRecv");
        t.open();
        // Of the three posts below, the insert and the edit each emit aboutToPost; the third has
        // nothing to store.
        QSignalSpy posting(&t, &TableCursor::aboutToPost);
        t.editFieldValue("Name", QStringLiteral("First payee"));
        QCOMPARE(t.state(), TableCursor::State::Insert);
        t.post();
        // Handing over the value already stored leaves the cursor in browse.
        t.editFieldValue("Name", QStringLiteral("First payee"));
        QCOMPARE(t.state(), TableCursor::State::Browse);
        t.editFieldValue("Name", QStringLiteral("Renamed"));
        QCOMPARE(t.state(), TableCursor::State::Edit);
        t.post();
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.fieldValue("Name").toString(), QStringLiteral("Renamed"));
        // Only a post that stores an edit announces it, so a data module can complete the row.
        t.post();
        QCOMPARE(posting.count(), 2);
    }

    // Row numbers and counts stay right on a large table without reading it all.
    void largeTable() {
        // 100000 rows are inserted in one SQL transaction with Disposition alternating 0 and 1, so
        // the filter shows 50000 rows, the even-numbered payees.
        constexpr int rows = 100000;
        {
            QSqlDatabase c = m_db->connection();
            QVERIFY(c.transaction());
            QSqlQuery q(c);
            QVERIFY(q.prepare("INSERT INTO CheckRecv (Name, Disposition) VALUES (?, ?)"));
            for (int i = 0; i < rows; ++i) {
                q.addBindValue(QStringLiteral("Payee %1").arg(i));
                q.addBindValue(i % 2);
                QVERIFY(q.exec());
            }
            QVERIFY(c.commit());
        }
        TableCursor view(*m_db, "CheckRecv");
        view.setFilter(QStringLiteral("Disposition = 0"));
        view.setFiltered(true);
        view.open();
        QCOMPARE(view.recordCount(), rows / 2);
        view.last();
        QCOMPARE(view.recNo(), rows / 2);
        view.prior();
        QCOMPARE(view.recNo(), rows / 2 - 1);
        view.first();
        // Each print removes row 1 from the view, so the cursor stays at recNo 1 on the next even
        // payee: Payee 0, Payee 2, … up to Payee 398. The 200 prints leave 49800 rows.
        for (int i = 0; i < 200; ++i) {
            QCOMPARE(view.recNo(), 1);
            QCOMPARE(view.fieldValue("Name").toString(), QStringLiteral("Payee %1").arg(2 * i));
            markPrinted(view);
        }
        QCOMPARE(view.recordCount(), rows / 2 - 200);
        QCOMPARE(view.recNo(), 1);
        view.last();
        QCOMPARE(view.recNo(), rows / 2 - 200);
    }

    // A delete the store refuses leaves the row, and the edit of it with what was typed.
    void failedDeleteKeepsTheEdit() {
        TableCursor t(*m_db, "CheckRecv");
        t.open();
        const QList<qint64> ids = addChecks(t, {0, 0});
        QSqlQuery q(m_db->connection());
        // The trigger aborts every delete with the message 'kept', so remove fails.
        QVERIFY(q.exec("CREATE TRIGGER keep BEFORE DELETE ON \"CheckRecv\" "
                       "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
        QVERIFY(t.moveToId(ids.first()));
        t.edit();
        t.setFieldValue("Name", QStringLiteral("Typed"));
        QVERIFY(errorOf([&] { t.remove(); }).contains(QStringLiteral("kept")));
        // After the failure the cursor is still editing with the typed name, and both rows remain.
        QCOMPARE(t.state(), TableCursor::State::Edit);
        QCOMPARE(t.fieldValue("Name").toString(), QStringLiteral("Typed"));
        QCOMPARE(t.recordCount(), 2);

        QVERIFY(q.exec("DROP TRIGGER keep"));
        // With the trigger dropped, post stores the typed name and remove deletes ids[0], leaving
        // ids.last() current.
        t.post();
        QCOMPARE(scalar(*m_db, "SELECT COUNT(*) FROM \"CheckRecv\" WHERE \"Name\" = 'Typed'"), 1);
        t.remove();
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.currentId(), ids.last());
    }

    // The number of unprinted checks is kept by the database: exact after every insert, print
    // and delete (whichever connection writes), and what the unprinted view reports without
    // counting its rows. A database from before the count gets it when opened.
    void unprintedCountIsKept() {
        TableCursor table(*m_db, "CheckRecv");
        table.open();
        const QList<qint64> ids = addChecks(table, {0, 1, 0, 0, 1});
        // counted recounts the rows with SQL; kept reads the count Database keeps for the table
        // alias and the unprinted expression, or -1 when there is none.
        const auto counted = [this] {
            return scalar(*m_db, "SELECT COUNT(*) FROM CheckRecv WHERE Disposition = 0");
        };
        const auto kept = [this] {
            return m_db->keptCount(QStringLiteral("CheckRecv.DB"), Schema::kCheckRecvUnprinted)
                .value_or(-1);
        };
        // Dispositions 0,1,0,0,1 give three unprinted rows; printing the first one leaves two.
        QCOMPARE(kept(), 3);
        table.first();
        markPrinted(table);
        QCOMPARE(kept(), 2);
        {
            // Another connection, as the other program or an older version writes.
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(m_db->filePath());
            QVERIFY(other.open());
            QSqlQuery q(other);
            // Traced from 2: inserting x (0), y (NULL) and z (2) gives 3, deleting ids[2] gives 2,
            // setting ids[1] to 0 gives 3, and setting y to 0 gives 4. Renaming the unprinted rows
            // leaves 4.
            QVERIFY(q.exec("INSERT INTO CheckRecv (Name, Disposition) VALUES ('x', 0), ('y', "
                           "NULL), ('z', 2)"));
            QVERIFY(q.exec(QStringLiteral("DELETE FROM CheckRecv WHERE ID = %1").arg(ids[2])));
            QVERIFY(q.exec(
                QStringLiteral("UPDATE CheckRecv SET Disposition = 0 WHERE ID = %1").arg(ids[1])));
            QVERIFY(q.exec("UPDATE CheckRecv SET Disposition = 0 WHERE Name = 'y'"));
            QVERIFY(q.exec("UPDATE CheckRecv SET Name = 'w' WHERE Disposition = 0"));
        }
        // The connection name is removed only after `other` has gone out of scope, as QSqlDatabase
        // requires.
        QSqlDatabase::removeDatabase("other");
        QCOMPARE(kept(), counted());
        QCOMPARE(kept(), 4);

        // The view's count is the kept one: a count set aside shows through.
        QSqlQuery q(m_db->connection());
        // Setting the stored count to 777 shows that the filtered view takes recordCount from it
        // rather than counting rows.
        QVERIFY(q.exec("UPDATE KeptCount SET Rows = 777"));
        TableCursor view(*m_db, "CheckRecv");
        view.setFilter(Schema::kCheckRecvUnprinted);
        view.setFiltered(true);
        view.open();
        QCOMPARE(view.recordCount(), 777);

        // Without the count (an older database), opening counts once and keeps it from then on.
        QVERIFY(q.exec("DROP TABLE KeptCount"));
        QVERIFY(q.exec("DROP TRIGGER trgUnprintedInsert"));
        // Releases the query and closes both cursors before the Database is destroyed and reopened
        // on the same file.
        q.finish();
        view.close();
        table.close();
        const QString path = m_db->filePath();
        m_db.reset();
        // Reopening rebuilds the count from the rows, giving 4. From then on, an insert made
        // straight through SQL raises it to 5.
        m_db = std::make_unique<Database>(path);
        QCOMPARE(kept(), 4);
        QVERIFY(QSqlQuery(m_db->connection())
                    .exec("INSERT INTO CheckRecv (Name, Disposition) VALUES ('v', 0)"));
        QCOMPARE(kept(), 5);
        QCOMPARE(kept(), counted());
    }

    void dataFolderFollowsNorvaneHome() {
        // NORVANE_HOME sets the data folder. Its out, In and Done subfolders exist after the
        // folder calls, and a default Database opens Drafton.sqlite there with the schema in
        // place.
        const QString home = m_dir.filePath("home");
        qputenv("NORVANE_HOME", home.toLocal8Bit());
        QCOMPARE(DataFolder::outFolder(), home + "/out");
        QCOMPARE(DataFolder::inFolder(), home + "/In");
        QCOMPARE(DataFolder::doneFolder(), home + "/Done");
        for (const char* sub : {"out", "In", "Done"})
            QVERIFY(QFileInfo(home + '/' + sub).isDir());
        {
            Database db; // the alias "Drafton" in the data folder
            QCOMPARE(db.filePath(), home + "/Drafton.sqlite");
            TableCursor t(db, "Check");
            t.open();
            QVERIFY(t.isEmpty());
        }
        qunsetenv("NORVANE_HOME");
    }

private:
    QTemporaryDir m_dir;
    // Reset in cleanup; tests that reopen their file reset and replace it themselves.
    std::unique_ptr<Database> m_db;
    // Counts init calls and so numbers the current test's file.
    int m_n = 0;
};

// Runs without a GUI application, since no widget is created.
QTEST_GUILESS_MAIN(TestTableStore)
#include "tst_tablestore.moc"
