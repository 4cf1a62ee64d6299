// A data folder on a filesystem that runs out of space: intake, send and print end with a
// clear error, nothing already stored is damaged, and the check stays waiting.
#include "CashelTestSupport.h"
#include "CheckDispatch.h"
#include "CheckIntake.h"
#include "PrintRun.h"
#include "TDataModule1.h"
#include "TdataCashel.h"
#include "core/Error.h"
#include "record/CheckRecordBuild.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/mount.h>

namespace {
// A mail transport that must never be reached: the send fails before any mail.
class NoMail final : public MailTransport {
public:
    // QFAIL fails the test at once, so Send must throw before it connects to any mail server.
    void connectTo(const SmtpAccount&) override { QFAIL("the send reached the mail step"); }
    void send(const OutgoingMail&) override {}
    void disconnect() noexcept override {}
};

// Fills the filesystem holding `folder` until a write fails.
void fill(const QString& folder) {
    // Large 64 KiB writes use up most of the space quickly. The 512-byte writes then take the
    // remainder smaller than one block, and each loop stops at the first short write or failed
    // flush.
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(64 * 1024, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    const QByteArray small(512, 'x');
    while (filler.write(small) == small.size() && filler.flush()) {
    }
}

// Returns SQLite's integrity_check text, "ok" for a sound file, or "query failed" when the
// statement cannot run or yields no row.
QString integrity(const QString& dbPath) {
    Database db(dbPath);
    QSqlQuery q(db.connection());
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next())
        return QStringLiteral("query failed");
    return q.value(0).toString();
}
} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_mount = m_dir->filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(m_mount));
        // init runs before each slot, so every test gets a fresh 640 KiB tmpfs. Mounting needs
        // root, and without it the test is skipped instead of failing.
        if (::mount("tmpfs", m_mount.toLocal8Bit().constData(), "tmpfs", 0, "size=640k") != 0)
            QSKIP("cannot mount a small filesystem here (needs root)");
        m_mounted = true;
    }
    void cleanup() {
        // A detached unmount still succeeds while files on the mount are open, and it happens
        // before m_dir.reset() removes the directory tree holding the mount point.
        if (m_mounted)
            ::umount2(m_mount.toLocal8Bit().constData(), MNT_DETACH);
        m_mounted = false;
        m_dir.reset();
    }

    // The first check is taken in while there is still room; the second one fails after the disk
    // is filled. Freeing the filler then shows that the second file still waits in In, the
    // database passes its check, and exactly one CheckNumber row exists.
    void intakeOnAFullDiskKeepsTheCheckWaiting() {
        const QString in = m_mount + QStringLiteral("/In"),
                      done = m_mount + QStringLiteral("/Done");
        QVERIFY(QDir().mkpath(in) && QDir().mkpath(done));
        const QString dbPath = m_mount + QStringLiteral("/Drafton.sqlite");
        const QDateTime t0(QDate(2026, 12, 1), QTime(9, 0));
        const QString first = CashelTest::writeCheck(in, t0);
        const QString second = CashelTest::writeCheck(in, t0.addSecs(5));
        {
            Database db(dbPath);
            TdataCashel data(db);
            CheckIntake intake(data, done);
            intake.setRecipient(CashelTest::kRecipient);
            intake.OpenCheck(first);
            fill(m_mount);
            try {
                intake.OpenCheck(second);
                QFAIL("intake on a full disk reported success");
            } catch (const Error& e) {
                QCOMPARE(e.message(), CheckIntake::UnableToOpenMessage);
            }
        }
        QFile::remove(QDir(m_mount).filePath(QStringLiteral("filler")));
        QVERIFY(QFile::exists(second));
        QCOMPARE(integrity(dbPath), QStringLiteral("ok"));
        QCOMPARE(CashelTest::columnValues(dbPath, QStringLiteral("CheckNumber")).size(), 1);
    }

    void sendOnAFullDiskWritesNoHalfFileAndNoRow() {
        const QString out = m_mount + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(out));
        // The database lives outside the small mount, so only the output folder runs out of space.
        // The failure therefore comes from writing the check file, not from the row.
        const QString dbPath = m_dir->filePath(QStringLiteral("Drafton.sqlite"));
        TDataModule1 data(dbPath);
        CheckCipher cipher;
        NoMail transport;
        CheckDispatch dispatch(data, cipher, transport);
        auto check = std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
        auto fee = std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
        ApplyAccountToRecord(*check, CashelTest::sampleAccount());
        BuildCheckRecord(*check, *fee, CashelTest::sampleEditor());
        SmtpAccount account;
        fill(m_mount);
        QVERIFY_THROWS_EXCEPTION(
            Error, dispatch.Send(*check, *fee, out, QStringLiteral("memo"), QString(), account));
        // QDir::Hidden also catches a hidden partial file that the send might leave behind.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
        Database db(dbPath);
        QSqlQuery q(db.connection());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM \"Check\"")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    void printOnAFullDiskMarksNothingPrinted() {
        const QString dbPath = m_dir->filePath(QStringLiteral("Drafton.sqlite"));
        const QString in = m_dir->filePath(QStringLiteral("In"));
        QVERIFY(QDir().mkpath(in));
        Database db(dbPath);
        TdataCashel data(db);
        CheckIntake intake(data, m_dir->filePath(QStringLiteral("Done")));
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("Done"))));
        intake.setRecipient(CashelTest::kRecipient);
        // The check is taken in before the disk fills, so printing is the only step that meets the
        // full filesystem.
        intake.OpenCheck(CashelTest::writeCheck(in, QDateTime(QDate(2026, 12, 1), QTime(9, 0))));
        fill(m_mount);
        PdfFolderTarget target(m_mount);
        // Starting at -1 makes the later comparison prove that PrintUnprintedChecks set the count
        // to 0 even though it threw.
        int printed = -1;
        QVERIFY_THROWS_EXCEPTION(Error, PrintUnprintedChecks(data, target, printed));
        QCOMPARE(printed, 0);
        // The Disposition column still holds "0", as it was written at intake, so no check is
        // recorded as printed.
        QCOMPARE(CashelTest::columnValues(dbPath, QStringLiteral("Disposition")),
                 QStringList{QStringLiteral("0")});
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_mount;
    bool m_mounted = false;
};

QTEST_MAIN(TestFullDisk)
#include "tst_full_disk.moc"
