#pragma once

#include <QString>

// Where a program keeps its working folders and its database.
//
// The root is the environment variable NORVANE_HOME when it is set (tests and demos point it at
// a private folder), otherwise the per-user application data folder of the running program
// (QStandardPaths::AppLocalDataLocation, so the program must have set its organisation and
// application names first). Every function creates the folder it names when it is absent and
// throws Error when that fails.
namespace DataFolder {
QString root();
QString outFolder();  // the writer's e-check files ("out"; the receiver creates it too)
QString inFolder();   // attachments waiting for intake ("In")
QString doneFolder(); // e-check files already stored ("Done")
// The SQLite file behind the database alias "Drafton" (the folder is created, not the file).
QString databasePath();
} // namespace DataFolder
