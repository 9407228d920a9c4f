#pragma once

#include <QString>

namespace core {

// Members' data (names, CPFs, addresses) must stay away from the other
// accounts of the PC: every file and folder the program and its tools make
// from here on is readable by its owner only (0600, folders 0700), or also
// by the shop folder's group when that folder is group-writable, so that
// counters run by several accounts of one group share it (0660 / 0770).
// Files that exist keep their modes. Call once, early, with the shop folder
// (where the tables live); a folder that does not exist yet counts as
// private. Nothing to do where the system has no such modes.
void keepNewFilesPrivate(const QString &shopFolder);

// Gives a file just created by a library with modes of its own (SQLite
// makes its files 0644 less the mask) the mode chosen above: 0600 or 0660.
// Nothing before keepNewFilesPrivate.
void giveNewFileItsMode(const QString &path);

} // namespace core
