/*
 * Tests the receiver's mail fetching against the POP3 and SMTP servers started by ./test. Messages
 * are planted straight into a mailbox's maildir, either written by the program's MailMessage or
 * composed by a Python script that uses other MIME styles. Both mailboxes are emptied before every
 * test. The lower-level tests call MailFetch::FetchMail with a Pop3Account and collect the paths
 * it opens. The window tests set a home folder and settings file through environment variables,
 * start CashelProgram, click the Check Mail button and capture each dialog through
 * Dialogs::installHandler, which they remove at their end. The echeck tests run the program as a
 * child process with the same variables.
 */
#include "CashelProgram.h"
#include "CashelTestSupport.h"
#include "CheckIntake.h"
#include "Dialogs.h"
#include "MailFetch.h"
#include "TestSupport.h"
#include "TfrmCashelMain.h"
#include "core/Error.h"
#include "mail/MailMessage.h"
#include "mail/SmtpClient.h"
#include "settings/SettingsStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <unistd.h>

using namespace CashelTest;

namespace {
// Base sent time for the checks the tests write; several tests add seconds to it so each check
// gets its own time.
const QDateTime kSent(QDate(2026, 12, 12), QTime(10, 30, 0, 0));

using TestSupport::env;

// Composes a message with Python's email package: its own boundary, quoting and RFC 2231
// parameters. Attachments are given as (file, name, how) with how one of "quoted" (quoted
// filename in Content-Disposition), "rfc2231" (filename*=utf-8''...), "ctname" (only the
// Content-Type name parameter).
const char* const kComposer = R"PY(
import sys
from email import encoders
from email.mime.base import MIMEBase
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
subject, boundary, *rest = sys.argv[1:]
msg = MIMEMultipart(boundary=boundary)
msg['From'] = '"Payer, Ada" <ada@example.com>'
msg['To'] = 'payee@norvane.example'
msg['Subject'] = subject
msg.attach(MIMEText('Your check is attached.\n'))
for i in range(0, len(rest), 3):
    path, name, how = rest[i:i + 3]
    part = MIMEBase('application', 'octet-stream')
    part.set_payload(open(path, 'rb').read())
    encoders.encode_base64(part)
    if how == 'rfc2231':
        part.add_header('Content-Disposition', 'attachment', filename=('utf-8', '', name))
    elif how == 'ctname':
        part.set_param('name', name)
    else:
        part.add_header('Content-Disposition', 'attachment', filename=name)
    msg.attach(part)
sys.stdout.buffer.write(msg.as_bytes())
)PY";

// Runs the script with the subject, the boundary and a flat list of attachment triples. If python3
// is missing or takes longer than 30 seconds, whatever output was read is returned, possibly
// empty, and plant stores that as the message.
QByteArray compose(const QString& subject, const QStringList& attachments = {},
                   const QString& boundary = QStringLiteral("----=_Part_7_42.1702")) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"), QLatin1String(kComposer), subject, boundary} +
                     attachments);
    python.waitForFinished(30000);
    return python.readAllStandardOutput();
}

// The writer's own message: our MIME writer, attachment type "application/$$$".
QByteArray writerMessage(const QString& subject, const QString& file) {
    // Built with MailMessage and serialised by toWire, so the bytes are what the program itself
    // sends.
    MailMessage m;
    m.from = MailAddress(QStringLiteral("ada@example.com"), QStringLiteral("Ada Payer"));
    m.to = {MailAddress(QStringLiteral("payee@norvane.example"))};
    m.subject = subject;
    m.body = {QStringLiteral("A check for you.")};
    m.parts.append(MailPart::attachmentFromFile(file, QStringLiteral("application/$$$")));
    return m.toWire();
}

