#pragma once

#include "settings/CappedString.h"

#include <QString>
#include <QtGlobal>

// One program's settings in memory. Both programs use the same record; each loads and saves
// its own part of it (see ProgramSettings.h). Text fields keep at most their capacity.
// Before the first load every text is empty, every number 0 and every flag false.
struct TSettingsRecord {
    CappedString<50> POP3;
    CappedString<50> SMTP;
    CappedString<50> UserID;
    CappedString<50> Password; // plain text here; only the store holds it enciphered
    CappedString<50> Domain;
    CappedString<50> EmailAddress;
    qint32 POP3Port = 0;
    qint32 SMTPPort = 0;
    qint32 Frequency = 0; // the receiver's minutes between mail checks; the writer leaves it
    bool Authenticate = false;
    CappedString<255> SoundHelp;
    CappedString<255> SoundStartup;
    CappedString<255> SoundDrafton;
    CappedString<255> SoundCashel;
    CappedString<255> SoundError;
    CappedString<255> SoundCriticalError;
    bool EnableSounds = false;
    bool UseAssistant = false;
    CappedString<20> Assistant;
    bool MouseOverHints = false;
    CappedString<20> Version; // read, never written back

    // Connection security of the mail servers: "none", "starttls" or "tls" (MailSecurity.h).
    // The writer uses SMTPSecurity, the receiver POP3Security.
    CappedString<20> SMTPSecurity;
    CappedString<20> POP3Security;

    // The receiver's printing. CashelPrinter: empty for the system's default printer, a
    // printer's name, or "PDF files into a folder" (then CashelPrintFolder names the folder).
    // The offsets move every printed page, in hundredths of an inch (right and down positive).
    CappedString<255> CashelPrinter;
    CappedString<255> CashelPrintFolder;
    qint32 CashelOffsetX = 0;
    qint32 CashelOffsetY = 0;

    // How the program signs in to its mail server: "password" (user name and password, the
    // default) or "oauth2" (sign-in with the provider OAuthProvider names, MailProviders.h).
    // The tokens are kept like the password (CredentialStore.h); OAuthExpiresAt is ISO 8601 UTC.
    CappedString<20> SignIn;
    CappedString<50> OAuthProvider;
    QString OAuthAccessToken;
    QString OAuthRefreshToken;
    QString OAuthExpiresAt;
    // A PEM file of certificate authorities trusted on top of the system's (both programs).
    CappedString<255> CAFile;
};
