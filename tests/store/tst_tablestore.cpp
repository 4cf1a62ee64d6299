#include "TestSupport.h"
#include "core/DataFolder.h"
#include "core/Error.h"
#include "store/CurrentRowModel.h"
#include "store/Database.h"
#include "store/TableCursor.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
using TestSupport::errorOf;

qint64 scalar(Database& db, const QString& sql) {
    QSqlQuery q(db.connection());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// Appends received checks with these dispositions; returns their IDs.
QList<qint64> addChecks(TableCursor& c, const QList<int>& dispositions) {
    QList<qint64> ids;
    for (int d : dispositions) {
        c.Append();
        c.SetFieldValue("Name", QStringLiteral("Payee %1").arg(ids.size() + 1));
        c.SetFieldValue("Disposition", d);
        c.Post();
        ids.append(c.FieldValue("ID").toLongLong());
    }
    return ids;
}

void useUnprintedFilter(TableCursor& c) {
    c.SetFilter(QStringLiteral("Disposition = 0"));
    c.SetFilterHook([](const QSqlRecord& row) { return row.value("Disposition").toInt() == 0; });
    c.SetFiltered(true);
}

void markPrinted(TableCursor& c) {
    c.Edit();
    c.SetFieldValue("Disposition", 1);
    c.SetFieldValue("DispositionTimestamp", QDateTime(QDate(2024, 3, 1), QTime(9, 30)));
    c.Post();
}
} // namespace