// A missing or unreadable file gives empty bytes, so comparing two missing files would pass.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Puts a message into a maildir as a delivery agent does: written in tmp/, renamed into new/.
void plant(const QString& maildir, QByteArray message) {
    // Line ends become bare LF whatever the source produced, the form in which maildir files are
    // stored.
    message.replace("\r\n", "\n");
    // Maildir names start with the delivery time, so the mailbox keeps the planting order.
    static int counter = 0;
    // The name is the current second, "M", a six-digit counter, "P" and the process id. For
    // example, the third message planted gets counter 000003, and the zero padding keeps names in
    // planting order within the same second.
    const QString name = QStringLiteral("%1.M%2P%3.cashel")
                             .arg(QDateTime::currentSecsSinceEpoch())
                             .arg(++counter, 6, 10, QLatin1Char('0'))
                             .arg(QCoreApplication::applicationPid());
    const QString tmp = maildir + QStringLiteral("/tmp/") + name;
    QFile f(tmp);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(message);
    f.close();
    // If chown fails, QVERIFY returns from plant before the rename, so the message never reaches
    // new/ and the calling test carries on without it.
    QVERIFY(::chown(QFile::encodeName(tmp).constData(), 65534, 65534) == 0);
    // Renaming within the maildir makes the file appear in new/ already complete, never half
    // written.
    QVERIFY(QFile::rename(tmp, maildir + QStringLiteral("/new/") + name));
}

void emptyMaildir(const QString& maildir) {
    // Removes only the plain files in new, cur and tmp; the folders stay for plant to write into.
    for (const char* sub : {"new", "cur", "tmp"}) {
        QDir d(maildir + QLatin1Char('/') + QLatin1String(sub));
        for (const QString& f : d.entryList(QDir::Files))
            d.remove(f);
    }
}

Pop3Account account(const char* box) {
    // The mailbox name picks its variables: "cashel1" reads NORVANE_TEST_CASHEL1_USER and
    // NORVANE_TEST_CASHEL1_PASSWORD. An unset port variable converts to 0.
    const QString b = QString::fromLatin1(box).toUpper();
    Pop3Account a;
    a.host = env("NORVANE_TEST_HOST");
    a.port = quint16(env("NORVANE_TEST_POP3_PORT").toUInt());
    a.userName = qEnvironmentVariable(qPrintable(QStringLiteral("NORVANE_TEST_%1_USER").arg(b)));
    a.password =
        qEnvironmentVariable(qPrintable(QStringLiteral("NORVANE_TEST_%1_PASSWORD").arg(b)));
    // Ten seconds per wait; tests that expect a timeout lower this.
    a.timeoutMs = 10000;
    return a;
}

// The receiver's settings for the test mailbox `box`.
void useMailbox(TSettingsRecord& s, const char* box) {
    // Copies host, port, user and password into the settings fields the window reads. The security
    // mode is left at its stored default.
    const Pop3Account a = account(box);
    s.POP3 = a.host;
    s.POP3Port = a.port;
    s.UserID = a.userName;
    s.Password = a.password;
}

// Points the data folder and the settings file into `home`; returns the settings file's path.
QString useHome(const QTemporaryDir& home) {
    // These variables are set for the whole process and stay set after the test returns. The next
    // window test overwrites them with its own home.
    qputenv("NORVANE_HOME", home.path().toLocal8Bit());
    const QString settings = home.filePath(QStringLiteral("settings.reg"));
    qputenv("NORVANE_SETTINGS_FILE", settings.toLocal8Bit());
    return settings;
}

QString maildir(const char* box) {
    // For example, "cashel2" reads NORVANE_TEST_CASHEL2_MAILDIR.
    return qEnvironmentVariable(qPrintable(
        QStringLiteral("NORVANE_TEST_%1_MAILDIR").arg(QString::fromLatin1(box).toUpper())));
}
} // namespace

