/*
 * Tests the shared mail settings store. LoadWriterSettings/SaveWriterSettings handle the
 * "Drafton"-prefixed values and LoadReceiverSettings/SaveReceiverSettings the "Cashel" ones, both
 * through a SettingsStore opened on a file. A few unprefixed values, such as Authenticate and
 * EnableSounds, are used by both sides. Every test function and data row gets its own file in a
 * temporary directory, so no state carries over between them. The tests cover first-run defaults,
 * importing an account into the writer's record, text capacities, type errors that stop a load
 * partway, encryption and permissions on save, the file format, and the environment variables that
 * choose file locations.
 */
#include "TestSupport.h"
#include "core/Error.h"
#include "core/ServiceConfig.h"
#include "crypto/SettingsCipher.h"
#include "mail/MailSecurity.h"
#include "settings/ProgramSettings.h"
#include "settings/WindowPlacement.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Replaces the whole file with the given bytes. A failing QVERIFY here only returns from this
// helper: the failure is recorded, but the calling test goes on.
void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Opens a new store and record on the file, so the result reflects what is on disk rather than
// what another open store holds.
qint32 readSettingsOffsetX(const QString& path) {
    SettingsStore store(path);
    TSettingsRecord s;
    LoadReceiverSettings(store, s);
    return s.CashelOffsetX;
}

// Gives an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a load and returns the error text it threw, empty when none.
using TestSupport::errorOf;

// Writer values that already name both servers and an address; with these stored, the load imports
// nothing and leaves a false mark false.
const QByteArray kCompleteWriter = "\"Drafton POP3\"=\"pop.mine.example\"\n"
                                   "\"Drafton SMTP\"=\"smtp.mine.example\"\n"
                                   "\"Drafton EmailAddress\"=\"me@mine.example\"\n";
