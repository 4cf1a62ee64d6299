/*
 * Takes checks in from the command line. The files named on the command line go first, then with
 * --inbox the files waiting in the In folder, then with --fetch the files fetched from the
 * receiver's POP3 mailbox. Every file goes through the one CheckIntake, built over the database
 * and the Done folder, and gives one output line in text or JSON. A file that fails to open is
 * reported and marks the run failed, but the remaining files are still tried.
 */
#include "CheckIntake.h"
#include "Commands.h"
#include "MailFetch.h"
#include "Options.h"
#include "TdataCashel.h"
#include "core/DataFolder.h"
#include "core/Error.h"
#include "core/Text.h"
#include "settings/ProgramSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QTextStream>

// Cashel's intake without the window: the receiver's settings and data of $NORVANE_HOME, the
// same checks, rows and Done/ folder. One line per file: "stored", "already stored" or the
// message the window would show; with --json one JSON object per line. Exit code 1 when a file
// did not open.
int cmdReceive(const QStringList& args) {
    const Options o(args, {QStringLiteral("inbox"), QStringLiteral("fetch"), QStringLiteral("all"),
                           QStringLiteral("json")});
    const bool json = o.has(QStringLiteral("json"));
    SettingsStore store;
    TSettingsRecord settings;
    LoadReceiverSettings(store, settings);
    Database db(DataFolder::databasePath());
    TdataCashel data(db);
    CheckIntake intake(data, DataFolder::doneFolder());
    // Checks are opened for the receiver's own address from the settings.
    intake.setRecipient(settings.EmailAddress);

    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    // Each line is flushed as it is written: a kill keeps every line already printed.
    const auto line = [&out, json](const QString& text, const QJsonObject& object) {
        if (json)
            out << QJsonDocument(object).toJson(QJsonDocument::Compact) << Qt::endl;
        else
            out << text << Qt::endl;
    };
    // Set by any failed file but never read until the end, so one bad file does not stop the
    // others.
    bool failed = false;
    // Only Error is caught here; any other exception ends the whole command.
    const auto open = [&](const QString& path) {
        try {
            const bool stored = intake.OpenCheck(path) == CheckIntake::Outcome::Stored;
            line((stored ? QStringLiteral("stored: ") : QStringLiteral("already stored: ")) + path,
                 {{QStringLiteral("file"), path},
                  {QStringLiteral("outcome"),
                   stored ? QStringLiteral("stored") : QStringLiteral("already stored")}});
        } catch (const Error& e) {
            failed = true;
            line(Text::oneLine(e.message()) + QStringLiteral(": ") + path,
                 {{QStringLiteral("file"), path},
                  {QStringLiteral("outcome"), QStringLiteral("failed")},
                  {QStringLiteral("message"), Text::oneLine(e.message())}});
        }
    };
    // Notes from the inbox scan and the fetch are printed as lines of their own, with a "note" key
    // in JSON.
    const auto report = [&line](const QString& text) {
        line(text, {{QStringLiteral("note"), text}});
    };
    for (const QString& path : o.positional())
        open(path);
    if (o.has(QStringLiteral("inbox")))
        for (const QString& path : InboxCheckFiles(DataFolder::inFolder(), report))
            open(path);
    if (o.has(QStringLiteral("fetch"))) {
        Pop3Account account = Pop3AccountFromSettings(settings);
        // Without --timeout the empty value converts to 0.
        account.timeoutMs = o.value(QStringLiteral("timeout")).toInt();
        if (o.has(QStringLiteral("ca")))
            account.caCertificates += QSslCertificate::fromPath(o.value(QStringLiteral("ca")));
        // The fingerprint is handed to CertificateTrust with the settings store and is also added
        // to this account's pins, so it already applies to this fetch.
        if (o.has(QStringLiteral("trust-certificate"))) {
            const QByteArray pin =
                CertificateTrust::parseFingerprint(o.value(QStringLiteral("trust-certificate")));
            CertificateTrust::trust(store, account.host, account.port, pin);
            account.pinnedCertificates.insert(CertificateTrust::address(account.host, account.port),
                                              pin);
        }
        MailFetch fetch;
        fetch.setMemoryFolder(MailFetch::DefaultMemoryFolder());
        fetch.setReadAll(o.has(QStringLiteral("all")));
        // Each fetched file goes through open as well, so it is stored and reported like a named
        // file. The returned count of matching messages is printed after all files.
        const int matched = fetch.FetchMail(account, DataFolder::inFolder(), open, report);
        line(QStringLiteral("%1 matching messages").arg(matched),
             {{QStringLiteral("matching messages"), matched}});
    }
    return failed ? 1 : 0;
}