// "Check Mail" against the real POP3 server that ./test starts (scripts/test-servers.sh).
// The mailboxes cashel1 (fetch) and cashel2 (window) belong to these tests.
class TestCashelFetch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // NORVANE_TEST_HOST being unset means ./test has not started the servers, so every test is
        // skipped.
        if (env("NORVANE_TEST_HOST").isEmpty())
            QSKIP("no test mail servers (run ./test)");
    }
    void init() {
        // Every test starts with empty In/ and out/ folders and both mailboxes emptied, so counts
        // include only the messages that test planted.
        m_dir = std::make_unique<QTemporaryDir>();
        QDir(m_dir->path()).mkpath(QStringLiteral("In"));
        QDir(m_dir->path()).mkpath(QStringLiteral("out"));
        emptyMaildir(maildir("cashel1"));
        emptyMaildir(maildir("cashel2"));
        // Each test gets a fresh US English locale, released in cleanup.
        m_locale = std::make_unique<TestSupport::ScopedLocale>(QStringLiteral("en_US"));
    }
    void cleanup() {
        m_locale.reset();
        m_dir.reset();
    }

    void emptyMailboxFetchesNothing() {
        MailFetch fetch;
        QStringList opened;
        // FetchMail returns the number of matching messages. With an empty mailbox it returns 0
        // and never calls the callback.
        QCOMPARE(fetch.FetchMail(account("cashel1"), in(), [&](const QString& p) { opened << p; }),
                 0);
        QVERIFY(opened.isEmpty());
    }

    void fetchSavesAndOpensTheAttachmentsOfMatchingMessages() {
        const QString a = writeCheck(out(), kSent.addSecs(1), sampleEditor(301));
        const QString b = writeCheck(out(), kSent.addSecs(2), sampleEditor(302));
        const QString c = writeCheck(out(), kSent.addSecs(3), sampleEditor(303));
        const QString d = writeCheck(out(), kSent.addSecs(4), sampleEditor(304));
        const QString e = writeCheck(out(), kSent.addSecs(5), sampleEditor(305));
        const QString f = writeCheck(out(), kSent.addSecs(6), sampleEditor(306));
        // Attachments are saved under their file name alone, so expected paths in In/ are built
        // from it.
        const auto name = [](const QString& path) { return QFileInfo(path).fileName(); };

        // Written by the program's own MIME writer, with a subject starting "Drafton Check"; it
        // matches.
        plant(maildir("cashel1"), writerMessage(QStringLiteral("Drafton Check from Ada Payer"), a));
        // A forwarded subject, an RFC 2231 encoded filename and an unusual boundary; it still
        // matches and b is saved.
        plant(maildir("cashel1"),
              compose(QStringLiteral("Fwd: Drafton check"), {b, name(b), QStringLiteral("rfc2231")},
                      QStringLiteral("=-=-=other boundary=-=-=")));
        // The test expects c not to appear in In/, so this subject with a lower-case "drafton"
        // does not match.
        plant(maildir("cashel1"), compose(QStringLiteral("a drafton check, lower case"),
                                          {c, name(c), QStringLiteral("quoted")}));
        // A matching subject with no attachment: it counts toward the five matches but opens
        // nothing.
        plant(maildir("cashel1"), compose(QStringLiteral("Drafton: nothing attached")));
        // One message, two attachments: d named only by the Content-Type name parameter and e by a
        // quoted filename. Both are saved, in that order.
        plant(maildir("cashel1"),
              compose(QStringLiteral("Drafton"), {d, name(d), QStringLiteral("ctname"), e, name(e),
                                                  QStringLiteral("quoted")}));
        // Names reaching outside the folder: "../../escape.$$$" is saved as escape.$$$ inside In/,
        // and ".." alone saves nothing, which leaves In/ with five files.
        plant(maildir("cashel1"),
              compose(QStringLiteral("Drafton names"),
                      {f, QStringLiteral("../../escape.$$$"), QStringLiteral("quoted"), f,
                       QStringLiteral(".."), QStringLiteral("quoted")}));

        MailFetch fetch;
        QStringList opened;
        const int matched =
            fetch.FetchMail(account("cashel1"), in(), [&](const QString& p) { opened << p; });

        // The five matches are the messages carrying a, b, d with e, and f, plus the one with
        // nothing attached.
        QCOMPARE(matched, 5);
        QCOMPARE(opened, QStringList({in(name(a)), in(name(b)), in(name(d)), in(name(e)),
                                      in(QStringLiteral("escape.$$$"))}));
        // Every saved file must hold exactly the bytes of the check it came from.
        for (const QString& original : {a, b, d, e})
            QCOMPARE(fileBytes(in(name(original))), fileBytes(original));
        QCOMPARE(fileBytes(in(QStringLiteral("escape.$$$"))), fileBytes(f));
        QVERIFY(!QFile::exists(in(name(c))));
        // Nothing lands outside In/.
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("escape.$$$"))));
        QVERIFY(
            !QFile::exists(QDir(m_dir->path()).absoluteFilePath(QStringLiteral("../escape.$$$"))));
        // Five files in all: a, b, d, e and escape.$$$; the ".." attachment and c left nothing.
        QCOMPARE(QDir(in()).entryList(QDir::Files).size(), 5);

        // Messages stay on the server: the same fetch again finds them again.
        opened.clear();
        // The same count and the same number of opened files come back the second time.
        QCOMPARE(fetch.FetchMail(account("cashel1"), in(), [&](const QString& p) { opened << p; }),
                 5);
        QCOMPARE(opened.size(), 5);
    }

    void fetchOverEachSecurityMode_data() {
        QTest::addColumn<int>("security");
        QTest::addColumn<QString>("portVariable");
        // None and StartTls both use the plain POP3 port; the StartTls session is upgraded on it.
        // Tls connects to the separate POP3S port.
        QTest::newRow("none") << int(MailSecurity::None) << "NORVANE_TEST_POP3_PORT";
        QTest::newRow("starttls") << int(MailSecurity::StartTls) << "NORVANE_TEST_POP3_PORT";
        QTest::newRow("tls") << int(MailSecurity::Tls) << "NORVANE_TEST_POP3S_PORT";
    }
    void fetchOverEachSecurityMode() {
        QFETCH(int, security);
        QFETCH(QString, portVariable);
        const QString a = writeCheck(out(), kSent, sampleEditor(321));
        plant(maildir("cashel1"), writerMessage(QStringLiteral("Drafton Check"), a));
        Pop3Account account5 = account("cashel1");
        account5.security = MailSecurity(security);
        // The port variable named by the row replaces the port from account(), because Tls needs
        // the POP3S port.
        account5.port = quint16(qEnvironmentVariable(qPrintable(portVariable)).toUInt());
        // The private CA is handed to the account so the encrypted modes can verify the server's
        // certificate.
        account5.caCertificates = QSslCertificate::fromPath(env("NORVANE_TEST_CA"));
        MailFetch fetch;
        QStringList opened;
        QCOMPARE(fetch.FetchMail(account5, in(), [&](const QString& p) { opened << p; }), 1);
        QCOMPARE(opened, QStringList{in(QFileInfo(a).fileName())});
    }

    void existingFileIsReplaced() {
        const QString a = writeCheck(out(), kSent, sampleEditor(311));
        const QString target = in(QFileInfo(a).fileName());
        QFile old(target);
        // An older file of the same name is placed in In/ before the fetch; afterwards it must
        // hold the attachment's bytes.
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older file of the same name");
        old.close();
        plant(maildir("cashel1"), writerMessage(QStringLiteral("Drafton Check"), a));
        MailFetch fetch;
        fetch.FetchMail(account("cashel1"), in(), [](const QString&) {});
        QCOMPARE(fileBytes(target), fileBytes(a));
    }

    void refusedLoginIsAnError() {
        Pop3Account wrong = account("cashel1");
        // A wrong password makes the server refuse the login, and FetchMail must throw Error.
        wrong.password = QStringLiteral("not-the-password");
        MailFetch fetch;
        QVERIFY_THROWS_EXCEPTION(Error, fetch.FetchMail(wrong, in(), [](const QString&) {}));
    }

    void refusedConnectionIsAnError() {
        // A port is taken and released at once, so nothing listens on it and the connection is
        // refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        Pop3Account nobody = account("cashel1");
        nobody.port = port;
        MailFetch fetch;
        QVERIFY_THROWS_EXCEPTION(Error, fetch.FetchMail(nobody, in(), [](const QString&) {}));
    }

    void silentServerTimesOut() {
        // Listening but never answering: the connection is made, the greeting never comes.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        Pop3Account a = account("cashel1");
        a.port = silent.serverPort();
        // A 300 ms limit keeps the test short; FetchMail must throw instead of waiting for the
        // greeting.
        a.timeoutMs = 300;
        MailFetch fetch;
        QVERIFY_THROWS_EXCEPTION(Error, fetch.FetchMail(a, in(), [](const QString&) {}));
    }

    void checkMailStoresEachCheckOnce() {
        const QTemporaryDir home;
        // Points the program's home and settings into this test's temporary folder, then fills in
        // the cashel2 mailbox.
        const QString settings = useHome(home);
        writeSettings(settings, [](TSettingsRecord& s) { useMailbox(s, "cashel2"); });
        QList<Dialogs::Shown> shown;
        // A box is shown only once the POP3 session has ended, never while it is open.
        const auto pop3Port = quint16(account("cashel2").port);
        int shownDuringSession = 0;
        Dialogs::installHandler([&](const Dialogs::Shown& s) {
            shown.append(s);
            shownDuringSession += establishedConnectionsTo(pop3Port);
            return QStringLiteral("ok");
        });

        const QString a = writeCheck(out(), kSent.addSecs(1), sampleEditor(401));
        CheckEditorValues foreign = sampleEditor(402);
        // A different email address on b triggers AddressMismatchMessage, and b is not stored.
        foreign.email = QStringLiteral("someone.else@example.com");
        const QString b = writeCheck(out(), kSent.addSecs(2), foreign);
        const QString c = writeCheck(out(), kSent.addSecs(3), sampleEditor(403));
        plant(maildir("cashel2"), writerMessage(QStringLiteral("Drafton Check from Ada Payer"), a));
        plant(maildir("cashel2"), compose(QStringLiteral("Drafton check"),
                                          {b, QFileInfo(b).fileName(), QStringLiteral("rfc2231")}));
        // One more through the real SMTP server, as the writer sends it.
        sendBySmtp(writerMessage(QStringLiteral("Drafton Check from Ada Payer"), c));

        {
            CashelProgram program;
            TfrmCashelMain& main = program.frmMain();
            main.show();
            // Clears any dialogs shown while the window started, so only those caused by the
            // clicks are counted.
            shown.clear();
            auto* checkMail = main.findChild<QPushButton*>(QStringLiteral("btnGetMail"));
            QCOMPARE(checkMail->toolTip(),
                     QStringLiteral("Check your email for new checks\nHold Shift while clicking "
                                    "to read every message again"));
            QTest::mouseClick(checkMail, Qt::LeftButton);

            // The whole fetch shows one dialog, the address mismatch for b. Checks a and c are
            // stored, giving "Showing check 1 of 2".
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().text, CheckIntake::AddressMismatchMessage);
            QCOMPARE(main.findChild<QLabel*>(QStringLiteral("lblShowCheckN"))->text(),
                     QStringLiteral("Showing check 1 of 2"));
            // b's file stays in In/, while the two stored checks end up in Done/.
            QVERIFY(QFile::exists(home.filePath(QStringLiteral("In/")) + QFileInfo(b).fileName()));
            QCOMPARE(QDir(home.filePath(QStringLiteral("Done"))).entryList(QDir::Files).size(), 2);

            // The mailbox keeps its messages; the next fetch stores nothing twice.
            shown.clear();
            QTest::mouseClick(checkMail, Qt::LeftButton);
            // On the second click nothing new is stored, but b is reported again since it was
            // never taken in.
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().text, CheckIntake::AddressMismatchMessage);
        }
        // Zero means no dialog appeared while a connection to the POP3 server was still open.
        QCOMPARE(shownDuringSession, 0);
        QStringList numbers = columnValues(home.filePath(QStringLiteral("Drafton.sqlite")),
                                           QStringLiteral("CheckNumber"));
        numbers.sort();
        // Only 401 and 403 are in the database, once each, after two fetches of the same mailbox.
        QCOMPARE(numbers, QStringList({QStringLiteral("401"), QStringLiteral("403")}));
        // The handler captures this test's locals, so it is removed before they go out of scope.
        Dialogs::installHandler({});
    }

    void checkMailReadsOnlyWhatIsNew() {
        // A message taken in is not read again: its file, taken out of Done/, does not come
        // back. Shift held reads every message again, and intake archives the copy.
        const QTemporaryDir home;
        const QString settings = useHome(home);
        writeSettings(settings, [](TSettingsRecord& s) { useMailbox(s, "cashel2"); });
        // Every dialog is answered "ok", so the fetch runs without stopping.
        Dialogs::installHandler([](const Dialogs::Shown&) { return QStringLiteral("ok"); });
        const QString file = writeCheck(out(), kSent, sampleEditor(451));
        plant(maildir("cashel2"), writerMessage(QStringLiteral("Drafton Check"), file));
        const QString done = home.filePath(QStringLiteral("Done/")) + QFileInfo(file).fileName();
        {
            CashelProgram program;
            TfrmCashelMain& main = program.frmMain();
            main.show();
            auto* checkMail = main.findChild<QPushButton*>(QStringLiteral("btnGetMail"));
            QTest::mouseClick(checkMail, Qt::LeftButton);
            // The first click stores the check and archives it in Done/. Removing that file shows
            // whether a later click brings it back.
            QVERIFY(QFile::remove(done));
            QTest::mouseClick(checkMail, Qt::LeftButton);
            QVERIFY(!QFile::exists(done));
            // With Shift held, every message is read again, and the archived copy reappears.
            QTest::mouseClick(checkMail, Qt::LeftButton, Qt::ShiftModifier);
            QVERIFY(QFile::exists(done));
        }
        // Although the message was read twice, the database holds check 451 only once.
        QCOMPARE(columnValues(home.filePath(QStringLiteral("Drafton.sqlite")),
                              QStringLiteral("CheckNumber")),
                 QStringList{QStringLiteral("451")});
        Dialogs::installHandler({});
    }

    void echeckFetchReadsOnlyWhatIsNew() {
        const QTemporaryDir home;
        const QString settings = home.filePath(QStringLiteral("settings.reg"));
        writeSettings(settings, [](TSettingsRecord& s) { useMailbox(s, "cashel1"); });
        const QString file = writeCheck(out(), kSent, sampleEditor(452));
        plant(maildir("cashel1"), writerMessage(QStringLiteral("Drafton Check"), file));
        // A message whose subject does not match; it never appears in the count.
        plant(maildir("cashel1"), compose(QStringLiteral("Lunch on Friday")));
        const QString saved = home.filePath(QStringLiteral("In/")) + QFileInfo(file).fileName();
        // Runs "echeck receive --fetch" with the test's home and settings plus any extra
        // arguments, and returns its standard output.
        const auto receive = [&](const QStringList& extra) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("NORVANE_HOME"), home.path());
            env.insert(QStringLiteral("NORVANE_SETTINGS_FILE"), settings);
            QProcess echeck;
            echeck.setProcessEnvironment(env);
            echeck.start(TestSupport::programPath(QStringLiteral("echeck")),
                         QStringList{QStringLiteral("receive"), QStringLiteral("--fetch")} + extra);
            // Waits up to a minute, then returns whatever output was produced.
            echeck.waitForFinished(60000);
            return QString::fromUtf8(echeck.readAllStandardOutput());
        };
        // The first run stores the check, and the second finds nothing new. --all reads the
        // message again and reports the file as already stored; afterwards nothing is new again.
        QCOMPARE(receive({}), QStringLiteral("stored: %1\n1 matching messages\n").arg(saved));
        QCOMPARE(receive({}), QStringLiteral("0 matching messages\n"));
        QCOMPARE(receive({QStringLiteral("--all")}),
                 QStringLiteral("already stored: %1\n1 matching messages\n").arg(saved));
        QCOMPARE(receive({}), QStringLiteral("0 matching messages\n"));
    }

    void checkMailUsesTheStoredSecurityMode() {
        // The test server's certificate is signed by a private CA the program does not trust:
        // with "tls" stored, the fetch must fail on the certificate rather than fall back to a
        // plain connection.
        const QTemporaryDir home;
        const QString settings = useHome(home);
        writeSettings(settings, [](TSettingsRecord& s) {
            useMailbox(s, "cashel2");
            // The POP3S port with security "tls"; the settings name no CA, so the private
            // certificate is not trusted.
            s.POP3Port = qint32(env("NORVANE_TEST_POP3S_PORT").toUInt());
            s.POP3Security = QStringLiteral("tls");
        });
        plant(maildir("cashel2"), writerMessage(QStringLiteral("Drafton Check"),
                                                writeCheck(out(), kSent, sampleEditor(501))));
        QList<Dialogs::Shown> shown;
        Dialogs::installHandler([&shown](const Dialogs::Shown& s) {
            shown.append(s);
            return QStringLiteral("ok");
        });
        {
            CashelProgram program;
            TfrmCashelMain& main = program.frmMain();
            main.show();
            shown.clear();
            QTest::mouseClick(main.findChild<QPushButton*>(QStringLiteral("btnGetMail")),
                              Qt::LeftButton);
            // One error dialog mentions the certificate, and nothing lands in In/.
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().icon, Dialogs::Icon::Error);
            QVERIFY2(shown.first().text.contains(QStringLiteral("certificate")),
                     qPrintable(shown.first().text));
            QVERIFY(QDir(home.filePath(QStringLiteral("In"))).isEmpty());
        }
        Dialogs::installHandler({});
    }

    // With security "None" the password would go in clear text: Check Mail asks once, and after
    // a refusal it connects to nothing, then or later.
    void checkMailAsksBeforeAClearTextPassword() {
        const QTemporaryDir home;
        const QString settings = useHome(home);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Settings point at a local server that accepts connections but is never served.
        writeSettings(settings, [&server](TSettingsRecord& s) {
            s.POP3 = QStringLiteral("127.0.0.1");
            s.POP3Port = server.serverPort();
            s.POP3Security = QStringLiteral("none");
        });
        {
            // Not agreed yet.
            SettingsStore store(settings);
            // The agreement is stored per host and port under this key; removing it makes Check
            // Mail ask.
            store.key().remove(
                QStringLiteral("ClearTextPassword 127.0.0.1:%1").arg(server.serverPort()));
        }
        QList<Dialogs::Shown> shown;
        Dialogs::installHandler([&shown](const Dialogs::Shown& s) {
            shown.append(s);
            // "cancel" answers the clear-text question; every other dialog gets an empty answer.
            return s.kind == Dialogs::Shown::Kind::Question ? QStringLiteral("cancel") : QString();
        });
        {
            CashelProgram program;
            TfrmCashelMain& main = program.frmMain();
            main.show();
            for (int attempt = 0; attempt < 2; ++attempt) {
                shown.clear();
                QTest::mouseClick(main.findChild<QPushButton*>(QStringLiteral("btnGetMail")),
                                  Qt::LeftButton);
                // The first click shows the question and then the "Nothing was sent" report. The
                // second shows only the report, because the refusal is remembered.
                QCOMPARE(shown.size(), attempt == 0 ? 2 : 1);
                if (attempt == 0) {
                    QCOMPARE(shown.first().kind, Dialogs::Shown::Kind::Question);
                    QVERIFY2(shown.first().text.contains(QLatin1String("clear text")),
                             qPrintable(shown.first().text));
                }
                QVERIFY2(shown.last().text.startsWith(QLatin1String("Nothing was sent")),
                         qPrintable(shown.last().text));
            }
        }
        // Nobody connected.
        QVERIFY(!server.hasPendingConnections());
        // A zero timeout only polls: any attempt made during the clicks would already be pending.
        QVERIFY(!server.waitForNewConnection(0));
        Dialogs::installHandler({});
    }

    void checkMailReportsAServerThatIsNotThere() {
        const QTemporaryDir home;
        const QString settings = useHome(home);
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // A port bound and then released, so nothing answers there.
        const quint16 port = closed.serverPort();
        closed.close();
        writeSettings(settings, [port](TSettingsRecord& s) {
            s.POP3 = QStringLiteral("127.0.0.1");
            s.POP3Port = port;
        });
        QList<Dialogs::Shown> shown;
        Dialogs::installHandler([&shown](const Dialogs::Shown& s) {
            shown.append(s);
            return QStringLiteral("ok");
        });
        {
            CashelProgram program;
            TfrmCashelMain& main = program.frmMain();
            main.show();
            shown.clear();
            QTest::mouseClick(main.findChild<QPushButton*>(QStringLiteral("btnGetMail")),
                              Qt::LeftButton);
            QCOMPARE(shown.size(), 1);
            // A single error dialog with some text is shown for the missing server.
            QCOMPARE(shown.first().icon, Dialogs::Icon::Error);
            QVERIFY(!shown.first().text.isEmpty());
            // No override cursor may remain after the failed fetch.
            QVERIFY(!QGuiApplication::overrideCursor());
        }
        Dialogs::installHandler({});
    }

