/*
 * Shared helpers for the tests of both programs: paths to test data and built programs,
 * environment variables, mailboxes created on the test servers by a script, Maildir delivery and
 * clearing, POP3 polling for an attachment, a sample mail and account, and runs of programs with a
 * chosen home. Waiting is done by waitUntil, which runs Qt's event loop in 50 ms steps until a
 * condition holds or the time is up. Failures come back as empty values or messages instead of
 * exceptions.
 */
#include "TestSupport.h"

#include "core/Error.h"
#include "mail/MimeReader.h"
#include "mail/Pop3Client.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <unistd.h>

namespace TestSupport {
QString dataPath(const QString& name) {
    return QDir(QStringLiteral(NORVANE_TEST_DATA)).filePath(name);
}

QString env(const char* name) {
    return qEnvironmentVariable(name);
}

quint16 envPort(const char* name) {
    // A missing or non-numeric value gives 0; the cast keeps only the low 16 bits, so 65536 also
    // gives 0.
    return quint16(env(name).toUInt());
}

Mailbox addMailbox(const QString& name, MailServers servers) {
    const bool oauth = servers == MailServers::OAuth;
    const QString prefix = oauth ? QStringLiteral("NORVANE_OAUTH") : QStringLiteral("NORVANE_TEST");
    // The servers' env file names their folder; ./test also exports NORVANE_SERVERS_DIR.
    QString dir = qEnvironmentVariable(qPrintable(prefix + QStringLiteral("_SERVERS_DIR")));
    if (dir.isEmpty() && !oauth)
        dir = env("NORVANE_SERVERS_DIR");
    // With no servers folder, or no host variable for this prefix, an empty Mailbox tells the
    // caller the servers are not there.
    if (dir.isEmpty() || qEnvironmentVariableIsEmpty(qPrintable(prefix + QStringLiteral("_HOST"))))
        return {};
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("bash"), {QStringLiteral(NORVANE_SOURCE_DIR "/scripts/test-servers.sh"),
                                     QStringLiteral("add-user"), dir, name});
    // A timeout, crash or nonzero exit of the script also gives an empty Mailbox.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    Mailbox box;
    // E.g. name "payee" with prefix NORVANE_TEST looks for keys such as "NORVANE_TEST_PAYEE_USER".
    const QString boxPrefix = QStringLiteral("%1_%2_").arg(prefix, name.toUpper());
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        const QString key = line.section(u'=', 0, 0);
        // Everything after the first '=' is kept, so values that contain '=' stay whole.
        const QString value = line.section(u'=', 1);
        if (key == boxPrefix + QLatin1String("USER"))
            box.user = value;
        else if (key == boxPrefix + QLatin1String("PASSWORD"))
            box.password = value;
        else if (key == boxPrefix + QLatin1String("ADDRESS"))
            box.address = value;
        else if (key == boxPrefix + QLatin1String("MAILDIR"))
            box.maildir = value;
    }
    return box;
}

bool deliverToMaildir(const QString& maildir, QByteArray message) {
    // Stored with LF line ends only.
    message.replace("\r\n", "\n");
    // Maildir names start with the delivery time; the counter keeps the order within a second.
    static int counter = 0;
    // The counter is padded to six digits, e.g. 7 becomes "000007", and the process id follows.
    const QString name = QStringLiteral("%1.M%2P%3.norvane")
                             .arg(QDateTime::currentSecsSinceEpoch())
                             .arg(++counter, 6, 10, QLatin1Char('0'))
                             .arg(QCoreApplication::applicationPid());
    // Written under tmp and then renamed into new, so the server never sees a half-written
    // message.
    const QString tmp = maildir + QStringLiteral("/tmp/") + name;
    QFile f(tmp);
    if (!f.open(QIODevice::WriteOnly) || f.write(message) != message.size())
        return false;
    f.close();
    // The mail servers' user owns the mailboxes.
    if (::chown(QFile::encodeName(tmp).constData(), 65534, 65534) != 0)
        return false;
    return QFile::rename(tmp, maildir + QStringLiteral("/new/") + name);
}

void emptyMaildir(const QString& maildir) {
    for (const char* sub : {"new", "cur", "tmp"}) {
        QDir d(maildir + QLatin1Char('/') + QLatin1String(sub));
        // Only files are removed; the three folders stay.
        for (const QString& f : d.entryList(QDir::Files))
            d.remove(f);
    }
}

