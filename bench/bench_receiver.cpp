// The receiver's benchmarks, each beside its floor in the same run (bench/run.sh prints the
// table):
//   intake of N waiting e-check files          vs decrypt + one-row insert commit + rename
//   "Check Mail" over 1,000 messages (500 ours) vs bench/pop3_floor.py (Python poplib)
//   "Check Mail", 2,000 messages read before + 1 new vs a mailbox of that new one alone (time,
//   and bytes from the server counted by bench/pop3_proxy.py); its floor: the same commands from
//   a minimal blocking client (RawPop3)
//   browser move + position text, 100,000 rows vs the same with 1,000 rows
//   start-up to the first check, 100,000 rows  vs an empty database
//   print run to PDF, 25 and 100 checks         (pages per second, linear)
//
// Environment: NORVANE_BENCH_CHECKS (intake files, default 10000), NORVANE_BENCH_ROWS (the big
// table, default 100000), NORVANE_BENCH_DIR (work folder on the disk to measure; default
// ./bench-work), NORVANE_TEST_* from scripts/test-servers.sh for the mail rows (skipped
// without them).
//
// Other modes: --peak-rss ROWS prints the peak resident size (KiB) of a process that starts
// the main window on a table of ROWS checks and shows the first one. --slow-link times the first
// and the next Check Mail of both "only what is new" mailboxes behind a 10 Mbit/s proxy.
// --check-mail-pairs N runs that Check Mail and its floor in turns (see there).
#include "CashelProgram.h"
#include "CheckIntake.h"
#include "Dialogs.h"
#include "MailFetch.h"
#include "PrintRun.h"
#include "TdataCashel.h"
#include "TfrmCashelMain.h"
#include "core/Clock.h"
#include "core/DataFolder.h"
#include "crypto/CheckCipher.h"
#include "mail/MailMessage.h"
#include "numwords/NumWords.h"
#include "record/CheckFile.h"
#include "record/CheckRecordBuild.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsStore.h"
#include "store/Database.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const QString kRecipient = QStringLiteral("payee@example.com");
const QDateTime kSent(QDate(2026, 12, 10), QTime(9, 0));

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}
int intakeChecks() {
    return envInt("NORVANE_BENCH_CHECKS", 10000);
}
int bigRows() {
    return envInt("NORVANE_BENCH_ROWS", 100000);
}

