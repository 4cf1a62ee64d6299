/*
 * Tests CheckIntake and its helpers. CheckIntake reads one check file, compares the file's
 * recipient with the configured one, stores a row in the CheckRecv table through TdataCashel and
 * moves the file into the Done folder. The helpers are ArchiveCheckFile, InboxCheckFiles and
 * IsCheckFileArgument, and the database's rule against a second row for the same check is tested
 * too. Before each test, init builds a fresh temporary folder with In and Done, a fixed locale and
 * clock, and a new Database, data module and intake bound to them; cleanup tears them down in
 * reverse order. Failures are read as the message of the thrown Error.
 */
#include "CashelTestSupport.h"
#include "CheckIntake.h"
#include "TdataCashel.h"
#include "TestSupport.h"
#include "core/Error.h"
#include "numwords/NumWords.h"
#include "record/CheckFile.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sys/stat.h>

using namespace CashelTest;

namespace {
// kSent is the sending time written into the check, milliseconds included, which also shows in the
// file name; kNow is the receiver's fixed clock, which the stored DispositionTimestamp must equal.
const QDateTime kSent(QDate(2026, 12, 12), QTime(10, 30, 0, 250));
const QDateTime kNow(QDate(2026, 12, 13), QTime(9, 15, 30, 500));

// Wraps OpenCheck so a failing open yields the text of its error, for comparison with the expected
// message.
QString openError(CheckIntake& intake, const QString& path) {
    return TestSupport::errorOf([&] { intake.OpenCheck(path); });
}
} // namespace