private:
    // This process's established TCP connections to a port on the loopback, from the kernel's
    // socket table: the sockets open in this process matched by their inode.
    static int establishedConnectionsTo(quint16 port) {
        // Collects the inode numbers of this process's sockets: each /proc/self/fd entry linking
        // to "socket:[N]" gives N.
        QSet<QByteArray> inodes;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
            const QString link = QFile::symLinkTarget(fds.filePath(fd));
            if (link.contains(QStringLiteral("socket:[")))
                inodes << link.section(u'[', 1).chopped(1).toLatin1();
        }
        int count = 0;
        for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            QFile f(QString::fromLatin1(table));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            // Each row gives the remote address as hex ip:port in field 2, the hex state in field
            // 3 and the inode in field 9. The header row fails the state check.
            for (const QByteArray& line : f.readAll().split('\n')) {
                const QList<QByteArray> field = line.simplified().split(' ');
                if (field.size() < 10 || field[3] != "01") // 01: established
                    continue;
                bool ok = false;
                // The port follows the colon, in hex: "0100007F:006E" gives 0x6E, port 110.
                const uint remotePort = field[2].mid(field[2].indexOf(':') + 1).toUInt(&ok, 16);
                // Only sockets whose inode belongs to this process count, which leaves out the
                // server's side and other processes.
                if (ok && remotePort == port && inodes.contains(field[9]))
                    ++count;
            }
        }
        return count;
    }

    QString in(const QString& name = {}) const {
        // With no name this is the In folder itself; with a name, that file inside it.
        return name.isEmpty() ? m_dir->filePath(QStringLiteral("In"))
                              : m_dir->filePath(QStringLiteral("In/") + name);
    }
    QString out() const { return m_dir->filePath(QStringLiteral("out")); }

    static void sendBySmtp(const QByteArray& message) {
        const QString box = maildir("cashel2");
        // Counts the files already in new/, so the wait below knows when delivery has added one.
        const int before = QDir(box + QStringLiteral("/new")).entryList(QDir::Files).size();
        SmtpClient smtp;
        smtp.setHost(env("NORVANE_TEST_HOST"));
        // The SMTP port without TLS, so no certificate is involved.
        smtp.setPort(quint16(env("NORVANE_TEST_SMTP_NOTLS_PORT").toUInt()));
        smtp.setReadTimeout(10000);
        smtp.Connect(10000);
        smtp.SendRaw(QStringLiteral("ada@example.com"), {env("NORVANE_TEST_CASHEL2_ADDRESS")},
                     message);
        smtp.Disconnect();
        // Waits until the server has delivered the message, so the fetch cannot run before it
        // arrives. If delivery never comes, QVERIFY fails and returns.
        QVERIFY(TestSupport::waitUntil([&] {
            return QDir(box + QStringLiteral("/new")).entryList(QDir::Files).size() > before;
        }));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestSupport::ScopedLocale> m_locale;
};

QTEST_MAIN(TestCashelFetch)
#include "tst_cashel_fetch.moc"
