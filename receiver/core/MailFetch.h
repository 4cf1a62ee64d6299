#pragma once

#include "mail/MailSecurity.h"
#include "settings/SettingsRecord.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <memory>

class Pop3Client;

// The mailbox the receiver reads.
struct Pop3Account {
    QString host;
    quint16 port = 110;
    QString userName;
    QString password;
    MailSecurity security = MailSecurity::None;
    int timeoutMs = 0; // 0: the client's default; a silent server ends the fetch with an error
    QList<QSslCertificate> caCertificates; // trusted on top of the system's store
};

// The mailbox as the settings hold it. An unknown stored security mode throws Error, as
// SmtpAccountFromSettings does: never a quiet fall-back to a plain connection.
Pop3Account Pop3AccountFromSettings(const TSettingsRecord& settings);

// Collects checks from a POP3 mailbox. Messages stay on the server.
class MailFetch {
public:
    static const QString CannotConnectMessage;
    // Takes up one saved attachment (check intake); it reports its own failures.
    using Opener = std::function<void(const QString& path)>;
    // Takes one line about a message that was skipped (too large to hold).
    using Reporter = std::function<void(const QString& line)>;

    MailFetch();
    ~MailFetch();

    // Where the receiver keeps, per server (host) and user, the unique ids (UIDL) of the messages it
    // has read: taken in whole (every attachment saved and taken up by intake, or none there) or
    // without "Drafton" in the subject. Fetches then ask TOP and RETR only for the others, and
    // drop the ids of messages gone from the server. Empty (the default): nothing is kept and
    // every message is read each time, as with a server that does not know UIDL.
    void setMemoryFolder(const QString& folder) { m_memoryFolder = folder; }
    // The folder the programs use: "Fetched" in the data folder.
    static QString DefaultMemoryFolder();
    // Read every message again, whatever was kept; what is kept is renewed from this fetch.
    void setReadAll(bool all) { m_readAll = all; }

    // Logs in, reads the header of every message (not yet read, see setMemoryFolder), retrieves those whose subject contains
    // "Drafton" (in that letter case), saves each of their attachments into inFolder and hands
    // it at once to `open`. Returns the number of matching messages read. A message over the size cap
    // (or with an over-long line) is skipped with one line to `report` and the fetch goes on.
    // Only the messages the server lists (UIDL, or LIST without it) are asked for. Connection and protocol failures are
    // errors; the connection is closed whichever way the fetch ends.
    int FetchMail(const Pop3Account& account, const QString& inFolder, const Opener& open,
                  const Reporter& report = {});

private:
    std::unique_ptr<Pop3Client> m_client;
    QString m_memoryFolder;
    bool m_readAll = false;
};

// The name an attachment is saved under: its last name component without control characters;
// empty (the attachment is skipped) for a name that is empty, "." or "..".
QString AttachmentSaveName(const QString& fileName);
