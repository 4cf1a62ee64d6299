#pragma once

#include "mail/MailSecurity.h"
#include "oauth/OAuthSasl.h"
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
    AccessTokenSourcePtr tokenSource;      // set: signs in with the provider, not the password
};

// The receiver's mailbox as its settings hold it (the provider's sign-in, the CA file).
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

    // Logs in, reads the header of every message, retrieves those whose subject contains
    // "Drafton" (in that letter case), saves each of their attachments into inFolder and hands
    // it at once to `open`. Returns the number of matching messages. A message over the size cap
    // (or with an over-long line) is skipped with one line to `report` and the fetch goes on.
    // Only the messages the server lists are asked for. Connection and protocol failures are
    // errors; the connection is closed whichever way the fetch ends.
    int FetchMail(const Pop3Account& account, const QString& inFolder, const Opener& open,
                  const Reporter& report = {});

private:
    std::unique_ptr<Pop3Client> m_client;
};

// The name an attachment is saved under: its last name component without control characters;
// empty (the attachment is skipped) for a name that is empty, "." or "..".
QString AttachmentSaveName(const QString& fileName);
