#include "CheckIntake.h"
#include "Commands.h"
#include "MailFetch.h"
#include "Options.h"
#include "TdataCashel.h"
#include "core/DataFolder.h"
#include "core/Error.h"
#include "settings/ProgramSettings.h"

#include <QSslCertificate>
#include <QTextStream>

namespace {
QString oneLine(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).simplified();
}
} // namespace

// Cashel's intake without the window: the receiver's settings and data of $NORVANE_HOME, the
// same checks, rows and Done/ folder. One line per file: "stored", "already stored" or the
// message the window would show. Exit code 1 when a file did not open.
int cmdReceive(const QStringList& args) {
    const Options o(args,
                    {QStringLiteral("inbox"), QStringLiteral("fetch"), QStringLiteral("all")});
    SettingsStore store;
    TSettingsRecord settings;
    LoadReceiverSettings(store, settings);
    Database db(DataFolder::databasePath());
    TdataCashel data(db);
    CheckIntake intake(data, DataFolder::doneFolder());
    intake.setRecipient(settings.EmailAddress);

    QTextStream out(stdout);
    bool failed = false;
    const auto open = [&](const QString& path) {
        try {
            const auto outcome = intake.OpenCheck(path);
            out << (outcome == CheckIntake::Outcome::Stored ? "stored: " : "already stored: ")
                << path << Qt::endl;
        } catch (const Error& e) {
            failed = true;
            out << oneLine(e.message()) << ": " << path << Qt::endl;
        }
    };
    // Each line is flushed as it is written: a kill keeps every line already printed.
    const auto report = [&out](const QString& line) { out << line << Qt::endl; };
    for (const QString& path : o.positional())
        open(path);
    if (o.has(QStringLiteral("inbox")))
        for (const QString& path : InboxCheckFiles(DataFolder::inFolder(), report))
            open(path);
    if (o.has(QStringLiteral("fetch"))) {
        Pop3Account account = Pop3AccountFromSettings(settings);
        account.timeoutMs = o.value(QStringLiteral("timeout")).toInt();
        if (o.has(QStringLiteral("ca")))
            account.caCertificates = QSslCertificate::fromPath(o.value(QStringLiteral("ca")));
        MailFetch fetch;
        fetch.setMemoryFolder(MailFetch::DefaultMemoryFolder());
        fetch.setReadAll(o.has(QStringLiteral("all")));
        const int matched = fetch.FetchMail(account, DataFolder::inFolder(), open, report);
        out << matched << " matching messages" << Qt::endl;
    }
    return failed ? 1 : 0;
}