QString workDir() {
    const QString dir = qEnvironmentVariableIsEmpty("NORVANE_BENCH_DIR")
                            ? QDir::current().filePath(QStringLiteral("bench-work"))
                            : qEnvironmentVariable("NORVANE_BENCH_DIR");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

void fail(const QString& what) {
    std::fprintf(stderr, "bench_receiver: %s\n", qPrintable(what));
    std::exit(2);
}

// A small one-bit signature bitmap: rows stay small enough for 100,000 of them on any disk.
QByteArray signature() {
    QImage image(160, 40, QImage::Format_Mono);
    image.fill(1);
    for (int x = 0; x < 160; ++x)
        image.setPixel(x, 20 + (x % 7), 0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

AccountValues account() {
    AccountValues a;
    a.AccountName1 = QStringLiteral("Ada Payer");
    a.AccountAddress1 = QStringLiteral("1 Main Street");
    a.AccountCity = QStringLiteral("Springfield");
    a.AccountState = QStringLiteral("IL");
    a.AccountZip = QStringLiteral("62701");
    a.BankName = QStringLiteral("First Bank");
    a.BankCityStateZip = QStringLiteral("Springfield, IL 62702");
    a.RouteCode = QStringLiteral("123456780");
    a.AccountNumber = QStringLiteral("000123456");
    a.SignatureGraphic = signature();
    return a;
}

// Writes `count` e-check files for kRecipient into `folder` (once: kept between runs).
void makeCheckFiles(const QString& folder, int count) {
    QDir dir(folder);
    if (dir.exists() && dir.entryList({QStringLiteral("*.$$$")}, QDir::Files).size() == count)
        return;
    dir.removeRecursively();
    QDir().mkpath(folder);
    const CheckCipher cipher;
    const AccountValues payer = account();
    auto check = std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
    auto fee = std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
    for (int i = 0; i < count; ++i) {
        *check = TCheckFileRecord::zeroed();
        ApplyAccountToRecord(*check, payer);
        CheckEditorValues e;
        e.checkNumber = 1000 + i;
        e.amount = 10.0 + i % 1000;
        e.memo = QStringLiteral("Rent");
        e.date = QDate(2026, 12, 10);
        e.email = kRecipient;
        e.payee = QStringLiteral("Bob Payee");
        BuildCheckRecord(*check, *fee, e, FixedClock(kSent.addSecs(i)));
        WriteCheckFile(cipher, *check, folder, payer.SignatureGraphic);
    }
}

// Hard links of every file of `from` in `to`: a fresh inbox without copying the bytes.
void linkAll(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        if (::link(QFile::encodeName(QDir(from).filePath(name)).constData(),
                   QFile::encodeName(QDir(to).filePath(name)).constData()) != 0)
            fail(QStringLiteral("cannot link into %1").arg(to));
}

void writeSettings(const QString& file, const QString& pop3Host = {}, int pop3Port = 0,
                   const QString& user = {}, const QString& password = {}) {
    SettingsStore store(file);
    TSettingsRecord s;
    LoadReceiverSettings(store, s);
    s.EmailAddress = kRecipient;
    s.POP3 = pop3Host;
    s.POP3Port = pop3Port;
    s.UserID = user;
    s.Password = password;
    SaveReceiverSettings(store, s);
}

// A private data folder for the programs' code (NORVANE_HOME and the settings file).
struct Home {
    QString root;
    explicit Home(const QString& path) : root(path) {
        QDir().mkpath(root);
        qputenv("NORVANE_HOME", QFile::encodeName(root));
        qputenv("NORVANE_SETTINGS_FILE", QFile::encodeName(settingsFile()));
        qputenv("NORVANE_PRINT_PDF_DIR", QFile::encodeName(path + QStringLiteral("/pdf")));
        if (!QFile::exists(settingsFile()))
            writeSettings(settingsFile());
    }
    QString settingsFile() const { return root + QStringLiteral("/settings.ini"); }
    QString in() const { return root + QStringLiteral("/In"); }
    QString done() const { return root + QStringLiteral("/Done"); }
    QString database() const { return root + QStringLiteral("/Drafton.sqlite"); }
};

void exec(QSqlQuery& q, const QString& sql) {
    if (!q.exec(sql))
        fail(q.lastError().text());
}

// A table of `rows` stored checks in home's database: one real intake, the rest copies of it
// inserted in one transaction. Every `printedEvery`-th row is printed (0: none).
void fillRows(const Home& home, int rows, int printedEvery) {
    QFile::remove(home.database());
    QFile::remove(home.database() + QStringLiteral("-wal"));
    QFile::remove(home.database() + QStringLiteral("-shm"));
    if (rows == 0)
        return;
    Database db(home.database());
    {
        const QString seed = home.root + QStringLiteral("/seed");
        makeCheckFiles(seed, 1);
        TdataCashel data(db);
        QDir().mkpath(home.root + QStringLiteral("/seed-done"));
        CheckIntake intake(data, home.root + QStringLiteral("/seed-done"));
        intake.setRecipient(kRecipient);
        intake.OpenCheck(QDir(seed).filePath(QDir(seed).entryList(QDir::Files).first()));
        QDir(seed).removeRecursively();
    }
    QStringList columns;
    for (const FieldDef& f : db.table(QStringLiteral("CheckRecv")).fields)
        if (f.name != QLatin1String("ID") && f.name != QLatin1String("GUID") &&
            f.name != QLatin1String("Disposition") && f.name != QLatin1String("CheckNumber"))
            columns << QLatin1Char('"') + f.name + QLatin1Char('"');
    const QString list = columns.join(QLatin1Char(','));
    QSqlQuery q(db.connection());
    exec(q, QStringLiteral("BEGIN"));
    exec(q, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < %1) "
                           "INSERT INTO CheckRecv (%2, GUID, Disposition, CheckNumber) "
                           "SELECT %2, printf('{%08X-0000-4000-8000-000000000000}', n.i), "
                           "CASE WHEN %3 > 0 AND n.i % %3 = 0 THEN 1 ELSE 0 END, 1000 + n.i "
                           "FROM n CROSS JOIN (SELECT * FROM CheckRecv WHERE ID = 1)")
                .arg(rows)
                .arg(list)
                .arg(printedEvery));
    exec(q, QStringLiteral("COMMIT"));
    exec(q, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

QString fixtureHome(int rows) {
    return workDir() + QStringLiteral("/rows-%1").arg(rows);
}

// The home of a browser/start-up table of `rows` checks, every second one printed; built once
// and kept (the marker file tells a complete one).
Home tableHome(int rows) {
    Home home(fixtureHome(rows));
    const QString marker = home.root + QStringLiteral("/filled");
    if (!QFile::exists(marker)) {
        fillRows(home, rows, 2);
        QFile f(marker);
        f.open(QIODevice::WriteOnly);
    }
    return home;
}

void answerEveryDialog() {
    Dialogs::installHandler([](const Dialogs::Shown&) { return QStringLiteral("ok"); });
}

// ---------------------------------------------------------------- intake

void BM_Intake(benchmark::State& state) {
    const int n = intakeChecks();
    const QString source = workDir() + QStringLiteral("/checks-%1").arg(n);
    makeCheckFiles(source, n);
    const Home home(workDir() + QStringLiteral("/intake"));
    for (auto _ : state) {
        state.PauseTiming();
        fillRows(home, 0, 0);
        linkAll(source, home.in());
        QDir(home.done()).removeRecursively();
        QDir().mkpath(home.done());
        const QStringList files = InboxCheckFiles(home.in());
        {
            Database db(home.database());
            TdataCashel data(db);
            CheckIntake intake(data, home.done());
            intake.setRecipient(kRecipient);
            state.ResumeTiming();
            for (const QString& path : files)
                intake.OpenCheck(path);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["checks"] = n;
}
BENCHMARK(BM_Intake)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The least any intake must do: decrypt, insert the row in its own commit, move the file.
void BM_FloorIntake(benchmark::State& state) {
    const int n = intakeChecks();
    const QString source = workDir() + QStringLiteral("/checks-%1").arg(n);
    makeCheckFiles(source, n);
    const Home home(workDir() + QStringLiteral("/intake-floor"));
    const CheckCipher cipher;
    auto record = std::make_unique<TCheckFileRecord>(TCheckFileRecord::zeroed());
    for (auto _ : state) {
        state.PauseTiming();
        fillRows(home, 0, 0);
        linkAll(source, home.in());
        QDir(home.done()).removeRecursively();
        QDir().mkpath(home.done());
        const QStringList files = InboxCheckFiles(home.in());
        {
            Database db(home.database()); // the same file settings (WAL, default synchronous)
            QSqlQuery q(db.connection());
            q.prepare(QStringLiteral(
                "INSERT INTO CheckRecv (Name, CheckNumber, CheckAmount, GUID, Disposition, "
                "AccountName1, BankRouteCode, BankAccountNumber, Key, SignatureGraphic, "
                "AmountText) VALUES (?,?,?,?,0,?,?,?,?,?,?)"));
            state.ResumeTiming();
            for (const QString& path : files) {
                *record = DecryptCheckRecord(cipher, path, ReadCheckFile(path), kRecipient);
                const TCheckFileRecord& r = *record;
                q.addBindValue(r.Name.text());
                q.addBindValue(r.CheckNumber);
                q.addBindValue(qlonglong(r.CheckAmount));
                q.addBindValue(r.guidText());
                q.addBindValue(r.AccountName1.text());
                q.addBindValue(r.BankRouteCode.text());
                q.addBindValue(r.BankAccountNumber.text());
                q.addBindValue(r.Key.text());
                q.addBindValue(r.signatureBytes());
                q.addBindValue(DefaultNumWords.AmountToWords(
                    static_cast<double>(r.CheckAmount) / 10000.0, false));
                if (!q.exec())
                    fail(q.lastError().text());
                if (!QFile::rename(path, QDir(home.done()).filePath(QFileInfo(path).fileName())))
                    fail(QStringLiteral("rename"));
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["checks"] = n;
}
BENCHMARK(BM_FloorIntake)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// ---------------------------------------------------------------- Check Mail

QString env(const char* name) {
    return qEnvironmentVariable(name);
}
bool haveServers() {
    return !env("NORVANE_TEST_POP3_PORT").isEmpty();
}
const char* kBox = "DEMO";
QString boxVar(const char* what) {
    return env(qPrintable(
        QStringLiteral("NORVANE_TEST_%1_%2").arg(QLatin1String(kBox), QLatin1String(what))));
}

void emptyMaildir(const QString& maildir) {
    for (const char* sub : {"new", "cur", "tmp"}) {
        QDir d(maildir + QLatin1Char('/') + QLatin1String(sub));
        for (const QString& f : d.entryList(QDir::Files))
            d.remove(f);
    }
}

int maildirCount(const QString& maildir) {
    return int(QDir(maildir + QStringLiteral("/cur")).entryList(QDir::Files).size() +
               QDir(maildir + QStringLiteral("/new")).entryList(QDir::Files).size());
}

// Message `i` of a bench mailbox: a check mail with `checkFile` attached, or (no file) other
// mail. Delivered as a delivery agent does; the name keeps the mailbox in `i` order.
void plantMessage(const QString& maildir, const QString& address, int i, const QString& checkFile) {
    MailMessage m;
    m.from = MailAddress(QStringLiteral("ada@example.com"), QStringLiteral("Ada Payer"));
    m.to = {MailAddress(address)};
    if (!checkFile.isEmpty()) {
        m.subject = QStringLiteral("Drafton Check from Ada Payer");
        m.body = {QStringLiteral("A check for you.")};
        m.parts.append(MailPart::attachmentFromFile(checkFile, QStringLiteral("application/$$$")));
    } else {
        m.subject = QStringLiteral("Lunch on Friday %1").arg(i);
        m.body = {QStringLiteral("Shall we meet at noon? ").repeated(40)};
    }
    QByteArray wire = m.toWire();
    wire.replace("\r\n", "\n");
    const QString name = QStringLiteral("%1.M%2P%3.bench")
                             .arg(1700000000 + i)
                             .arg(i, 6, 10, QLatin1Char('0'))
                             .arg(QCoreApplication::applicationPid());
    const QString tmp = maildir + QStringLiteral("/tmp/") + name;
    QFile f(tmp);
    if (!f.open(QIODevice::WriteOnly) || f.write(wire) != wire.size())
        fail(QStringLiteral("cannot plant into %1").arg(maildir));
    f.close();
    if (::chown(QFile::encodeName(tmp).constData(), 65534, 65534) != 0 ||
        !QFile::rename(tmp, maildir + QStringLiteral("/new/") + name))
        fail(QStringLiteral("cannot plant into %1").arg(maildir));
}

// `count` messages, every second one (from the first) a check mail with its own e-check file.
void plantMixed(const QString& maildir, const QString& address, int count) {
    const QString checks = workDir() + QStringLiteral("/checks-%1").arg(count / 2);
    makeCheckFiles(checks, count / 2);
    const QStringList files = QDir(checks).entryList(QDir::Files, QDir::Name);
    for (int i = 0; i < count; ++i)
        plantMessage(maildir, address, i,
                     i % 2 == 0 ? QDir(checks).filePath(files[i / 2]) : QString());
}

// 1,000 messages, every second one a check mail with its e-check file attached.
void plantMailbox() {
    const QString maildir = boxVar("MAILDIR");
    if (maildirCount(maildir) == 1000)
        return;
    emptyMaildir(maildir);
    plantMixed(maildir, boxVar("ADDRESS"), 1000);
}

// Fetch only: the attachments are saved into In/ and handed on, but not taken in (the floor
// takes nothing in either).
void BM_CheckMail(benchmark::State& state) {
    plantMailbox();
    const Home home(workDir() + QStringLiteral("/mail"));
    Pop3Account a;
    a.host = env("NORVANE_TEST_HOST");
    a.port = quint16(env("NORVANE_TEST_POP3_PORT").toUInt());
    a.userName = boxVar("USER");
    a.password = boxVar("PASSWORD");
    a.timeoutMs = 30000;
    MailFetch fetch;
    int matched = 0, handed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(home.in()).removeRecursively();
        QDir().mkpath(home.in());
        state.ResumeTiming();
        handed = 0;
        matched = fetch.FetchMail(a, home.in(), [&handed](const QString&) { ++handed; });
    }
    if (matched != 500 || handed != 500)
        state.SkipWithError("the fetch did not find the 500 check mails");
    state.counters["matched"] = matched;
}

// range(0) 1: the floor also decodes each message and writes its attachments into a folder,
// as our fetch does (the same results); 0: the commands alone.
void BM_FloorPoplib(benchmark::State& state) {
    plantMailbox();
    const bool save = state.range(0) != 0;
    const QString script = QStringLiteral(NORVANE_BENCH_SOURCE_DIR "/pop3_floor.py");
    const QString folder = workDir() + QStringLiteral("/mail-floor");
    int matched = 0;
    for (auto _ : state) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QStringList args{script, env("NORVANE_TEST_HOST"), env("NORVANE_TEST_POP3_PORT"),
                         boxVar("USER"), boxVar("PASSWORD")};
        if (save)
            args << folder;
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), args);
        if (!python.waitForFinished(300000) || python.exitCode() != 0)
            fail(QStringLiteral("pop3_floor.py: ") +
                 QString::fromLocal8Bit(python.readAllStandardError()));
        // The script times itself from connect to QUIT: interpreter start-up is not counted.
        const QList<QByteArray> out = python.readAllStandardOutput().trimmed().split(' ');
        state.SetIterationTime(out.value(0).toDouble());
        matched = out.value(1).toInt();
    }
    if (matched != 500 || (save && QDir(folder).entryList(QDir::Files).size() != 500))
        state.SkipWithError("the floor did not find the 500 check mails");
    state.counters["matched"] = matched;
}

// ---------------------------------------------------------------- Check Mail, only what is new

// Two mailboxes with the same new check mail: box1 holds 2,000 messages before it (1,000 check
// mails, taken in by an earlier Check Mail, and 1,000 others), box2 only the new one. The
// memory of the earlier Check Mail is kept aside and put back before each timed one.
QString boxOf(const char* box, const char* what) {
    return env(qPrintable(
        QStringLiteral("NORVANE_TEST_%1_%2").arg(QLatin1String(box), QLatin1String(what))));
}
Pop3Account accountOf(const char* box, quint16 port = 0) {
    Pop3Account a;
    a.host = env("NORVANE_TEST_HOST");
    a.port = port ? port : quint16(env("NORVANE_TEST_POP3_PORT").toUInt());
    a.userName = boxOf(box, "USER");
    a.password = boxOf(box, "PASSWORD");
    a.timeoutMs = 120000;
    return a;
}
const char* const kOldAndNew = "BOX1";
const char* const kOnlyNew = "BOX2";
QString seenMemory() {
    return workDir() + QStringLiteral("/mail-memory-seen");
}

// The opener of a fetch alone: intake takes the file out of In/, which tells the fetch the
// message was taken in.
void takeOut(const QString& path) {
    QFile::remove(path);
}

void prepareNewMail() {
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    const QString big = boxOf(kOldAndNew, "MAILDIR");
    const QString small = boxOf(kOnlyNew, "MAILDIR");
    emptyMaildir(big);
    emptyMaildir(small);
    plantMixed(big, boxOf(kOldAndNew, "ADDRESS"), 2000);
    const QString in = workDir() + QStringLiteral("/mail-new-in");
    QDir(in).removeRecursively();
    QDir().mkpath(in);
    QDir(seenMemory()).removeRecursively();
    MailFetch earlier;
    earlier.setMemoryFolder(seenMemory());
    if (earlier.FetchMail(accountOf(kOldAndNew), in, takeOut) != 1000)
        fail(QStringLiteral("the earlier Check Mail did not find the 1,000 check mails"));
    const QString fresh = workDir() + QStringLiteral("/checks-new");
    QDir(fresh).removeRecursively();
    makeCheckFiles(fresh, 1);
    const QString file = QDir(fresh).filePath(QDir(fresh).entryList(QDir::Files).first());
    plantMessage(big, boxOf(kOldAndNew, "ADDRESS"), 2000, file);
    plantMessage(small, boxOf(kOnlyNew, "ADDRESS"), 2000, file);
}

// The state before the timed Check Mail: the earlier one's memory (none for box2), In/ empty.
QString resetNewMail(bool big) {
    const QString memory = workDir() + QStringLiteral("/mail-memory");
    QDir(memory).removeRecursively();
    QDir().mkpath(memory);
    if (big)
        for (const QString& f : QDir(seenMemory()).entryList(QDir::Files))
            QFile::copy(QDir(seenMemory()).filePath(f), QDir(memory).filePath(f));
    const QString in = workDir() + QStringLiteral("/mail-new-in");
    QDir(in).removeRecursively();
    QDir().mkpath(in);
    return memory;
}

// bench/pop3_proxy.py in front of the POP3 server: counts the bytes, and holds them to
// `bitsPerSecond` when given.
class Proxy {
public:
    explicit Proxy(qint64 bitsPerSecond = 0) {
        QStringList args{QStringLiteral(NORVANE_BENCH_SOURCE_DIR "/pop3_proxy.py"),
                         env("NORVANE_TEST_HOST"), env("NORVANE_TEST_POP3_PORT")};
        if (bitsPerSecond)
            args << QString::number(bitsPerSecond);
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        const QList<QByteArray> words = nextLine().split(' ');
        m_port = quint16(words.value(1).toUInt());
        if (words.value(0) != "port" || !m_port)
            fail(QStringLiteral("pop3_proxy.py did not start"));
    }
    ~Proxy() {
        m_process.closeWriteChannel();
        m_process.waitForFinished(5000);
    }
    quint16 port() const { return m_port; }
    // The bytes the server sent over the connection that ended last.
    qint64 bytesDown() {
        const QList<QByteArray> words = nextLine().split(' ');
        return words.value(0) == "bytes" ? words.value(1).toLongLong() : -1;
    }

private:
    QByteArray nextLine() {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(30000))
                fail(QStringLiteral("pop3_proxy.py is silent"));
        return m_process.readLine().trimmed();
    }
    QProcess m_process;
    quint16 m_port = 0;
};

// range(0) 1: box1 (2,000 messages read before and the new one); 0: box2 (the new one alone).
void BM_CheckMailNew(benchmark::State& state) {
    prepareNewMail();
    const bool big = state.range(0) != 0;
    const char* box = big ? kOldAndNew : kOnlyNew;
    const QString in = workDir() + QStringLiteral("/mail-new-in");
    int matched = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString memory = resetNewMail(big);
        MailFetch fetch;
        fetch.setMemoryFolder(memory);
        state.ResumeTiming();
        matched = fetch.FetchMail(accountOf(box), in, takeOut);
    }
    if (matched != 1)
        state.SkipWithError("the fetch did not find the one new check mail");
    // The bytes from the server for the same Check Mail, counted at the socket by the proxy.
    Proxy proxy;
    MailFetch fetch;
    fetch.setMemoryFolder(resetNewMail(big));
    fetch.FetchMail(accountOf(box, proxy.port()), in, takeOut);
    state.counters["bytes"] = double(proxy.bytesDown());
}

// The smallest POP3 client there is: a blocking socket, one command at a time, nothing parsed
// but the end of each reply. The floor of BM_CheckMailNew.
class RawPop3 {
public:
    RawPop3(const QByteArray& host, quint16 port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        if (::inet_pton(AF_INET, host.constData(), &address.sin_addr) != 1 ||
            (m_fd = ::socket(AF_INET, SOCK_STREAM, 0)) < 0 ||
            ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            fail(QStringLiteral("cannot connect to the POP3 server"));
        reply(false);
    }
    ~RawPop3() { ::close(m_fd); }
    RawPop3(const RawPop3&) = delete;
    RawPop3& operator=(const RawPop3&) = delete;

    // The status line, or the whole reply up to its "." line when `listing`.
    QByteArray command(const QByteArray& line, bool listing = false) {
        const QByteArray out = line + "\r\n";
        if (::write(m_fd, out.constData(), size_t(out.size())) != out.size())
            fail(QStringLiteral("cannot write to the POP3 server"));
        return reply(listing);
    }

private:
    QByteArray reply(bool listing) {
        m_buffer.clear();
        char chunk[65536];
        for (;;) {
            if (m_buffer.contains("\r\n") &&
                (!listing || m_buffer.startsWith("-ERR") || m_buffer.endsWith("\r\n.\r\n")))
                return m_buffer;
            const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
            if (got <= 0)
                fail(QStringLiteral("the POP3 server closed the connection"));
            m_buffer.append(chunk, got);
        }
    }
    int m_fd = -1;
    QByteArray m_buffer;
};

// The commands of BM_CheckMailNew's Check Mail from RawPop3; false when RETR failed.
bool rawCheckMailNew(const char* box) {
    RawPop3 pop(env("NORVANE_TEST_HOST").toLatin1(),
                quint16(env("NORVANE_TEST_POP3_PORT").toUInt()));
    pop.command("USER " + boxOf(box, "USER").toLatin1());
    pop.command("PASS " + boxOf(box, "PASSWORD").toLatin1());
    const QByteArray count = pop.command("STAT").split(' ').value(1);
    if (count.toInt() > 1) { // the earlier listing confirmed, then the new message named
        pop.command("UIDL " + QByteArray::number(count.toInt() - 1));
        pop.command("UIDL 1");
        pop.command("UIDL " + count);
    } else {
        pop.command("UIDL", true);
    }
    pop.command("CAPA", true);
    pop.command("TOP " + count + " 0", true);
    const bool read = pop.command("RETR " + count, true).startsWith("+OK");
    pop.command("QUIT");
    return read;
}

// The server's own share of BM_CheckMailNew: the same commands from RawPop3, for each mailbox.
// Its ratio is what no client can go below with this server.
void BM_FloorCheckMailNew(benchmark::State& state) {
    prepareNewMail();
    const char* box = state.range(0) != 0 ? kOldAndNew : kOnlyNew;
    for (auto _ : state)
        if (!rawCheckMailNew(box))
            state.SkipWithError("RETR failed");
}

// --check-mail-pairs N: BM_CheckMailNew and its floor taken in turns, N rounds of each mailbox,
// so that both meet the server in the same state; prints "ours|server BOX1_MS BOX2_MS" (medians).
int checkMailPairs(int rounds) {
    prepareNewMail();
    const QString in = workDir() + QStringLiteral("/mail-new-in");
    std::array<std::vector<double>, 4> t; // ours box2, ours box1, server box2, server box1
    for (int r = 0; r < rounds; ++r) {
        for (int big = 1; big >= 0; --big) {
            const char* box = big ? kOldAndNew : kOnlyNew;
            const QString memory = resetNewMail(big);
            MailFetch fetch;
            fetch.setMemoryFolder(memory);
            QElapsedTimer timer;
            timer.start();
            fetch.FetchMail(accountOf(box), in, takeOut);
            t[big].push_back(double(timer.nsecsElapsed()) / 1e6);
            timer.restart();
            rawCheckMailNew(box);
            t[2 + big].push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    for (auto& v : t)
        std::sort(v.begin(), v.end());
    const auto median = [rounds](const std::vector<double>& v) { return v[size_t(rounds) / 2]; };
    std::printf("ours %.3f %.3f\nserver %.3f %.3f\n", median(t[1]), median(t[0]), median(t[3]),
                median(t[2]));
    return 0;
}

// --slow-link: both mailboxes behind a 10 Mbit/s link, the first Check Mail (nothing read
// before) and the next one; prints "<box> first|next SECONDS BYTES".
int slowLink() {
    prepareNewMail();
    Proxy proxy(10'000'000);
    const QString in = workDir() + QStringLiteral("/mail-new-in");
    for (const auto& [box, label] : {std::pair{kOldAndNew, "box1"}, std::pair{kOnlyNew, "box2"}}) {
        const QString memory = resetNewMail(false);
        for (const char* which : {"first", "next"}) {
            MailFetch fetch;
            fetch.setMemoryFolder(memory);
            QElapsedTimer timer;
            timer.start();
            fetch.FetchMail(accountOf(box, proxy.port()), in, takeOut);
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            std::printf("%s %s %.3f %lld\n", label, which, seconds,
                        static_cast<long long>(proxy.bytesDown()));
            std::fflush(stdout);
        }
    }
    return 0;
}

// ---------------------------------------------------------------- browser and start-up

struct Window {
    std::unique_ptr<CashelProgram> program;
    TfrmCashelMain* main = nullptr;
    Window() {
        answerEveryDialog();
        program = std::make_unique<CashelProgram>();
        main = &program->frmMain();
        main->show(); // takes up the inbox and shows the first check
    }
    ~Window() {
        program.reset();
        Dialogs::installHandler({});
    }
    QLabel* label(const char* name) const { return main->findChild<QLabel*>(QLatin1String(name)); }
};

// One click on Next (or Prior, turning every 500 moves), as the user browses.
void BM_BrowserMove(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const bool filtered = state.range(1) != 0;
    const Home home = tableHome(rows == 0 ? bigRows() : rows);
    Window w;
    auto* check = w.main->findChild<QCheckBox*>(QStringLiteral("chkShowOnlyUnprinted"));
    if (check->isChecked() != filtered)
        check->click();
    QLabel* next = w.label("lblNext");
    QLabel* prior = w.label("lblPrev");
    QLabel* position = w.label("lblShowCheckN");
    long n = 0;
    for (auto _ : state) {
        QLabel* step = (n++ / 500) % 2 == 0 ? next : prior;
        QMetaObject::invokeMethod(step, "clicked");
        benchmark::DoNotOptimize(position->text());
    }
    state.SetLabel(position->text().toStdString());
}
// range(0) 0 stands for NORVANE_BENCH_ROWS (default 100,000).
BENCHMARK(BM_BrowserMove)
    ->ArgsProduct({{1000, 0}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5)
    ->Repetitions(3);

void BM_StartUp(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const Home home = tableHome(rows < 0 ? bigRows() : rows);
    for (auto _ : state) {
        auto w = std::make_unique<Window>();
        benchmark::DoNotOptimize(w->label("lblShowCheckN")->text());
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
// range(0) -1 stands for NORVANE_BENCH_ROWS.
BENCHMARK(BM_StartUp)
    ->Arg(0)
    ->Arg(-1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(9);

// ---------------------------------------------------------------- print run

void BM_PrintRun(benchmark::State& state) {
    const int checks = static_cast<int>(state.range(0));
    const Home home(workDir() + QStringLiteral("/print"));
    for (auto _ : state) {
        state.PauseTiming();
        fillRows(home, checks, 0);
        const QString pdf = home.root + QStringLiteral("/pdf");
        QDir(pdf).removeRecursively();
        QDir().mkpath(pdf);
        {
            Database db(home.database());
            TdataCashel data(db);
            PdfFolderTarget target(pdf);
            int printed = 0;
            state.ResumeTiming();
            PrintUnprintedChecks(data, target, printed);
            state.PauseTiming();
            if (printed != checks)
                fail(QStringLiteral("printed %1 of %2").arg(printed).arg(checks));
        }
        state.ResumeTiming();
    }
    state.counters["pages"] = checks; // pages per second: bench/table.py, from the real time
}
BENCHMARK(BM_PrintRun)
    ->Arg(25)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// ---------------------------------------------------------------- peak memory

int peakRss(int rows) {
    const Home home = tableHome(rows);
    {
        Window w;
        std::printf("%s\n", qPrintable(w.label("lblShowCheckN")->text()));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_rss_kib %ld\n", usage.ru_maxrss);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    QApplication::setApplicationName(QStringLiteral("Cashel"));
    if (argc == 3 && std::string(argv[1]) == "--prepare") {
        tableHome(std::atoi(argv[2]));
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--peak-rss")
        return peakRss(std::atoi(argv[2]));
    if (argc == 3 && std::string(argv[1]) == "--check-mail-pairs")
        return checkMailPairs(std::max(1, std::atoi(argv[2])));
    if (argc == 2 && std::string(argv[1]) == "--slow-link")
        return slowLink();
    if (haveServers()) {
        benchmark::RegisterBenchmark("BM_CheckMail", BM_CheckMail)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(5);
        benchmark::RegisterBenchmark("BM_FloorPoplib", BM_FloorPoplib)
            ->Arg(0)
            ->Arg(1)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(5);
        benchmark::RegisterBenchmark("BM_CheckMailNew", BM_CheckMailNew)
            ->Arg(1)
            ->Arg(0)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5)
            ->Repetitions(9);
        benchmark::RegisterBenchmark("BM_FloorCheckMailNew", BM_FloorCheckMailNew)
            ->Arg(1)
            ->Arg(0)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5)
            ->Repetitions(9);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