// The account stored under Accounts/00000001, a bracketed section followed by its values. It has
// no SMTP Email Address, so rows append one when they need it.
const QByteArray kAccount = "[Internet Account Manager/Accounts/00000001]\n"
                            "\"POP3 Server\"=\"pop.iam.example\"\n"
                            "\"SMTP Server\"=\"smtp.iam.example\"\n"
                            "\"POP3 User Name\"=\"iamuser\"\n";
} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function; the temporary directory must exist for file() to work.
    void init() { QVERIFY(m_dir.isValid()); }

    // With no file yet, the writer load fills defaults and raises the mark. The receiver load of
    // the same empty store gives Frequency 5 where the writer leaves 0.
    void firstRunHoldsDefaults() {
        SettingsStore store(file());
        TSettingsRecord s;
        bool mark = false;
        LoadWriterSettings(store, s, mark);
        QVERIFY(mark);
        QCOMPARE(s.POP3.text(), QString());
        QCOMPARE(s.SMTP.text(), ServiceConfig::defaultSmtpHost());
        QCOMPARE(s.UserID.text(), QStringLiteral("Drafton"));
        QCOMPARE(s.Password.text(), QString());
        QCOMPARE(s.POP3Port, 110);
        QCOMPARE(s.SMTPPort, 25);
        QCOMPARE(s.Frequency, 0); // the writer never reads it
        QVERIFY(!s.Authenticate);
        QVERIFY(s.EnableSounds);
        QVERIFY(!s.UseAssistant);
        QVERIFY(s.MouseOverHints);
        QCOMPARE(s.Assistant.text(), QStringLiteral("Genie"));
        QCOMPARE(s.Version.text(), QStringLiteral("1.06.00"));
        // Sound paths default to files beside the running executable.
        QCOMPARE(s.SoundStartup.text(), QCoreApplication::applicationDirPath() + "/zuvezovi.wav");
        QCOMPARE(s.SoundCriticalError.text(),
                 QCoreApplication::applicationDirPath() + "/warning.wav");
        QCOMPARE(s.SMTPSecurity.text(), QStringLiteral("none"));

        TSettingsRecord r;
        LoadReceiverSettings(store, r);
        QCOMPARE(r.Frequency, 5);
        QCOMPARE(r.UserID.text(), QStringLiteral("Drafton"));
        QCOMPARE(r.POP3Security.text(), QStringLiteral("none"));
    }

    // What the writer's load makes of the Internet Account Manager's default account.
    void importValues_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("pop3");
        QTest::addColumn<QString>("smtp");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("mark");
        const QString service = ServiceConfig::defaultSmtpHost();
        // On a first run the missing POP3 server and the address come from the account, while SMTP
        // keeps the service default and UserID keeps "Drafton".
        QTest::newRow("first run, account complete")
            << kAccount + "\"SMTP Email Address\"=\"iam@iam.example\"\n"
            << "pop.iam.example" << service << "Drafton"
            << "iam@iam.example" << true;
        // The import replaces a stored address with the account's; when the account has none, the
        // address becomes empty.
        QTest::newRow("no SMTP Email Address empties the address")
            << QByteArray("\"Drafton EmailAddress\"=\"me@mine.example\"\n") + kAccount
            << "pop.iam.example" << service << "Drafton"
            << "" << true;
        // Values made only of blanks count as missing, so POP3, SMTP and UserID all come from the
        // account, UserID from its POP3 User Name.
        QTest::newRow("blank values are filled")
            << QByteArray(
                   "\"Drafton POP3\"=\"  \"\n\"Drafton SMTP\"=\" \"\n\"Drafton UserID\"=\"\"\n") +
                   kAccount
            << "pop.iam.example"
            << "smtp.iam.example"
            << "iamuser"
            << "" << true;
        // With both servers and an address stored, nothing is taken from the account and the mark
        // stays false.
        QTest::newRow("complete settings: no import")
            << kCompleteWriter + kAccount << "pop.mine.example"
            << "smtp.mine.example"
            << "Drafton"
            << "me@mine.example" << false;
        // Without an account nothing is imported, yet the mark is raised all the same and POP3
        // stays empty.
        QTest::newRow("no account: nothing imported")
            << QByteArray("\"Drafton EmailAddress\"=\"me@mine.example\"\n") << "" << service
            << "Drafton"
            << "me@mine.example" << true;
    }

    void importValues() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, pop3);
        QFETCH(QString, smtp);
        QFETCH(QString, userId);
        QFETCH(QString, email);
        QFETCH(bool, mark);
        writeText(file(), stored);
        SettingsStore store(file());
        TSettingsRecord s;
        bool raised = false;
        // Starts false, so the row's expected mark reflects only what this load set.
        LoadWriterSettings(store, s, raised);
        QCOMPARE(s.POP3.text(), pop3);
        QCOMPARE(s.SMTP.text(), smtp);
        QCOMPARE(s.UserID.text(), userId);
        QCOMPARE(s.EmailAddress.text(), email);
        QCOMPARE(raised, mark);
        // Imported values stay in the record until the user saves.
        QCOMPARE(readText(file()), stored);
    }

    // Complete settings leave a fresh mark false (see importValues), so keeping a true mark shows
    // the load only ever sets it.
    void loadNeverLowersTheMark() {
        writeText(file(), kCompleteWriter);
        SettingsStore store(file());
        TSettingsRecord s;
        bool mark = true;
        LoadWriterSettings(store, s, mark);
        QVERIFY(mark);
    }

    // Assigning to a record field truncates to that field's capacity: SMTP keeps 50 of 60
    // characters, SoundHelp 255 of 300, and Assistant 20 of 30.
    void textIsCutToItsCapacity() {
        const QString sixty = QString(50, QLatin1Char('s')) + QStringLiteral("0123456789");
        TSettingsRecord s;
        s.SMTP = sixty;
        QCOMPARE(s.SMTP.text(), sixty.left(50));
        s.SoundHelp = QString(300, QLatin1Char('x'));
        QCOMPARE(s.SoundHelp.size(), 255);
        s.Assistant = QString(30, QLatin1Char('a'));
        QCOMPARE(s.Assistant.size(), 20);

        // A longer value already in the store is cut as it is read.
        writeText(file(), "\"Cashel SMTP\"=\"" + sixty.toLatin1() + "\"\n");
        // The stored 60 characters load as 50, and saving writes only those 50, so the longer text
        // is gone from the file.
        SettingsStore store(file());
        TSettingsRecord r;
        LoadReceiverSettings(store, r);
        QCOMPARE(r.SMTP.text(), sixty.left(50));
        SaveReceiverSettings(store, r);
        SettingsStore again(file());
        QCOMPARE(RegReadString(again.key(), "Cashel SMTP", {}), sixty.left(50));
    }

    void booleanReadsNonZeroAndWritesOne() {
        // EnableSounds stored as 2 reads as true and is written back as 1; MouseOverHints stored
        // as 0 stays 0.
        writeText(file(), "\"EnableSounds\"=dword:00000002\n\"MouseOverHints\"=dword:00000000\n");
        SettingsStore store(file());
        TSettingsRecord s;
        bool mark = false;
        LoadWriterSettings(store, s, mark);
        QVERIFY(s.EnableSounds);
        QVERIFY(!s.MouseOverHints);
        SaveWriterSettings(store, s);
        const QByteArray saved = readText(file());
        QVERIFY2(saved.contains("\"EnableSounds\"=dword:00000001\n"), saved.constData());
        QVERIFY(saved.contains("\"MouseOverHints\"=dword:00000000\n"));
    }

    // A value of the wrong type stops the load at that value.
    void wrongType_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("error");
        QTest::newRow("short string for an integer") << QByteArray("\"Drafton POP3Port\"=\"abc\"\n")
                                                     << "Invalid data type for 'Drafton POP3Port'";
        // The two string rows give different messages: "abc" an invalid-type error, "110 please" a
        // failed-read error.
        QTest::newRow("long string for an integer")
            << QByteArray("\"Drafton POP3Port\"=\"110 please\"\n")
            << "Failed to get data for 'Drafton POP3Port'";
        // POP3Port holds an integer here, so the load gets past it and stops at Domain.
        QTest::newRow("integer for a string")
            << QByteArray(
                   "\"Drafton POP3Port\"=dword:0000006e\n\"Drafton Domain\"=dword:00000001\n")
            << "Invalid data type for 'Drafton Domain'";
        QTest::newRow("string for a Boolean")
            << QByteArray("\"Authenticate\"=\"yes\"\n") << "Invalid data type for 'Authenticate'";
    }

    void wrongType() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, error);
        writeText(file(),
                  "\"Drafton UserID\"=\"jane\"\n\"Drafton SMTPPort\"=dword:0000024b\n" + stored);
        SettingsStore store(file());
        // A fresh record's fields are zero and false. That is why SMTPPort 0 and EnableSounds
        // false (its loaded default is true) show those values were never reached.
        TSettingsRecord s;
        bool mark = false;
        QCOMPARE(errorOf([&] { LoadWriterSettings(store, s, mark); }), error);
        QCOMPARE(s.UserID.text(), QStringLiteral("jane")); // read before the fault
        QCOMPARE(s.SMTPPort, 0);                           // after it: not read
        QVERIFY(!s.EnableSounds);
    }

    // Authenticate is one value for both programs. The writer saves true, the receiver reads it
    // and saves false, and the writer then reads false; each step opens a new SettingsStore on the
    // same file.
    void authenticateIsShared() {
        SettingsStore store(file());
        TSettingsRecord writer;
        bool mark = false;
        LoadWriterSettings(store, writer, mark);
        writer.Authenticate = true;
        SaveWriterSettings(store, writer);

        SettingsStore receiverStore(file());
        TSettingsRecord receiver;
        LoadReceiverSettings(receiverStore, receiver);
        QVERIFY(receiver.Authenticate);
        receiver.Authenticate = false;
        SaveReceiverSettings(receiverStore, receiver);

        SettingsStore third(file());
        LoadWriterSettings(third, writer, mark);
        QVERIFY(!writer.Authenticate);
    }

    // Version is read but never written, so the stored 0.99 survives a save of 9.99.
    void saveWritesEveryValueButVersion() {
        writeText(file(), "\"Version\"=\"0.99\"\n");
        SettingsStore store(file());
        TSettingsRecord s;
        LoadReceiverSettings(store, s);
        QCOMPARE(s.Version.text(), QStringLiteral("0.99"));
        s.Password = QStringLiteral("secret");
        s.Version = QStringLiteral("9.99");
        s.POP3Security = MailSecurityText::toText(MailSecurity::Tls);
        SaveReceiverSettings(store, s);

        SettingsStore again(file());
        QSettings& key = again.key();
        QCOMPARE(RegReadString(key, "Version", {}), QStringLiteral("0.99"));
        // Every sound path is written even though the test never set one.
        for (const char* name : {"SoundHelp", "SoundStartup", "SoundDrafton", "SoundCashel",
                                 "SoundError", "SoundCriticalError"})
            QVERIFY2(key.contains(QLatin1String(name)), name);
        for (const char* name : {"Cashel POP3", "Cashel SMTP", "Cashel UserID", "Cashel Domain",
                                 "Cashel EmailAddress", "Assistant"})
            QVERIFY2(key.value(QLatin1String(name)).typeId() == QMetaType::QString, name);
        // Integers and Booleans alike are written as integers.
        for (const char* name : {"Cashel Frequency", "Cashel POP3Port", "Cashel SMTPPort",
                                 "Authenticate", "EnableSounds", "UseAssistant", "MouseOverHints"})
            QVERIFY2(key.value(QLatin1String(name)).typeId() == QMetaType::Int, name);
        // A receiver save writes no writer value.
        QVERIFY(!key.contains("Drafton POP3"));
        // The password is stored as EncryptSettingString's result rather than as typed, and the
        // load at the end turns it back into "secret".
        const QString stored = RegReadString(key, "Cashel Password", {});
        QCOMPARE(stored, EncryptSettingString("secret"));
        QVERIFY(stored != QStringLiteral("secret"));
        // The security mode is written as the text toText gives, here "tls".
        QCOMPARE(RegReadString(key, "Cashel POP3Security", {}), QStringLiteral("tls"));
        // It holds the mail password: readable by its owner only.
        QCOMPARE(QFile::permissions(file()) & 0x7077,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        TSettingsRecord back;
        LoadReceiverSettings(again, back);
        QCOMPARE(back.Password.text(), QStringLiteral("secret"));
    }

    // The printing values stand after the receiver's mail values; negative offsets are kept
    // as dwords and read back as they were.
    void receiverPrintValuesRoundTrip() {
        // A fresh store gives empty printer texts and zero offsets.
        SettingsStore store(file());
        TSettingsRecord s;
        LoadReceiverSettings(store, s);
        QCOMPARE(s.CashelPrinter.text(), QString());
        QCOMPARE(s.CashelPrintFolder.text(), QString());
        QCOMPARE(s.CashelOffsetX, 0);
        QCOMPARE(s.CashelOffsetY, 0);
        s.CashelPrinter = QStringLiteral("PDF files into a folder");
        s.CashelPrintFolder = QStringLiteral("/home/bob/Checks");
        s.CashelOffsetX = -25;
        s.CashelOffsetY = 7;
        SaveReceiverSettings(store, s);

        const QByteArray saved = readText(file());
        // -25 is written as its 32-bit two's complement, ffffffe7; 7 is written as 00000007.
        QVERIFY2(saved.contains("\"Cashel OffsetX\"=dword:ffffffe7\n"), saved.constData());
        QVERIFY(saved.contains("\"Cashel OffsetY\"=dword:00000007\n"));
        QVERIFY(saved.contains("\"Cashel Printer\"=\"PDF files into a folder\"\n"));

        SettingsStore again(file());
        TSettingsRecord back;
        LoadReceiverSettings(again, back);
        QCOMPARE(back.CashelPrinter.text(), QStringLiteral("PDF files into a folder"));
        QCOMPARE(back.CashelPrintFolder.text(), QStringLiteral("/home/bob/Checks"));
        QCOMPARE(back.CashelOffsetX, -25);
        QCOMPARE(back.CashelOffsetY, 7);

        // The writer neither reads nor writes them.
        TSettingsRecord writer;
        bool mark = false;
        // A writer load and save on the same file leave the receiver's values alone, as a fresh
        // read of OffsetX shows.
        LoadWriterSettings(again, writer, mark);
        QCOMPARE(writer.CashelPrinter.text(), QString());
        SaveWriterSettings(again, writer);
        QCOMPARE(readSettingsOffsetX(file()), -25);
    }

    // Nothing is lost quietly: a store that cannot be written or read says so on save.
    void refusedWrite() {
        writeText(m_dir.filePath("plainfile"), "x");
        // The path puts the settings file inside a plain file, so it can never be created. The
        // load finds nothing and keeps defaults, and the save throws an error naming Drafton POP3.
        SettingsStore store(m_dir.filePath("plainfile/Norvane.reg"));
        TSettingsRecord s;
        bool mark = false;
        LoadWriterSettings(store, s, mark); // absent: defaults
        QCOMPARE(s.UserID.text(), QStringLiteral("Drafton"));
        QCOMPARE(errorOf([&] { SaveWriterSettings(store, s); }),
                 QStringLiteral("Failed to set data for 'Drafton POP3'"));
    }

    void unreadableFileIsLeftAlone() {
        // One line that is not a value makes the store report not open. The load then changes
        // nothing (no defaults, mark still down), and the save refuses, leaving the file's bytes
        // untouched.
        const QByteArray damaged = "\"Drafton POP3\"=\"pop.mine.example\"\nthis is no value\n";
        writeText(file(), damaged);
        SettingsStore store(file());
        QVERIFY(!store.isOpen());
        TSettingsRecord s;
        bool mark = false;
        LoadWriterSettings(store, s, mark);
        QCOMPARE(s.UserID.text(), QString()); // the load changed nothing
        QVERIFY(!mark);
        QCOMPARE(errorOf([&] { SaveWriterSettings(store, s); }),
                 QStringLiteral("Failed to set data for 'Drafton POP3'"));
        QCOMPARE(readText(file()), damaged);
    }

    void fileFormatKeepsTextAsIs() {
        // Backslashes, quotes, an equals sign, a semicolon, a tab and non-ASCII letters must
        // survive a write and a read.
        const QString odd = QStringLiteral("C:\\Sounds\\\"a\" = b;\tc ünï");
        {
            // The inner scope ends this store before the second one opens the file.
            SettingsStore store(file());
            RegWriteString(store.key(), "Odd", odd);
            RegWriteInteger(store.key(), "Negative", -5);
        }
        SettingsStore store(file());
        QCOMPARE(RegReadString(store.key(), "Odd", {}), odd);
        QCOMPARE(RegReadInteger(store.key(), "Negative", 0), -5);
        // Names that are not in the file return the default passed in.
        QCOMPARE(RegReadInteger(store.key(), "Absent", 42), 42);
        QCOMPARE(RegReadBool(store.key(), "Absent", true), true);
    }

    void environmentPicksTheFile() {
        // NORVANE_SETTINGS_FILE names the file a default-constructed SettingsStore uses; it is
        // cleared again so later tests use their own paths.
        qputenv("NORVANE_SETTINGS_FILE", file().toLocal8Bit());
        {
            SettingsStore store;
            QCOMPARE(store.location(), file());
            TSettingsRecord s;
            s.EmailAddress = QStringLiteral("env@example.org");
            SaveWriterSettings(store, s);
        }
        qunsetenv("NORVANE_SETTINGS_FILE");
        QVERIFY(readText(file()).contains("\"Drafton EmailAddress\"=\"env@example.org\""));
    }

    void mailSecurity_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("security"); // -1: refused
        QTest::newRow("none") << "none" << int(MailSecurity::None);
        QTest::newRow("empty") << "" << int(MailSecurity::None);
        QTest::newRow("starttls") << "starttls" << int(MailSecurity::StartTls);
        QTest::newRow("TLS") << " TLS " << int(MailSecurity::Tls);
        QTest::newRow("ssl") << "ssl" << -1;
    }

    void mailSecurity() {
        QFETCH(QString, text);
        QFETCH(int, security);
        // Text that is refused must throw; accepted text must also survive toText and parse back
        // to the same mode.
        if (security < 0) {
            QVERIFY(!errorOf([&] { MailSecurityText::parse(text); }).isEmpty());
            return;
        }
        QCOMPARE(int(MailSecurityText::parse(text)), security);
        QCOMPARE(MailSecurityText::parse(MailSecurityText::toText(MailSecurity(security))),
                 MailSecurity(security));
    }

    void windowPlacementRoundTrip() {
        // NORVANE_HOME decides where placement files go: one file per window name, here
        // Drafton.ini.
        qputenv("NORVANE_HOME", m_dir.path().toLocal8Bit());
        QVERIFY(LoadWindowPlacement("Drafton").geometry.isEmpty());
        // The geometry includes control bytes and is compared as exactly five bytes.
        SaveWindowPlacement("Drafton", {QByteArray("\x01\x02geo", 5), QByteArray("state")});
        const WindowPlacement p = LoadWindowPlacement("Drafton");
        QCOMPARE(p.geometry, QByteArray("\x01\x02geo", 5));
        QCOMPARE(p.state, QByteArray("state"));
        QCOMPARE(WindowPlacementFile("Drafton"), m_dir.filePath("Drafton.ini"));
        qunsetenv("NORVANE_HOME");
    }

private:
    // A fresh settings file for every test function and data row.
    QString file() {
        // Joins the test function's name with a hash of the data tag, so each row of a data-driven
        // test gets its own file.
        return m_dir.filePath(
            QStringLiteral("%1-%2.reg")
                .arg(QLatin1String(QTest::currentTestFunction()),
                     QString::number(qHash(QLatin1String(QTest::currentDataTag())))));
    }

    // Removed together with its files when the test object is destroyed.
    QTemporaryDir m_dir;
};

// Uses a QCoreApplication, which is enough without widgets; applicationDirPath in the sound
// defaults comes from it.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
