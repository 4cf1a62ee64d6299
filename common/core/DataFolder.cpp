/*
 * Resolves the data root and its fixed subfolders, creating each one on every call. Every
 * subfolder call goes back through root(), so the environment variable is read again and the root
 * folder is recreated each time.
 */
#include "core/DataFolder.h"

#include "core/Error.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString ensureFolder(const QString& path) {
    // mkpath also succeeds when the folder already exists, so only a real failure throws.
    if (!QDir().mkpath(path))
        throw Error(
            QStringLiteral("Cannot create the folder \"%1\"").arg(QDir::toNativeSeparators(path)));
    return QDir::cleanPath(path);
}

QString subFolder(const char* name) {
    return ensureFolder(QDir(DataFolder::root()).filePath(QLatin1String(name)));
}
} // namespace

namespace DataFolder {
QString root() {
    const QString home = qEnvironmentVariable("NORVANE_HOME");
    if (!home.isEmpty())
        return ensureFolder(QDir(home).absolutePath());
    return ensureFolder(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

QString outFolder() {
    return subFolder("out");
}
QString inFolder() {
    return subFolder("In");
}
QString doneFolder() {
    return subFolder("Done");
}

QString databasePath() {
    // This goes through root(), so the folder is created but the file is not.
    return QDir(root()).filePath(QStringLiteral("Drafton.sqlite"));
}
} // namespace DataFolder