class TestTableStore : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        m_db = std::make_unique<Database>(m_dir.filePath(QStringLiteral("%1.sqlite").arg(++m_n)));
    }
    void cleanup() { m_db.reset(); }

    void schemaIsCreatedOnFirstOpen() {
        Database& db = *m_db;
        QCOMPARE(scalar(db, "PRAGMA user_version"), qint64(Schema::version));
        QSqlQuery q(db.connection());
        QVERIFY(q.exec("PRAGMA journal_mode") && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
        const QFileDevice::Permissions mode = QFileInfo(db.filePath()).permissions();
        QVERIFY(mode.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(int(mode & 0x00FF), 0); // 0600: nobody else reads the checks

        QVERIFY(q.exec("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                       "'sqlite_%' ORDER BY name"));
        QStringList tables;
        while (q.next())
            tables << q.value(0).toString();
        QCOMPARE(tables, QStringList({"Account", "Check", "CheckRecv", "KeptCount"}));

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

        QVERIFY(q.exec("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                       "'CheckRecv' AND sql IS NOT NULL ORDER BY name"));
        QStringList indexes;
        while (q.next())
            indexes << q.value(0).toString();
        QCOMPARE(indexes, QStringList({"idxCheck", "idxDisposition", "idxGUID", "idxName"}));

        // Opening again finds everything in place; the old name of a table still opens it.
        m_db.reset();
        Database again(m_dir.filePath(QStringLiteral("%1.sqlite").arg(m_n)));
        TableCursor t(again, "CheckRecv.DB");
        t.Open();
        QCOMPARE(t.tableName(), QStringLiteral("CheckRecv"));
        QCOMPARE(errorOf([&] { TableCursor fee(again, "Fee.db"); }),
                 QStringLiteral("Table does not exist: Fee.db"));
    }

    void idIsReadableRightAfterPost() {
        TableCursor t(*m_db, "Account");
        t.Open();
        t.Append();
        QVERIFY(t.FieldValue("ID").isNull());
        t.SetFieldValue("AccountName1", "First");
        t.Post();
        const qint64 first = t.FieldValue("ID").toLongLong();
        QVERIFY(first > 0);
        QCOMPARE(first, scalar(*m_db, "SELECT MAX(ID) FROM Account"));
        t.Append();
        t.SetFieldValue("AccountName1", "Second");
        t.Post();
        QVERIFY(t.FieldValue("ID").toLongLong() > first);
        QCOMPARE(t.RecNo(), 2);
        QCOMPARE(t.RecordCount(), 2);
        QCOMPARE(errorOf([&] {
                     t.Edit();
                     t.SetFieldValue("ID", 7);
                 }),
                 QStringLiteral("Field 'ID' cannot be modified"));
    }

    void textIsCutOnWrite_data() {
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
        for (int i = 0; i < 300; ++i)
            text += QChar(u'a' + i % 26);
        TableCursor t(*m_db, table);
        t.Open();
        t.Append();
        t.SetFieldValue(field, text);
        QCOMPARE(t.FieldValue(field).toString(), text.left(size));
        t.Post();
        QSqlQuery q(m_db->connection());
        QVERIFY(q.exec(QStringLiteral("SELECT \"%1\" FROM \"%2\"").arg(field, table)) && q.next());
        QCOMPARE(q.value(0).toString(), text.left(size));
    }

    void valuesKeepTheirTypes() {
        TableCursor t(*m_db, "CheckRecv");
        t.Open();
        t.Append();
        const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
        t.SetFieldValue("CheckAmount", qlonglong(123456789012345));
        t.SetFieldValue("CheckDate", QDate(2024, 2, 29));
        t.SetFieldValue("DispositionTimestamp", stamp);
        t.SetFieldValue("SignatureGraphic", QByteArray("BM\0\x01", 4));
        t.SetFieldValue("CheckNumber", 2147483647);
        t.Post();
        t.Close();
        t.Open();
        QCOMPARE(t.FieldValue("CheckAmount").toLongLong(), qlonglong(123456789012345));
        QCOMPARE(t.FieldValue("CheckDate").toDate(), QDate(2024, 2, 29));
        QCOMPARE(t.FieldValue("DispositionTimestamp").toDateTime(), stamp);
        QCOMPARE(t.FieldValue("SignatureGraphic").toByteArray(), QByteArray("BM\0\x01", 4));
        QCOMPARE(t.FieldValue("CheckNumber").toInt(), 2147483647);
        QVERIFY(t.IsNull("ConfirmationTimestamp"));
        QVERIFY(t.IsNull("Disposition"));

        TableCursor a(*m_db, "Account");
        a.Open();
        a.Append();
        a.SetFieldValue("ShowSignatureGraphic", false);
        a.Post();
        QCOMPARE(a.FieldValue("ShowSignatureGraphic").typeId(), QMetaType::Bool);
        QVERIFY(!a.IsNull("ShowSignatureGraphic"));
        QVERIFY(!a.FieldValue("ShowSignatureGraphic").toBool());
        a.Edit();
        QCOMPARE(errorOf([&] {
                     t.Edit();
                     t.SetFieldValue("Disposition", 40000);
                 }),
                 QStringLiteral("'40000' is not a valid value for field 'Disposition'"));
    }

    void movesOnAnEmptyTable() {
        TableCursor t(*m_db, "Check");
        QSignalSpy changed(&t, &TableCursor::dataChanged);
        t.Open();
        QCOMPARE(changed.count(), 1);
        QVERIFY(t.IsEmpty() && t.Bof() && t.Eof());
        t.First();
        t.Next();
        t.Prior();
        t.Last();
        QVERIFY(t.IsEmpty() && t.Bof() && t.Eof());
        QCOMPARE(t.RecNo(), 0);
        QCOMPARE(t.RecordCount(), 0);
        QVERIFY(t.FieldValue("CheckNumber").isNull());
        QCOMPARE(errorOf([&] { t.Delete(); }),
                 QStringLiteral("Cannot perform this operation on an empty dataset"));
        // Edit on an empty table starts a new row.
        t.Edit();
        QCOMPARE(t.state(), TableCursor::State::Insert);
        t.SetFieldValue("CheckNumber", 101);
        t.Next(); // moving saves it
        QCOMPARE(t.state(), TableCursor::State::Browse);
        QCOMPARE(t.RecordCount(), 1);
        QCOMPARE(t.FieldValue("CheckNumber").toInt(), 101);
    }

    void movesStayAtTheEnds() {
        TableCursor t(*m_db, "CheckRecv");
        t.Open();
        const QList<qint64> ids = addChecks(t, {0, 0, 0});
        QSignalSpy changed(&t, &TableCursor::dataChanged);
        t.First();
        QVERIFY(t.Bof() && !t.Eof());
        QCOMPARE(t.RecNo(), 1);
        t.Prior();
        QCOMPARE(t.CurrentId(), ids[0]);
        QVERIFY(t.Bof());
        for (int i = 0; i < 5; ++i)
            t.Next();
        QCOMPARE(t.CurrentId(), ids[2]);
        QCOMPARE(t.RecNo(), 3);
        QVERIFY(t.Eof() && !t.Bof());
        QCOMPARE(changed.count(), 3); // first, and two real moves; staying put is no change
        t.Prior();
        QCOMPARE(t.RecNo(), 2);
        QVERIFY(!t.Eof() && !t.Bof());
        t.Last();
        QVERIFY(t.Eof());
        QCOMPARE(t.RecNo(), 3);
        QVERIFY(t.MoveToId(ids[1]));
        QCOMPARE(t.RecNo(), 2);
    }

    void filterOnAndOff() {
        TableCursor t(*m_db, "CheckRecv");
        t.Open();
        const QList<qint64> ids = addChecks(t, {0, 1, 0, 1, 0});
        QCOMPARE(t.RecordCount(), 5);
        useUnprintedFilter(t);
        QCOMPARE(t.RecordCount(), 3);
        t.First();
        QList<qint64> seen;
        while (true) {
            QCOMPARE(t.RecNo(), seen.size() + 1);
            seen << t.CurrentId();
            if (t.FieldValue("Disposition").toInt() != 0)
                QFAIL("a printed check is visible");
            t.Next();
            if (t.Eof())
                break;
        }
        QCOMPARE(seen, QList<qint64>({ids[0], ids[2], ids[4]}));

        // The hook narrows what the expression lets through.
        t.SetFilterHook([](const QSqlRecord& row) {
            return row.value("Disposition").toInt() == 0 &&
                   row.value("Name").toString() != "Payee 3";
        });
        QCOMPARE(t.RecordCount(), 2);
        t.Last();
        QCOMPARE(t.RecNo(), 2);
        QCOMPARE(t.CurrentId(), ids[4]);
        t.Prior();
        QCOMPARE(t.CurrentId(), ids[0]);

        t.SetFiltered(false);
        QCOMPARE(t.RecordCount(), 5);
        QCOMPARE(t.CurrentId(), ids[0]); // still visible: stays
        t.Last();
        QCOMPARE(t.RecNo(), 5);
    }

    // The print run: each posted check leaves the unprinted view and the view moves on.
    void rowLeavesTheUnprintedViewOnPost() {
        TableCursor table(*m_db, "CheckRecv");
        table.Open();
        const QList<qint64> ids = addChecks(table, {0, 0, 1, 0});
        TableCursor view(*m_db, "CheckRecv");
        view.SetFilter(QStringLiteral("Disposition = 0"));
        view.SetFiltered(true);
        view.Open();
        useUnprintedFilter(table);
        table.First();
        QCOMPARE(view.RecordCount(), 3);
        QCOMPARE(table.RecordCount(), 3);

        QCOMPARE(view.CurrentId(), ids[0]);
        markPrinted(view);
        QCOMPARE(view.CurrentId(), ids[1]);
        QCOMPARE(view.RecNo(), 1);
        QCOMPARE(view.RecordCount(), 2);
        QVERIFY(!view.Eof());
        QCOMPARE(table.RecordCount(), 2);    // the other cursor keeps count
        QCOMPARE(table.CurrentId(), ids[1]); // its row left its filter too

        int printed = 1;
        while (!view.Eof()) {
            markPrinted(view);
            QVERIFY(++printed <= 3);
        }
        QCOMPARE(printed, 3);
        QVERIFY(view.IsEmpty());
        QCOMPARE(view.RecordCount(), 0);
        QCOMPARE(table.RecordCount(), 0);
        table.SetFiltered(false);
        QCOMPARE(table.RecordCount(), 4);
        QCOMPARE(scalar(*m_db, "SELECT COUNT(*) FROM CheckRecv WHERE Disposition = 1"), 4);
    }

    void lastRowLeavingStaysAtTheEnd() {
        TableCursor view(*m_db, "CheckRecv");
        view.SetFilter(QStringLiteral("Disposition = 0"));
        view.SetFiltered(true);
        view.Open();
        const QList<qint64> ids = addChecks(view, {0, 0, 0});
        view.Last();
        markPrinted(view);
        QCOMPARE(view.CurrentId(), ids[1]);
        QVERIFY(view.Eof());
        QCOMPARE(view.RecNo(), 2);
        QCOMPARE(view.RecordCount(), 2);
        view.First();
        view.Delete();
        QCOMPARE(view.CurrentId(), ids[1]);
        QCOMPARE(view.RecNo(), 1);
        QCOMPARE(view.RecordCount(), 1);
    }

    void cancelKeepsTheStoredRow() {
        TableCursor t(*m_db, "CheckRecv");
        t.Open();
        const QList<qint64> ids = addChecks(t, {0});
        t.Edit();
        t.SetFieldValue("Name", "Changed");
        QCOMPARE(t.FieldValue("Name").toString(), QStringLiteral("Changed"));
        t.Cancel();
        QCOMPARE(t.FieldValue("Name").toString(), QStringLiteral("Payee 1"));
        t.Append();
        t.Cancel();
        QCOMPARE(t.CurrentId(), ids[0]);
        QCOMPARE(t.RecordCount(), 1);
        QCOMPARE(errorOf([&] { t.SetFieldValue("Name", "x"); }),
                 QStringLiteral("Dataset not in edit or insert mode"));
    }

    void currentRowModelFollowsTheCursor() {
        TableCursor t(*m_db, "CheckRecv");
        t.Open();
        addChecks(t, {0, 0});
        t.First();
        CurrentRowModel model(t);
        const int name = model.column("Name");
        QCOMPARE(model.data(model.index(0, name)).toString(), QStringLiteral("Payee 1"));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        t.Next();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.data(model.index(0, name)).toString(), QStringLiteral("Payee 2"));
        // Typing into a bound field edits the row; moving stores it.
        QVERIFY(model.setData(model.index(0, name), QStringLiteral("Typed")));
        QCOMPARE(t.state(), TableCursor::State::Edit);
        t.First();
        t.Next();
        QCOMPARE(t.FieldValue("Name").toString(), QStringLiteral("Typed"));
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    }

    // What only reads, reads: through a const cursor nothing moves, posts or drops an edit, and
    // no window is told of a change.
    void constCallsLeaveTheCursorAlone() {
        TableCursor t(*m_db, "CheckRecv");
        t.Open();
        const QList<qint64> ids = addChecks(t, {0, 1, 0});
        useUnprintedFilter(t);
        t.Last();
        t.Edit();
        t.SetFieldValue("Name", "Typed");
        QSignalSpy changed(&t, &TableCursor::dataChanged);
        QSignalSpy stateChanged(&t, &TableCursor::stateChanged);
        const TableCursor& reader = t;
        QCOMPARE(reader.RecordCount(), 2);
        QCOMPARE(reader.RecNo(), 2);
        QCOMPARE(reader.FieldValue("Name").toString(), QStringLiteral("Typed"));
        QCOMPARE(reader.Record().value("Name").toString(), QStringLiteral("Typed"));
        QVERIFY(!reader.IsEmpty());
        QVERIFY(reader.Modified());
        QCOMPARE(reader.CurrentId(), ids[2]);
        QCOMPARE(reader.state(), TableCursor::State::Edit);
        QVERIFY(reader.Eof());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(stateChanged.count(), 0);
    }

    // A value handed over as a bound field hands it: the same value starts no edit, another
    // puts the row into edit mode; an empty table gets its first row.
    void editFieldValueEditsOnlyOnAChange() {
        TableCursor t(*m_db, "CheckRecv");
        t.Open();
        QSignalSpy posting(&t, &TableCursor::aboutToPost);
        t.editFieldValue("Name", QStringLiteral("First payee"));
        QCOMPARE(t.state(), TableCursor::State::Insert);
        t.Post();
        t.editFieldValue("Name", QStringLiteral("First payee"));
        QCOMPARE(t.state(), TableCursor::State::Browse);
        t.editFieldValue("Name", QStringLiteral("Renamed"));
        QCOMPARE(t.state(), TableCursor::State::Edit);
        t.Post();
        QCOMPARE(t.RecordCount(), 1);
        QCOMPARE(t.FieldValue("Name").toString(), QStringLiteral("Renamed"));
        // Only a post that stores an edit announces it, so a data module can complete the row.
        t.Post();
        QCOMPARE(posting.count(), 2);
    }

    // Row numbers and counts stay right on a large table without reading it all.
    void largeTable() {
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
        view.SetFilter(QStringLiteral("Disposition = 0"));
        view.SetFiltered(true);
        view.Open();
        QCOMPARE(view.RecordCount(), rows / 2);
        view.Last();
        QCOMPARE(view.RecNo(), rows / 2);
        view.Prior();
        QCOMPARE(view.RecNo(), rows / 2 - 1);
        view.First();
        for (int i = 0; i < 200; ++i) {
            QCOMPARE(view.RecNo(), 1);
            QCOMPARE(view.FieldValue("Name").toString(), QStringLiteral("Payee %1").arg(2 * i));
            markPrinted(view);
        }
        QCOMPARE(view.RecordCount(), rows / 2 - 200);
        QCOMPARE(view.RecNo(), 1);
        view.Last();
        QCOMPARE(view.RecNo(), rows / 2 - 200);
    }

    // A delete the store refuses leaves the row, and the edit of it with what was typed.
    void failedDeleteKeepsTheEdit() {
        TableCursor t(*m_db, "CheckRecv");
        t.Open();
        const QList<qint64> ids = addChecks(t, {0, 0});
        QSqlQuery q(m_db->connection());
        QVERIFY(q.exec("CREATE TRIGGER keep BEFORE DELETE ON \"CheckRecv\" "
                       "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
        QVERIFY(t.MoveToId(ids.first()));
        t.Edit();
        t.SetFieldValue("Name", QStringLiteral("Typed"));
        QVERIFY(errorOf([&] { t.Delete(); }).contains(QStringLiteral("kept")));
        QCOMPARE(t.state(), TableCursor::State::Edit);
        QCOMPARE(t.FieldValue("Name").toString(), QStringLiteral("Typed"));
        QCOMPARE(t.RecordCount(), 2);

        QVERIFY(q.exec("DROP TRIGGER keep"));
        t.Post();
        QCOMPARE(scalar(*m_db, "SELECT COUNT(*) FROM \"CheckRecv\" WHERE \"Name\" = 'Typed'"), 1);
        t.Delete();
        QCOMPARE(t.RecordCount(), 1);
        QCOMPARE(t.CurrentId(), ids.last());
    }

    // The number of unprinted checks is kept by the database: exact after every insert, print
    // and delete (whichever connection writes), and what the unprinted view reports without
    // counting its rows. A database from before the count gets it when opened.
    void unprintedCountIsKept() {
        TableCursor table(*m_db, "CheckRecv");
        table.Open();
        const QList<qint64> ids = addChecks(table, {0, 1, 0, 0, 1});
        const auto counted = [this] {
            return scalar(*m_db, "SELECT COUNT(*) FROM CheckRecv WHERE Disposition = 0");
        };
        const auto kept = [this] {
            return m_db->keptCount(QStringLiteral("CheckRecv.DB"), Schema::kCheckRecvUnprinted)
                .value_or(-1);
        };
        QCOMPARE(kept(), 3);
        table.First();
        markPrinted(table);
        QCOMPARE(kept(), 2);
        {
            // Another connection, as the other program or an older version writes.
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(m_db->filePath());
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY(q.exec("INSERT INTO CheckRecv (Name, Disposition) VALUES ('x', 0), ('y', "
                           "NULL), ('z', 2)"));
            QVERIFY(q.exec(QStringLiteral("DELETE FROM CheckRecv WHERE ID = %1").arg(ids[2])));
            QVERIFY(q.exec(
                QStringLiteral("UPDATE CheckRecv SET Disposition = 0 WHERE ID = %1").arg(ids[1])));
            QVERIFY(q.exec("UPDATE CheckRecv SET Disposition = 0 WHERE Name = 'y'"));
            QVERIFY(q.exec("UPDATE CheckRecv SET Name = 'w' WHERE Disposition = 0"));
        }
        QSqlDatabase::removeDatabase("other");
        QCOMPARE(kept(), counted());
        QCOMPARE(kept(), 4);

        // The view's count is the kept one: a count set aside shows through.
        QSqlQuery q(m_db->connection());
        QVERIFY(q.exec("UPDATE KeptCount SET Rows = 777"));
        TableCursor view(*m_db, "CheckRecv");
        view.SetFilter(Schema::kCheckRecvUnprinted);
        view.SetFiltered(true);
        view.Open();
        QCOMPARE(view.RecordCount(), 777);

        // Without the count (an older database), opening counts once and keeps it from then on.
        QVERIFY(q.exec("DROP TABLE KeptCount"));
        QVERIFY(q.exec("DROP TRIGGER trgUnprintedInsert"));
        q.finish();
        view.Close();
        table.Close();
        const QString path = m_db->filePath();
        m_db.reset();
        m_db = std::make_unique<Database>(path);
        QCOMPARE(kept(), 4);
        QVERIFY(QSqlQuery(m_db->connection())
                    .exec("INSERT INTO CheckRecv (Name, Disposition) VALUES ('v', 0)"));
        QCOMPARE(kept(), 5);
        QCOMPARE(kept(), counted());
    }

    void dataFolderFollowsNorvaneHome() {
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
            t.Open();
            QVERIFY(t.IsEmpty());
        }
        qunsetenv("NORVANE_HOME");
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
    int m_n = 0;
};

QTEST_GUILESS_MAIN(TestTableStore)
#include "tst_tablestore.moc"