class TestCashelIntake : public QObject {
    Q_OBJECT

private slots:
    // Objects are built in dependency order: the data module needs the database, and the intake
    // needs the data module and the Done folder; the clock is fixed before any of them so stored
    // timestamps equal kNow.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QDir(m_dir->path()).mkpath(QStringLiteral("In"));
        QDir(m_dir->path()).mkpath(QStringLiteral("Done"));
        m_locale = std::make_unique<TestSupport::ScopedLocale>(QStringLiteral("en_US"));
        m_clock = std::make_unique<TestSupport::ScopedClock>(kNow);
        m_db = std::make_unique<Database>(path(QStringLiteral("Drafton.sqlite")));
        m_data = std::make_unique<TdataCashel>(*m_db);
        m_intake = std::make_unique<CheckIntake>(*m_data, path(QStringLiteral("Done")));
        m_intake->setRecipient(kRecipient);
    }
    // Resets run in the reverse order of init so nothing outlives what it was built on, and the
    // temporary folder, which holds the database file, goes last.
    void cleanup() {
        m_intake.reset();
        m_data.reset();
        m_db.reset();
        m_clock.reset();
        m_locale.reset();
        m_dir.reset();
    }

    // Stores a check whose account carries a 120 by 40 bitmap, then checks every field of the
    // single stored row, including those that must stay null.
    void storesTheCheckAndArchivesTheFile() {
        AccountValues account = sampleAccount();
        account.SignatureGraphic = bitmap(120, 40);
        QString guid;
        const QString file = writeCheck(in(), kSent, sampleEditor(), account, &guid);

        // Once the open reports Stored, the file must be gone from In and present under its own
        // name in Done.
        QCOMPARE(m_intake->OpenCheck(file), CheckIntake::Outcome::Stored);
        QVERIFY(!QFile::exists(file));
        QVERIFY(QFile::exists(path(QStringLiteral("Done/")) + QFileInfo(file).fileName()));

        TableCursor& t = m_data->tblCheckRecv();
        QCOMPARE(t.recordCount(), 1);
        auto v = [&t](const char* f) { return t.fieldValue(QLatin1String(f)); };
        QCOMPARE(v("Name").toString(), QStringLiteral("Bob Payee"));
        QCOMPARE(v("EmailAddress1").toString(), kRecipient);
        QCOMPARE(v("CheckNumber").toInt(), 101);
        // CheckDate is the date written on the check, neither kSent nor kNow.
        QCOMPARE(v("CheckDate").toDate(), QDate(2026, 12, 10));
        QCOMPARE(v("CheckAmount").toLongLong(), 125000);
        QCOMPARE(v("CheckMemo1").toString(), QStringLiteral("Rent"));
        QCOMPARE(v("Disposition").toInt(), 0);
        QCOMPARE(v("GUID").toString(), guid);
        // The GUID is the one the writer returned; it must be braced upper-case hex in 8-4-4-4-12
        // groups.
        QVERIFY(
            QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
                .match(guid)
                .hasMatch());
        // DispositionTimestamp is the receiver's fixed clock, not the sending time.
        QCOMPARE(v("DispositionTimestamp").toDateTime(), kNow);
        QCOMPARE(v("AccountName1").toString(), QStringLiteral("Ada Payer"));
        QCOMPARE(v("AccountName2").toString(), QStringLiteral("Second Line"));
        QCOMPARE(v("AccountZip").toString(), QStringLiteral("62701"));
        QCOMPARE(v("AccountTelephone").toString(), QStringLiteral("555-0100"));
        QCOMPARE(v("BankBranch").toString(), QStringLiteral("Downtown"));
        QCOMPARE(v("BankAddress").toString(), QStringLiteral("2 Bank Road"));
        QCOMPARE(v("BankRouteCode").toString(), QStringLiteral("123456780"));
        QCOMPARE(v("BankAccountNumber").toString(), QStringLiteral("000123456"));
        QCOMPARE(v("BankNum1").toString(), QStringLiteral("12-3456"));
        QCOMPARE(v("Key").toString(), QStringLiteral("46368.43750-payee@example.com"));
        QCOMPARE(v("Signature").toString(), QLatin1String(kSignatureText));
        QCOMPARE(v("AmountText").toString(), QStringLiteral("Twelve and 050/100 Dollars"));
        QCOMPARE(v("SignatureGraphic").toByteArray(), account.SignatureGraphic);
        // These four columns must be null, not empty values.
        QVERIFY(v("SignatureBlob").isNull());
        QVERIFY(v("FrontPicture").isNull());
        QVERIFY(v("AccountEmailAddress").isNull());
        QVERIFY(v("ConfirmationTimestamp").isNull());
    }

    // With the sample account left as it is, the SignatureGraphic column is null rather than an
    // empty byte array.
    void checkWithoutPictureStoresNone() {
        const QString file = writeCheck(in(), kSent);
        m_intake->OpenCheck(file);
        QVERIFY(m_data->tblCheckRecv().fieldValue(QStringLiteral("SignatureGraphic")).isNull());
    }

    // Each row gives the configured recipient, one way of damaging the file, and the message the
    // open must fail with: a recipient other than the file's, an empty recipient or a changed
    // stamp in the name give the mismatch message, while a short, impossible, missing or
    // bad-picture file gives the unable-to-open message.
    void filesThatDoNotOpen_data() {
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        const QString mismatch = CheckIntake::AddressMismatchMessage;
        const QString unable = CheckIntake::UnableToOpenMessage;
        QTest::newRow("another recipient") << "someone@example.com"
                                           << "" << mismatch;
        QTest::newRow("no recipient configured") << ""
                                                 << "" << mismatch;
        QTest::newRow("renamed on the way") << kRecipient << "rename" << mismatch;
        QTest::newRow("short file") << kRecipient << "truncate" << unable;
        QTest::newRow("impossible stamp") << kRecipient << "badstamp" << unable;
        QTest::newRow("missing file") << kRecipient << "delete" << unable;
        QTest::newRow("not a bitmap") << kRecipient << "badpicture" << unable;
    }
    void filesThatDoNotOpen() {
        QFETCH(QString, recipient);
        QFETCH(QString, damage);
        QFETCH(QString, message);
        AccountValues account = sampleAccount();
        // 800 bytes of the letter x are not a bitmap, so the picture check must refuse the file.
        if (damage == QLatin1String("badpicture"))
            account.SignatureGraphic = QByteArray(800, 'x');
        QString file = writeCheck(in(), kSent, sampleEditor(), account);
        if (damage == QLatin1String("rename")) {
            // A second's difference in the stamp gives another key.
            QString renamed = file;
            // Only the name changes, and only its seconds digits, from 00 to 01; the contents stay
            // as written.
            renamed.replace(QStringLiteral(".103000250.$$$"), QStringLiteral(".103001250.$$$"));
            QVERIFY(QFile::rename(file, renamed));
            file = renamed;
        } else if (damage == QLatin1String("truncate")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // One byte short of TCheckFileRecord::Size is enough to be refused as a short file.
            QVERIFY(f.resize(TCheckFileRecord::Size - 1));
        } else if (damage == QLatin1String("badstamp")) {
            QString renamed = file;
            // The stamp's month digits become 13, which no date has.
            renamed.replace(QStringLiteral("20261212.103000250"),
                            QStringLiteral("20261312.103000250"));
            QVERIFY(QFile::rename(file, renamed));
            file = renamed;
        } else if (damage == QLatin1String("delete")) {
            QFile::remove(file);
        }
        m_intake->setRecipient(recipient);

        // A failed open stores no row, leaves the file where it was (only the deleted one is
        // absent) and puts nothing into Done.
        QCOMPARE(openError(*m_intake, file), message);
        QCOMPARE(m_data->tblCheckRecv().recordCount(), 0);
        QCOMPARE(QFile::exists(file), damage != QLatin1String("delete"));
        QVERIFY(FindFiles(path(QStringLiteral("Done")), QStringLiteral("*")).isEmpty());
    }

    // The recipient comparison ignores letter case.
    void recipientInCapitalsStillOpens() {
        const QString file = writeCheck(in(), kSent);
        m_intake->setRecipient(kRecipient.toUpper());
        QCOMPARE(m_intake->OpenCheck(file), CheckIntake::Outcome::Stored);
    }

    // A second copy of a stored check is recognised: OpenCheck answers AlreadyStored, still
    // removes the file, and neither the table nor the query gains a row.
    void sameCheckIsStoredOnce() {
        const QString file = writeCheck(in(), kSent);
        const QString copy = path(QStringLiteral("copy"));
        QVERIFY(QFile::copy(file, copy));

        QCOMPARE(m_intake->OpenCheck(file), CheckIntake::Outcome::Stored);
        // The saved copy puts the same file back under the same name after the first open moved it
        // away.
        QVERIFY(QFile::copy(copy, file));
        QCOMPARE(m_intake->OpenCheck(file), CheckIntake::Outcome::AlreadyStored);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(m_data->tblCheckRecv().recordCount(), 1);
        QCOMPARE(m_data->qryCheckRecv().recordCount(), 1);

        // Another check is stored as usual.
        const QString other = writeCheck(in(), kSent.addSecs(60), sampleEditor(102));
        QCOMPARE(m_intake->OpenCheck(other), CheckIntake::Outcome::Stored);
        QCOMPARE(m_data->tblCheckRecv().recordCount(), 2);
    }

    void checkAndItsFeeAreBothStored() {
        // A receiver at the fee address gets the check and its fee: one GUID, two numbers.
        const QStringList files = writeCheckAndFee(in(), kSent, sampleEditor(101));
        QCOMPARE(m_intake->OpenCheck(files.at(0)), CheckIntake::Outcome::Stored);
        QCOMPARE(m_intake->OpenCheck(files.at(1)), CheckIntake::Outcome::Stored);
        QStringList numbers = columnValues(m_db->filePath(), QStringLiteral("CheckNumber"));
        numbers.sort();
        // Both files share one GUID yet both are Stored, because their numbers differ.
        QCOMPARE(numbers, (QStringList{"101", "102"}));
        const QStringList guids = columnValues(m_db->filePath(), QStringLiteral("GUID"));
        // A set built from the GUID column holds one entry, so both rows carry the same GUID.
        QCOMPARE(QSet<QString>(guids.cbegin(), guids.cend()).size(), 1);
    }

    // Tests the rule directly in SQL: a lower-cased copy of the row fails, so GUIDs are compared
    // without letter case, while the same GUID with the next number is accepted.
    void databaseRefusesASecondRow() {
        m_intake->OpenCheck(writeCheck(in(), kSent));
        QSqlQuery q(m_db->connection());
        // The same GUID (in any letter case) with the same number is one check.
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO CheckRecv (GUID, CheckNumber) SELECT "
                                       "lower(GUID), CheckNumber FROM CheckRecv")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO CheckRecv (GUID, CheckNumber) SELECT GUID, "
                                      "CheckNumber + 1 FROM CheckRecv")));
    }

    // Builds a database as an older schema left it: the idxCheck index and the Copy column are
    // dropped and user_version is set to 1. It is then filled with rows the rule would refuse, and
    // the test checks that reopening it through Database keeps every one of them.
    void olderDatabaseKeepsItsDoubledRows() {
        const QString file = path(QStringLiteral("old.sqlite"));
        {
            // A database from before the rule, with one check stored three times (one of them
            // printed) beside two rows that are other checks.
            Database made(file);
            QSqlQuery q(made.connection());
            for (const char* sql :
                 {"DROP INDEX idxCheck", "ALTER TABLE CheckRecv DROP COLUMN Copy",
                  "PRAGMA user_version = 1",
                  "INSERT INTO CheckRecv (GUID, CheckNumber, Disposition) VALUES "
                  "('{A}', 101, 0), ('{A}', 101, 1), ('{a}', 101, 0), ('{A}', 102, 0), "
                  "('{B}', 101, 0)"})
                QVERIFY2(q.exec(QLatin1String(sql)), qPrintable(q.lastError().text()));
        }
        Database migrated(file);
        // All five rows survive, and the printed one, with Disposition 1, is still there.
        QCOMPARE(columnValues(file, QStringLiteral("GUID")).size(), 5);
        QCOMPARE(columnValues(file, QStringLiteral("Disposition")).count(QStringLiteral("1")), 1);
        QSqlQuery q(migrated.connection());
        // After reopening, the rule holds for new rows without letter case: '{a}' with 102 clashes
        // with the stored '{A}', 102.
        for (const char* taken : {"('{A}', 101)", "('{a}', 102)", "('{B}', 101)"})
            QVERIFY2(!q.exec(QStringLiteral("INSERT INTO CheckRecv (GUID, CheckNumber) VALUES ") +
                             QLatin1String(taken)),
                     taken);
        // A GUID and number pair not yet present is still accepted, making six rows.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO CheckRecv (GUID, CheckNumber) VALUES ('{B}', "
                                      "102)")));
        // Opened again, nothing changes.
        Database again(file);
        // Six is the five old rows plus the one inserted above; reopening removed none.
        QCOMPARE(columnValues(file, QStringLiteral("GUID")).size(), 6);
    }

    // A FIFO named like a check file lies in In beside a real check. Opening a FIFO for reading
    // can block, so InboxCheckFiles must skip it and log a line, and OpenCheck must refuse it.
    void onlyRegularFilesAreTakenIn() {
        const QString fifo = in() + QStringLiteral("/planted.$$$");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString good = writeCheck(in(), kSent);
        QStringList lines;
        // The callback collects the lines InboxCheckFiles reports about what it skips.
        const QStringList files =
            InboxCheckFiles(in(), [&lines](const QString& line) { lines << line; });
        QCOMPARE(files, QStringList{good});
        QCOMPARE(lines, QStringList{QStringLiteral("Skipped, not a regular file: ") + fifo});
        // Named directly (cashel FILE) it is refused at once, never read, and left alone.
        QCOMPARE(openError(*m_intake, fifo), CheckIntake::UnableToOpenMessage);
        QVERIFY(QFileInfo(fifo).exists());
        // The FIFO does not keep the real check from being stored.
        QCOMPARE(m_intake->OpenCheck(good), CheckIntake::Outcome::Stored);
    }

    // Four locales for which the number-words engine has no driver.
    void receiverLocaleWithoutWords_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en_IN") << "en_IN";
        QTest::newRow("pt_BR") << "pt_BR";
        QTest::newRow("nl_NL") << "nl_NL";
        QTest::newRow("es_ES") << "es_ES";
    }
    void receiverLocaleWithoutWords() {
        QFETCH(QString, locale);
        // Overrides the en_US locale from init for this test only.
        TestSupport::ScopedLocale receiver(locale);
        // The engine picks its driver from the receiver's locale; this one has no words.
        QVERIFY_THROWS_EXCEPTION(Error, DefaultNumWords.SelectFromLocale());
        const QString file = writeCheck(in(), kSent, sampleEditor(101, 1234.56));
        // The check is still stored, and its amount in words comes out in English with Dollars.
        QCOMPARE(m_intake->OpenCheck(file), CheckIntake::Outcome::Stored);
        QCOMPARE(m_data->tblCheckRecv().fieldValue(QStringLiteral("AmountText")).toString(),
                 QStringLiteral("One Thousand, Two Hundred and Thirty Four and 056/100 Dollars"));
    }

    // A nine-digit amount gives long words; they must be stored whole, over 100 characters, from
    // the first words to the cents.
    void amountInWordsIsKeptWhole() {
        const QString file = writeCheck(in(), kSent, sampleEditor(101, 777777777.77));
        m_intake->OpenCheck(file);
        const QString words =
            m_data->tblCheckRecv().fieldValue(QStringLiteral("AmountText")).toString();
        QVERIFY2(words.size() > 100, qPrintable(words));
        QVERIFY2(words.endsWith(QStringLiteral("and 077/100 Dollars")), qPrintable(words));
        QVERIFY(words.startsWith(QStringLiteral("Seven Hundred")));
    }

    // Runs the archive both within one file system and across two, where a plain rename cannot
    // move the file.
    void archiveReplacesAnOlderCopy_data() {
        QTest::addColumn<bool>("otherFileSystem");
        QTest::newRow("same file system") << false;
        // /dev/shm is another file system than the test's folder: the file is copied over.
        QTest::newRow("across file systems") << true;
    }
    void archiveReplacesAnOlderCopy() {
        QFETCH(bool, otherFileSystem);
        // other stays null for the same-file-system row, which then uses Done.
        std::unique_ptr<QTemporaryDir> other;
        if (otherFileSystem) {
            other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/cashel-done-XXXXXX"));
            // Where /dev/shm cannot hold a temporary folder, the row is skipped rather than
            // failed.
            if (!other->isValid())
                QSKIP("no /dev/shm here");
        }
        const QString done = other ? other->path() : path(QStringLiteral("Done"));
        const QString file = writeCheck(in(), kSent);
        const QString target = QDir(done).filePath(QFileInfo(file).fileName());
        // An older three-byte file of the same name already waits in the target folder.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        ArchiveCheckFile(file, done);
        // The target now has the full record's size, the source is gone, and no .part file is left
        // beside it.
        QCOMPARE(QFileInfo(target).size(), qint64(TCheckFileRecord::Size));
        QVERIFY(!QFile::exists(file));
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    }

    // Archiving into a folder that does not exist throws, and the source file stays in In.
    void failedArchiveKeepsTheFile() {
        const QString file = writeCheck(in(), kSent);
        QVERIFY_THROWS_EXCEPTION(Error, ArchiveCheckFile(file, path(QStringLiteral("nowhere"))));
        QVERIFY(QFile::exists(file));
    }

    // Rows set the edges of IsCheckFileArgument: with .$$$ at the end, ten characters are refused
    // and eleven taken, while another extension, none, extra letters after .$$$, or an empty text
    // are refused.
    void commandLineArgument_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("taken");
        QTest::newRow("e-check file") << "/tmp/check.$$$" << true;
        QTest::newRow("ten characters") << "/tmp/c.$$$" << false;
        QTest::newRow("eleven characters") << "/tmp/cc.$$$" << true;
        QTest::newRow("other extension") << "/tmp/check.txt" << false;
        QTest::newRow("no extension") << "/tmp/checkfile" << false;
        QTest::newRow("extension in capitals is another") << "/tmp/check.$$$x" << false;
        QTest::newRow("empty") << "" << false;
    }
    void commandLineArgument() {
        QFETCH(QString, argument);
        QFETCH(bool, taken);
        QCOMPARE(IsCheckFileArgument(argument), taken);
    }

    // A folder that does not exist gives an empty list, not an error; in In only names ending in
    // .$$$ are listed, as full paths, sorted here so the comparison does not rest on listing
    // order.
    void inboxListsOnlyCheckFiles() {
        QVERIFY(InboxCheckFiles(path(QStringLiteral("absent"))).isEmpty());
        for (const char* name : {"a.$$$", "b.$$$", "c.txt", "d.$$"}) {
            QFile f(in() + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QStringList found = InboxCheckFiles(in());
        found.sort();
        QCOMPARE(found,
                 (QStringList{in() + QStringLiteral("/a.$$$"), in() + QStringLiteral("/b.$$$")}));
    }

private:
    // Paths inside the per-test temporary folder; In is the inbox the checks are written into.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString in() const { return path(QStringLiteral("In")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestSupport::ScopedLocale> m_locale;
    std::unique_ptr<TestSupport::ScopedClock> m_clock;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<TdataCashel> m_data;
    std::unique_ptr<CheckIntake> m_intake;
};

QTEST_GUILESS_MAIN(TestCashelIntake)
#include "tst_cashel_intake.moc"
