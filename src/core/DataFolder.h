#pragma once

#include <QString>

namespace core {

// The name every program of the shop runs under (no organisation), which
// also names the user's data folder: $XDG_DATA_HOME/ZendraII.
inline constexpr const char *applicationName = "ZendraII";
inline constexpr const char *settingsFileName = "ZendraII.ini";

// Where a run keeps its settings and tables. A program run from a folder of
// its own (a build folder, a folder install) keeps both beside itself when
// that folder holds the tables or can be written; an installed program (or
// one in a folder it cannot use) keeps them in the user's data folder. In
// either place "[Banco] Pasta=" in the settings moves the tables (and their
// copies and locks) to another folder; the settings stay.
struct DataFolder
{
    QString settingsFile;      // the ZendraII.ini in force
    QString tables;            // folder of the tables, copies and locks, with a trailing '/'
    QString problem;           // why the tables' folder cannot be used; empty when it can
    bool inUserFolder = false; // settings in the user's data folder
    bool moved = false;        // tables in the folder named by [Banco] Pasta=

    bool ok() const { return problem.isEmpty(); }
    // Makes the user's data folder (owner only) and puts the shipped settings
    // in it when it has none; nothing for a program's own folder. Returns
    // the problem, empty when done.
    QString prepare() const;
    // "Pasta dos dados: ..." for the tools' report of what they used.
    QString describe() const;
};

// True when programDir is an installed bin folder: PREFIX/bin beside
// PREFIX/share/zendraii.
bool isInstalledBinFolder(const QString &programDir);
// The folder of the files shipped with the program (help, logo, shipped
// settings): the program's folder, or PREFIX/share/zendraii when installed.
QString sharedFolder(const QString &programDir);
QString sharedFile(const QString &name); // in sharedFolder() of this process

// The user's data folder (QStandardPaths' AppDataLocation for "ZendraII").
QString userDataFolder();

// The choice for a program in programDir and a user whose data folder is userDir.
DataFolder findDataFolder(const QString &programDir, const QString &userDir);
// The choice for this process. Sets the application name first.
DataFolder dataFolder();

} // namespace core
