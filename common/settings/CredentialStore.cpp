/*
 * Keeps passwords and tokens in the system keyring through QtKeychain when a probe shows one
 * works, else enciphered in the settings file. Each keyring job runs to its end in a local event
 * loop, so every call here blocks. read prefers a non-empty value in the file over the keyring;
 * write empties the file's value once the keyring holds the secret or the secret is removed.
 */
#include "settings/CredentialStore.h"

#include "core/Error.h"
#include "crypto/SettingsCipher.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {
const QString kService = QStringLiteral("Norvane");

// One keyring job run to its end; returns its error code (0 for none).
QKeychain::Error runJob(QKeychain::Job& job) {
    // The job lives on the caller's stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // Blocks until the job finishes; the nested loop still delivers other pending events
    // meanwhile.
    loop.exec();
    return job.error();
}

bool keyringWrite(const QString& name, const QString& value) {
    QKeychain::WritePasswordJob job(kService);
    job.setKey(name);
    job.setTextData(value);
    return runJob(job) == QKeychain::NoError;
}

// Empty when there is no such entry.
QString keyringRead(const QString& name, bool& ok) {
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(name);
    const QKeychain::Error error = runJob(job);
    // A missing entry counts as a successful read of nothing.
    ok = error == QKeychain::NoError || error == QKeychain::EntryNotFound;
    return error == QKeychain::NoError ? job.textData() : QString();
}

void keyringRemove(const QString& name) {
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(name);
    runJob(job);
}

CredentialStore::Backend probe() {
    if (qEnvironmentVariable("NORVANE_KEYRING") == QLatin1String("off"))
        return CredentialStore::Backend::SettingsFile;
    // A locked or missing keyring answers "not found" to reads: only a write proves it works.
    const QString probeName = QStringLiteral("keyring probe");
    bool ok = false;
    if (!keyringWrite(probeName, QStringLiteral("1")) || keyringRead(probeName, ok) != "1")
        return CredentialStore::Backend::SettingsFile;
    keyringRemove(probeName);
    return CredentialStore::Backend::Keyring;
}
} // namespace

namespace CredentialStore {
Backend backend() {
    // Probed on the first call only; later calls return the same choice even if the keyring starts
    // or stops.
    static const Backend chosen = probe();
    return chosen;
}

QString whereText(SettingsStore& store) {
    if (backend() == Backend::Keyring)
        return QStringLiteral("Passwords and sign-ins are kept in the system keyring.");
    return QStringLiteral("No system keyring runs: passwords and sign-ins are kept in the "
                          "settings file %1, readable only by you.")
        .arg(store.location());
}

QString read(SettingsStore& store, const QString& name) {
    const QString stored = store.isOpen() ? RegReadString(store.key(), name, QString()) : QString();
    if (!stored.isEmpty() || backend() != Backend::Keyring)
        return DecryptSettingString(stored);
    bool ok = false;
    return keyringRead(name, ok);
}

void write(SettingsStore& store, const QString& name, const QString& value) {
    if (backend() == Backend::Keyring) {
        if (value.isEmpty())
            keyringRemove(name);
        // A failed keyring write falls through to storing the enciphered value in the file.
        if (value.isEmpty() || keyringWrite(name, value)) {
            // Nothing of it stays in the file.
            RegWriteString(store.key(), name, QString());
            return;
        }
    }
    RegWriteString(store.key(), name, EncryptSettingString(value));
}
} // namespace CredentialStore
