#pragma once

#include "settings/SettingsStore.h"

#include <QString>

// Where passwords and sign-in tokens are kept: the system keyring (Secret Service on Linux,
// Credential Manager on Windows) when one runs, else the settings file (readable by its owner
// only) in the enciphered form the mail password always had there.
//
// A value already in the settings file is read from there, so existing settings keep working;
// the next save moves it into the keyring when there is one.
namespace CredentialStore {
enum class Backend { Keyring, SettingsFile };

// Asked once per process (a probe entry is written, read and removed). NORVANE_KEYRING=off
// forces the settings file.
Backend backend();
// What a settings window shows: "Passwords and sign-ins are kept in the system keyring." or
// "... in the settings file <path>, readable only by you."
QString whereText(SettingsStore& store);

// `name` is the settings value name ("Drafton Password", "Drafton OAuthRefreshToken").
QString read(SettingsStore& store, const QString& name);
// Throws Error when neither the keyring nor the settings file takes it.
void write(SettingsStore& store, const QString& name, const QString& value);
} // namespace CredentialStore
