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

// One program's settings: the record its windows read and edit, loaded from and saved to the
// settings store. The program makes one and hands it to every window that needs a setting, so
// that all of them see the same values.
class ProgramSettings {
public:
    enum class Program { Writer, Receiver };
    explicit ProgramSettings(Program program) : m_program(program) {}
    ProgramSettings(const ProgramSettings&) = delete;
    ProgramSettings& operator=(const ProgramSettings&) = delete;

    TSettingsRecord& record() { return m_record; }
    const TSettingsRecord& record() const { return m_record; }

    // Each reads or writes the store afresh, so the values the other program saved since are
    // seen. Throw Error as the functions above do.
    void load();
    void save() const;
    // The writer's mail settings were too short at the last load (see LoadWriterSettings).
    bool mailIncomplete() const { return m_mailIncomplete; }

private:
    Program m_program;
    TSettingsRecord m_record;
    bool m_mailIncomplete = false;
};