std::optional<Received> fetchByAttachment(const Mailbox& box, const QString& attachmentName,
                                          int ms) {
    std::optional<Received> found;
    waitUntil(
        [&] {
            try {
                Pop3Client pop;
                pop.setHost(env("NORVANE_TEST_HOST"));
                pop.setPort(envPort("NORVANE_TEST_POP3_PORT"));
                pop.setUserName(box.user);
                pop.setPassword(box.password);
                pop.Connect(5000);
                const int count = pop.CheckMessages();
                // Newest message first; the search stops after the message whose part matched, and
                // a message that fails to download is skipped.
                for (int i = count; i >= 1 && !found; --i) {
                    QByteArray raw;
                    if (!pop.Retrieve(i, raw))
                        continue;
                    const MailMessage m = decodeMessage(raw);
                    for (const MailPart& part : m.parts)
                        if (part.kind == MailPart::Kind::Attachment &&
                            part.fileName == attachmentName)
                            found = Received{raw, m, part};
                }
                // Skipped when an Error is thrown above.
                pop.Disconnect();
            } catch (const Error&) {
                // Not there yet, or the server is busy: asked again.
            }
            // True ends the wait; after an Error, a match already found still counts.
            return found.has_value();
        },
        ms);
    return found;
}

MailMessage attachmentMail(const QString& fromName, const QString& to, const QString& subject,
                           const QStringList& body, const QString& file,
                           const QByteArray& content) {
    const QString own = QStringLiteral("ada@example.com");
    MailMessage m;
    m.contentType = QStringLiteral("multipart/mixed");
    m.from = MailAddress(own, fromName);
    m.replyTo = {MailAddress(own)};
    m.to = {MailAddress(to)};
    m.subject = subject;
    m.body = body;
    // An empty text part comes first, then the attachment.
    m.parts.append(MailPart::text({}));
    MailPart a = MailPart::attachment(file, content, QStringLiteral("application/$$$"));
    a.disposition = QStringLiteral("attachment");
    a.transferEncoding = QStringLiteral("base64");
    m.parts.append(a);
    m.setHeader("X-Mailer", QStringLiteral("Drafton 1.0"));
    return m;
}

QString useHome(const QString& folder) {
    // Set in this process's environment, so code running in the test sees the same home that
    // homeEnvironment gives child programs.
    qputenv("NORVANE_HOME", folder.toLocal8Bit());
    const QString settings = QDir(folder).filePath(QStringLiteral("settings.reg"));
    qputenv("NORVANE_SETTINGS_FILE", settings.toLocal8Bit());
    return settings;
}

bool waitUntil(const std::function<bool()>& done, int ms) {
    // The deadline is checked only after done() fails, so done() runs at least once even for 0 ms.
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // qWait processes events while waiting, so sockets and timers in this thread keep working.
        QTest::qWait(50);
    }
    return true;
}

// Only Error is caught; an empty string means f returned normally, and other exceptions pass on.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

AccountValues sampleAccount() {
    AccountValues a;
    a.AccountName1 = QStringLiteral("Ada Payer");
    a.AccountName2 = QStringLiteral("Second Line");
    a.AccountAddress1 = QStringLiteral("1 Main Street");
    a.AccountCity = QStringLiteral("Springfield");
    a.AccountState = QStringLiteral("IL");
    a.AccountZip = QStringLiteral("62701");
    a.AccountTelephone = QStringLiteral("555-0100");
    a.BankName = QStringLiteral("First Bank");
    a.BankAddress = QStringLiteral("2 Bank Road");
    a.BankBranch = QStringLiteral("Downtown");
    a.BankCityStateZip = QStringLiteral("Springfield, IL 62702");
    a.BankTelephone = QStringLiteral("555-0200");
    a.RouteCode = QStringLiteral("123456780");
    a.AccountNumber = QStringLiteral("000123456");
    a.BankNum1 = QStringLiteral("12-3456");
    a.BankNum2 = QStringLiteral("7890");
    return a;
}

QString programPath(const QString& name) {
    // Tests run from build/tests/<area>; programs sit in build/<folder>/.
    const QDir build(QCoreApplication::applicationDirPath() + QStringLiteral("/../.."));
    // The first folder that holds the file wins, in this order.
    for (const char* sub : {"tools/echeck", "writer", "receiver"}) {
        const QString p = build.filePath(QLatin1String(sub) + QLatin1Char('/') + name);
        if (QFileInfo::exists(p))
            return QDir::cleanPath(p);
    }
    // Returned unchanged, so QProcess looks the name up on PATH.
    return name;
}

ProgramRun runProgram(const QString& name, const QStringList& args,
                      const QProcessEnvironment& environment, int ms) {
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(programPath(name), args);
    // A program that does not finish in time is killed and reported with exit code -1 and a
    // message in the error text.
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, name + QStringLiteral(" did not finish")};
    }
    // A crash also gives -1, whatever exit code QProcess reports.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QProcessEnvironment homeEnvironment(const QString& home) {
    // Starts from the test's own environment, so every other variable reaches the child unchanged.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NORVANE_HOME"), home);
    environment.insert(QStringLiteral("NORVANE_SETTINGS_FILE"),
                       QDir(home).filePath(QStringLiteral("settings.reg")));
    return environment;
}
} // namespace TestSupport
