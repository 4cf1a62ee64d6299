/*
 * Finds, reads and writes the per-program INI file that holds a main window's geometry and state
 * bytes under the group Placement.
 */
#include "settings/WindowPlacement.h"

#include "core/DataFolder.h"
#include "core/Error.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

QString WindowPlacementFile(const QString& programName) {
    const QString name = programName + QStringLiteral(".ini");
    // Any non-empty NORVANE_HOME puts the file in the data folder. Otherwise it goes in a
    // subfolder of the per-user generic config location.
    if (!qEnvironmentVariableIsEmpty("NORVANE_HOME"))
        return QDir(DataFolder::root()).filePath(name);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Norvane/") + name);
}

// A missing file or key reads as an invalid value, and toByteArray of that is empty.
WindowPlacement LoadWindowPlacement(const QString& programName) {
    QSettings ini(WindowPlacementFile(programName), QSettings::IniFormat);
    return {ini.value(QStringLiteral("Placement/Geometry")).toByteArray(),
            ini.value(QStringLiteral("Placement/State")).toByteArray()};
}

void SaveWindowPlacement(const QString& programName, const WindowPlacement& placement) {
    QSettings ini(WindowPlacementFile(programName), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Placement/Geometry"), placement.geometry);
    ini.setValue(QStringLiteral("Placement/State"), placement.state);
    // sync writes at once, so a failed write is reported here as Error instead of passing silently
    // when ini goes out of scope.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw Error(QStringLiteral("Cannot save the window placement to \"%1\"")
                        .arg(QDir::toNativeSeparators(ini.fileName())));
}
