#pragma once

#include <QByteArray>
#include <QString>

// Where a main window sat when it was last closed, kept in an INI file named after the
// program ("Drafton.ini"): in the data folder when NORVANE_HOME is set, otherwise in the
// per-user config folder under "Norvane". The window hands over and takes back the bytes of
// QWidget::saveGeometry() / QMainWindow::saveState().
struct WindowPlacement {
    QByteArray geometry;
    QByteArray state;
};

QString WindowPlacementFile(const QString& programName);
// Empty placement when nothing was saved yet.
WindowPlacement LoadWindowPlacement(const QString& programName);
// Throws Error when the file cannot be written.
void SaveWindowPlacement(const QString& programName, const WindowPlacement& placement);
