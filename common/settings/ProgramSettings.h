#pragma once

#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"

// Loading and saving each program's settings record, value by value in a fixed order.
//
// A read or write error throws Error with the store's text; the values after it are neither
// read nor written, and the record keeps what was filled so far. When the store cannot be
// read at all, a load changes nothing. The window that owns the record sets its version
// label (Version::labelText()) before calling the load.

// The writer (Drafton). Raises `settingsIncomplete` when the mail settings are too short and
// then fills the gaps from the Internet Account Manager; it never lowers the mark.
void LoadWriterSettings(SettingsStore& store, TSettingsRecord& settings, bool& settingsIncomplete);
void SaveWriterSettings(SettingsStore& store, const TSettingsRecord& settings);

// The receiver (Cashel): no completeness check, no import.
void LoadReceiverSettings(SettingsStore& store, TSettingsRecord& settings);
void SaveReceiverSettings(SettingsStore& store, const TSettingsRecord& settings);

// True when the writer's POP3 server, SMTP server or e-mail address has fewer than 3 characters.
bool WriterMailSettingsIncomplete(const TSettingsRecord& settings);

// Fills empty mail values of the writer's record from the Internet Account Manager's default
// account (the record only; nothing is saved) and raises the mark if they stay incomplete.
// No such account: nothing happens.
void ImportInternetAccount(const SettingsStore& store, TSettingsRecord& settings,
                           bool& settingsIncomplete);
