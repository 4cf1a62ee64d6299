#pragma once

#include <QSettings>
#include <QString>
#include <memory>

// The per-user store of named values that both programs share (organisation/key "Norvane").
//
// Where it lives:
//  - NORVANE_SETTINGS_FILE, when set, names a private settings file (tests, demo scripts);
//  - otherwise, on Windows, the registry key HKEY_CURRENT_USER\Software\Norvane itself;
//  - otherwise the per-user file "Norvane.reg" in the platform's config folder
//    (~/.config/Norvane.reg on Linux).
//
// A settings file keeps the value types of the registry, so that a string where an integer
// is expected is told apart. It is written in the registry editor's text form:
//
//     ; comment lines and blank lines are ignored
//     "Drafton SMTP"="mail.example.org"       a string ("\\" and "\"" escaped, also \n, \r)
//     "Drafton SMTPPort"=dword:00000019       a 32-bit integer in hexadecimal
//     [Internet Account Manager/Accounts/00000001]
//     "POP3 Server"="pop.example.org"         values of a sub-key
//
// Value names may also be written without quotes. A file that does not parse leaves the
// store closed: the load changes nothing and the save refuses to overwrite it.
class SettingsStore {
public:
    SettingsStore();                                 // the user's store (see above)
    explicit SettingsStore(const QString& fileName); // a settings file at this path

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The "Norvane" key. Reads and writes go through RegRead*/RegWrite* below.
    QSettings& key() { return *m_key; }
    // True when the key could be read (a missing file is an empty key and opens).
    bool isOpen() const;
    QString location() const { return m_key->fileName(); }

    // The default account of the Internet Account Manager, opened without creating it;
    // nullptr when there is none. In a settings file it is the sub-key
    // "Internet Account Manager/Accounts/00000001".
    std::unique_ptr<QSettings> openInternetAccountKey() const;

    // The QSettings format of settings files, registered once.
    static QSettings::Format fileFormat();

private:
    std::unique_ptr<QSettings> m_key;
    bool m_isFile = true;
};

// Reads a named value of an open key, or returns the default when there is no such value.
// A value of another type throws Error "Invalid data type for '<name>'"; a string too long
// for an integer throws "Failed to get data for '<name>'". A Boolean is stored as an integer,
// any non-zero integer reads as true.
QString RegReadString(QSettings& key, const QString& name, const QString& defaultValue);
qint32 RegReadInteger(QSettings& key, const QString& name, qint32 defaultValue);
bool RegReadBool(QSettings& key, const QString& name, bool defaultValue);

// Writes a named value and makes it durable at once; a refused write throws
// Error "Failed to set data for '<name>'". Booleans are written as 0 or 1.
void RegWriteString(QSettings& key, const QString& name, const QString& value);
void RegWriteInteger(QSettings& key, const QString& name, qint32 value);
void RegWriteBool(QSettings& key, const QString& name, bool value);
