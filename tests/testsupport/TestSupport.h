#pragma once

#include "core/Clock.h"
#include "core/Locale.h"
#include "mail/MailMessage.h"
#include "record/AccountFields.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace TestSupport {
// Installs a fixed clock for the life of the object.
class ScopedClock {
public:
    explicit ScopedClock(const QDateTime& at) { Clock::install(std::make_shared<FixedClock>(at)); }
    ~ScopedClock() { Clock::install(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

// Installs the regional settings of a named locale ("de_DE") for the life of the object.
class ScopedLocale {
public:
    explicit ScopedLocale(const QString& name)
        : ScopedLocale(LocaleInfo::fromQLocale(QLocale(name))) {}
    explicit ScopedLocale(const LocaleInfo& info) {
        LocaleInfo::install(std::make_shared<const LocaleInfo>(info));
    }
    ~ScopedLocale() { LocaleInfo::install(nullptr); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
};

// A fixture file under tests/data.
QString dataPath(const QString& name);

// A value of the environment, as scripts/test-servers.sh writes them ("NORVANE_TEST_HOST").
QString env(const char* name);
// A port number of the environment ("NORVANE_TEST_POP3_PORT").
quint16 envPort(const char* name);

// A mailbox on the test mail servers.
struct Mailbox {
    QString user;
    QString password;
    QString address;
    QString maildir;
    bool isNull() const { return user.isEmpty(); }
};
// The two pairs of test mail servers: signing in with passwords (NORVANE_TEST_*) or with OAuth2
// tokens only (NORVANE_OAUTH_*).
enum class MailServers { Password, OAuth };
// The mailbox `name` of the running test mail servers, made for the asking
// (scripts/test-servers.sh add-user): each test names its own, so no two tests share mail.
// A null Mailbox when no servers run (the test then skips).
Mailbox addMailbox(const QString& name, MailServers servers = MailServers::Password);
// Puts a message into a maildir as a delivery agent does: written in tmp/ with LF line ends,
// renamed into new/. Names keep the order of delivery. False if it could not.
bool deliverToMaildir(const QString& maildir, QByteArray message);
// Removes every message from a maildir.
void emptyMaildir(const QString& maildir);

// A message read back from a test mailbox, with the attachment it was looked for by.
struct Received {
    QByteArray raw;
    MailMessage message;
    MailPart attachment;
};
// Waits (up to `ms`) for the message carrying an attachment of this name in the mailbox, read
// over POP3 from the test servers.
std::optional<Received> fetchByAttachment(const Mailbox& box, const QString& attachmentName,
                                          int ms = 20000);

// A message shaped like the writer's mails: multipart/mixed, a plain-text body and one base64
// "application/$$$" attachment, from (and replying to) ada@example.com, X-Mailer "Drafton 1.0".
MailMessage attachmentMail(const QString& fromName, const QString& to, const QString& subject,
                           const QStringList& body, const QString& file, const QByteArray& content);

// Points the data folder (NORVANE_HOME) and the settings file (NORVANE_SETTINGS_FILE,
// settings.reg) into `folder`; returns the settings file's path.
QString useHome(const QString& folder);

// Calls `done` until it returns true or `ms` milliseconds have passed, letting events through
// in between. True when it held.
bool waitUntil(const std::function<bool()>& done, int ms = 20000);

// The message of the Error `f` throws; empty if it throws none.
QString errorOf(const std::function<void()>& f);

// A payer account with every field the check face shows filled in.
AccountValues sampleAccount();
// Path of a built program of this project (echeck, drafton, cashel).
QString programPath(const QString& name);

// What a run of a program said.
struct ProgramRun {
    int code = -1; // -1: it did not finish in time
    QString out;
    QString err;
};
// Runs the built program `name` with `args` in `environment` and waits up to `ms` for it.
ProgramRun
runProgram(const QString& name, const QStringList& args,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
           int ms = 120000);
// This process's environment with the data folder and settings file (settings.reg) in `home`.
QProcessEnvironment homeEnvironment(const QString& home);
} // namespace TestSupport
