/*
 * Loads and saves the writer's and the receiver's settings through a SettingsStore, each under its
 * own value-name prefix plus shared unprefixed values such as the sounds, Authenticate and CAFile.
 * Passwords and sign-in tokens go through CredentialStore; everything else is a plain value with a
 * default applied when absent. Loading from a store that is not open leaves the record as it was,
 * while saving to one throws before anything is written. The writer's load also flags mail
 * settings too short to use and then tries to fill them from the internet account key.
 */
#include "settings/ProgramSettings.h"

#include "core/Error.h"
#include "core/ServiceConfig.h"
#include "core/Text.h"
#include "core/Version.h"
#include "mail/MailSecurity.h"
#include "settings/CredentialStore.h"

#include <QCoreApplication>

namespace {
// The folder of the running program, with its trailing separator.
QString programFolder() {
    // Without an application object there is no program path, so the sound defaults become bare
    // file names.
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

void readSoundsAndOptions(QSettings& key, TSettingsRecord& s) {
    // Each sound default is a file beside the program; a stored value, even one pointing
    // elsewhere, wins.
    const QString folder = programFolder();
    s.SoundHelp =
        RegReadString(key, QStringLiteral("SoundHelp"), folder + QStringLiteral("help.wav"));
    s.SoundStartup =
        RegReadString(key, QStringLiteral("SoundStartup"), folder + QStringLiteral("zuvezovi.wav"));
    s.SoundDrafton =
        RegReadString(key, QStringLiteral("SoundDrafton"), folder + QStringLiteral("Drafton.wav"));
    s.SoundCashel =
        RegReadString(key, QStringLiteral("SoundCashel"), folder + QStringLiteral("Cashel.wav"));
    s.SoundError =
        RegReadString(key, QStringLiteral("SoundError"), folder + QStringLiteral("error.wav"));
    s.SoundCriticalError = RegReadString(key, QStringLiteral("SoundCriticalError"),
                                         folder + QStringLiteral("warning.wav"));
    s.EnableSounds = RegReadBool(key, QStringLiteral("EnableSounds"), true);
    // Sounds on, assistant off and hover hints on are what a store without these values gives.
    s.UseAssistant = RegReadBool(key, QStringLiteral("UseAssistant"), false);
    s.Assistant = RegReadString(key, QStringLiteral("Assistant"), QStringLiteral("Genie"));
    s.MouseOverHints = RegReadBool(key, QStringLiteral("MouseOverHints"), true);
}

void writeSoundsAndOptions(QSettings& key, const TSettingsRecord& s) {
    RegWriteString(key, QStringLiteral("SoundHelp"), s.SoundHelp);
    RegWriteString(key, QStringLiteral("SoundStartup"), s.SoundStartup);
    RegWriteString(key, QStringLiteral("SoundDrafton"), s.SoundDrafton);
    RegWriteString(key, QStringLiteral("SoundCashel"), s.SoundCashel);
    RegWriteString(key, QStringLiteral("SoundError"), s.SoundError);
    RegWriteString(key, QStringLiteral("SoundCriticalError"), s.SoundCriticalError);
    // Authenticate is written here for both programs but read by LoadWriterSettings and
    // LoadReceiverSettings themselves.
    RegWriteBool(key, QStringLiteral("Authenticate"), s.Authenticate);
    RegWriteBool(key, QStringLiteral("EnableSounds"), s.EnableSounds);
    RegWriteBool(key, QStringLiteral("UseAssistant"), s.UseAssistant);
    RegWriteString(key, QStringLiteral("Assistant"), s.Assistant);
    RegWriteBool(key, QStringLiteral("MouseOverHints"), s.MouseOverHints);
}

// The mail values of one program, written in the same order by both.
void writeMailStrings(SettingsStore& store, const QString& prefix, const TSettingsRecord& s) {
    QSettings& key = store.key();
    RegWriteString(key, prefix + QStringLiteral("POP3"), s.POP3);
    RegWriteString(key, prefix + QStringLiteral("SMTP"), s.SMTP);
    RegWriteString(key, prefix + QStringLiteral("UserID"), s.UserID);
    // Only the password goes through CredentialStore, so it may end up in the keyring rather than
    // under this value name.
    CredentialStore::write(store, prefix + QStringLiteral("Password"), s.Password);
    RegWriteString(key, prefix + QStringLiteral("Domain"), s.Domain);
    RegWriteString(key, prefix + QStringLiteral("EmailAddress"), s.EmailAddress);
}

// The sign-in choice and its tokens, after every other value of the program.
void readSignIn(SettingsStore& store, const QString& prefix, TSettingsRecord& s) {
    QSettings& key = store.key();
    // The sign-in choice defaults to password when the store has none recorded.
    s.SignIn = RegReadString(key, prefix + QStringLiteral("SignIn"), QStringLiteral("password"));
    s.OAuthProvider = RegReadString(key, prefix + QStringLiteral("OAuthProvider"), QString());
    s.OAuthAccessToken = CredentialStore::read(store, prefix + QStringLiteral("OAuthAccessToken"));
    s.OAuthRefreshToken =
        CredentialStore::read(store, prefix + QStringLiteral("OAuthRefreshToken"));
    s.OAuthExpiresAt = RegReadString(key, prefix + QStringLiteral("OAuthExpiresAt"), QString());
    // CAFile has no prefix: both programs share one value.
    s.CAFile = RegReadString(key, QStringLiteral("CAFile"), QString());
}

void writeSignIn(SettingsStore& store, const QString& prefix, const TSettingsRecord& s) {
    QSettings& key = store.key();
    RegWriteString(key, prefix + QStringLiteral("SignIn"), s.SignIn);
    RegWriteString(key, prefix + QStringLiteral("OAuthProvider"), s.OAuthProvider);
    // Tokens, like the password, may land in the keyring; an empty token removes the keyring
    // entry.
    CredentialStore::write(store, prefix + QStringLiteral("OAuthAccessToken"), s.OAuthAccessToken);
    CredentialStore::write(store, prefix + QStringLiteral("OAuthRefreshToken"),
                           s.OAuthRefreshToken);
    RegWriteString(key, prefix + QStringLiteral("OAuthExpiresAt"), s.OAuthExpiresAt);
    RegWriteString(key, QStringLiteral("CAFile"), s.CAFile);
}

// A store that cannot be read is not overwritten; saying so beats losing the user's changes
// without a word.
QSettings& keyForSave(SettingsStore& store, const QString& firstValue) {
    // Thrown before the first write, so a failed save leaves the stored settings untouched.
    if (!store.isOpen())
        throw Error(QStringLiteral("Failed to set data for '%1'").arg(firstValue));
    return store.key();
}
} // namespace

bool WriterMailSettingsIncomplete(const TSettingsRecord& s) {
    // Fewer than three characters counts as unusable, e.g. an empty POP3 or an SMTP of "ab".
    return s.POP3.size() < 3 || s.SMTP.size() < 3 || s.EmailAddress.size() < 3;
}

void LoadWriterSettings(SettingsStore& store, TSettingsRecord& s, bool& settingsIncomplete) {
    const QString versionDefault = Version::settingDefault();
    // A closed store leaves s and settingsIncomplete exactly as the caller passed them.
    if (!store.isOpen())
        return;
    QSettings& key = store.key();
    s.Version = RegReadString(key, QStringLiteral("Version"), versionDefault);
    s.POP3 = RegReadString(key, QStringLiteral("Drafton POP3"), QString());
    s.SMTP = RegReadString(key, QStringLiteral("Drafton SMTP"), ServiceConfig::defaultSmtpHost());
    s.UserID = RegReadString(key, QStringLiteral("Drafton UserID"), QStringLiteral("Drafton"));
    s.Password = CredentialStore::read(store, QStringLiteral("Drafton Password"));
    s.Domain = RegReadString(key, QStringLiteral("Drafton Domain"), QString());
    s.EmailAddress = RegReadString(key, QStringLiteral("Drafton EmailAddress"), QString());
    s.Authenticate = RegReadBool(key, QStringLiteral("Authenticate"), false);
    s.POP3Port = RegReadInteger(key, QStringLiteral("Drafton POP3Port"), 110);
    s.SMTPPort = RegReadInteger(key, QStringLiteral("Drafton SMTPPort"), 25);
    // Only ever sets the flag, never clears it; the caller resets it first.
    if (WriterMailSettingsIncomplete(s))
        settingsIncomplete = true;
    readSoundsAndOptions(key, s);
    s.SMTPSecurity = RegReadString(key, QStringLiteral("Drafton SMTPSecurity"),
                                   MailSecurityText::toText(MailSecurity::None));
    readSignIn(store, QStringLiteral("Drafton "), s);
    // The import runs last, so it sees the values just read from the store.
    if (settingsIncomplete)
        ImportInternetAccount(store, s, settingsIncomplete);
}

void ImportInternetAccount(const SettingsStore& store, TSettingsRecord& s,
                           bool& settingsIncomplete) {
    // No such key, nothing to import: the record and the flag stay as they are.
    const std::unique_ptr<QSettings> key = store.openInternetAccountKey();
    if (!key)
        return;
    // POP3, SMTP and UserID are taken from the account only when blank after trimming control
    // characters; a set value is kept.
    if (Text::trimmedControls(s.POP3).isEmpty())
        s.POP3 = RegReadString(*key, QStringLiteral("POP3 Server"), QString());
    if (Text::trimmedControls(s.SMTP).isEmpty())
        s.SMTP = RegReadString(*key, QStringLiteral("SMTP Server"), QString());
    if (Text::trimmedControls(s.UserID).isEmpty())
        s.UserID = RegReadString(*key, QStringLiteral("POP3 User Name"), QString());
    // EmailAddress is replaced whatever it held, with empty when the account key has no such
    // value.
    s.EmailAddress = RegReadString(*key, QStringLiteral("SMTP Email Address"), QString());
    if (WriterMailSettingsIncomplete(s))
        settingsIncomplete = true;
}

void SaveWriterSettings(SettingsStore& store, const TSettingsRecord& s) {
    // The store is checked before any value is written; the name only labels the error.
    QSettings& key = keyForSave(store, QStringLiteral("Drafton POP3"));
    writeMailStrings(store, QStringLiteral("Drafton "), s);
    RegWriteInteger(key, QStringLiteral("Drafton POP3Port"), s.POP3Port);
    RegWriteInteger(key, QStringLiteral("Drafton SMTPPort"), s.SMTPPort);
    writeSoundsAndOptions(key, s);
    RegWriteString(key, QStringLiteral("Drafton SMTPSecurity"), s.SMTPSecurity);
    // Sign-in values come last, the same place readSignIn takes them in loading.
    writeSignIn(store, QStringLiteral("Drafton "), s);
}

// Unlike the writer's load, this sets no incomplete flag and imports nothing.
void LoadReceiverSettings(SettingsStore& store, TSettingsRecord& s) {
    if (!store.isOpen())
        return;
    QSettings& key = store.key();
    s.Version = RegReadString(key, QStringLiteral("Version"), Version::settingDefault());
    s.POP3 = RegReadString(key, QStringLiteral("Cashel POP3"), QString());
    s.SMTP = RegReadString(key, QStringLiteral("Cashel SMTP"), ServiceConfig::defaultSmtpHost());
    s.UserID = RegReadString(key, QStringLiteral("Cashel UserID"), QStringLiteral("Drafton"));
    s.SMTPPort = RegReadInteger(key, QStringLiteral("Cashel SMTPPort"), 25);
    s.POP3Port = RegReadInteger(key, QStringLiteral("Cashel POP3Port"), 110);
    // Frequency is a receiver-only value; the writer neither reads nor saves it.
    s.Frequency = RegReadInteger(key, QStringLiteral("Cashel Frequency"), 5);
    s.Password = CredentialStore::read(store, QStringLiteral("Cashel Password"));
    s.Domain = RegReadString(key, QStringLiteral("Cashel Domain"), QString());
    s.EmailAddress = RegReadString(key, QStringLiteral("Cashel EmailAddress"), QString());
    s.Authenticate = RegReadBool(key, QStringLiteral("Authenticate"), false);
    readSoundsAndOptions(key, s);
    s.POP3Security = RegReadString(key, QStringLiteral("Cashel POP3Security"),
                                   MailSecurityText::toText(MailSecurity::None));
    s.CashelPrinter = RegReadString(key, QStringLiteral("Cashel Printer"), QString());
    s.CashelPrintFolder = RegReadString(key, QStringLiteral("Cashel PrintFolder"), QString());
    s.CashelOffsetX = RegReadInteger(key, QStringLiteral("Cashel OffsetX"), 0);
    s.CashelOffsetY = RegReadInteger(key, QStringLiteral("Cashel OffsetY"), 0);
    readSignIn(store, QStringLiteral("Cashel "), s);
}

void SaveReceiverSettings(SettingsStore& store, const TSettingsRecord& s) {
    QSettings& key = keyForSave(store, QStringLiteral("Cashel POP3"));
    // The same mail strings in the same order as the writer's save, under the receiver's prefix.
    writeMailStrings(store, QStringLiteral("Cashel "), s);
    RegWriteInteger(key, QStringLiteral("Cashel Frequency"), s.Frequency);
    RegWriteInteger(key, QStringLiteral("Cashel POP3Port"), s.POP3Port);
    RegWriteInteger(key, QStringLiteral("Cashel SMTPPort"), s.SMTPPort);
    writeSoundsAndOptions(key, s);
    RegWriteString(key, QStringLiteral("Cashel POP3Security"), s.POP3Security);
    RegWriteString(key, QStringLiteral("Cashel Printer"), s.CashelPrinter);
    RegWriteString(key, QStringLiteral("Cashel PrintFolder"), s.CashelPrintFolder);
    RegWriteInteger(key, QStringLiteral("Cashel OffsetX"), s.CashelOffsetX);
    RegWriteInteger(key, QStringLiteral("Cashel OffsetY"), s.CashelOffsetY);
    writeSignIn(store, QStringLiteral("Cashel "), s);
}

void ProgramSettings::load() {
    // A fresh store is opened for each load; whether it opened decides if anything is read.
    SettingsStore store;
    if (m_program == Program::Writer) {
        // Reset first because LoadWriterSettings can only set the flag.
        m_mailIncomplete = false;
        LoadWriterSettings(store, m_record, m_mailIncomplete);
    } else {
        LoadReceiverSettings(store, m_record);
    }
}

void ProgramSettings::save() const {
    // Saving throws through keyForSave when this store is not open.
    SettingsStore store;
    if (m_program == Program::Writer)
        SaveWriterSettings(store, m_record);
    else
        SaveReceiverSettings(store, m_record);
}
