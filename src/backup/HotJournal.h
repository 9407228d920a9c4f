#pragma once

#include <QString>

namespace backup {

// After a crash a table may be left with a hot journal: the half-made
// change that SQLite undoes at the next opening for writing. A read-only
// opening cannot undo it and refuses the file, so a copy or a safety copy
// taken as bytes would hold the half-made change. This opens each table of
// dataDir that has a journal beside it for writing once, which rolls it
// back. Returns the problem in Portuguese, or an empty string; tables that
// cannot be written are left to the readers' own messages.
QString rollBackHotJournals(const QString &dataDir);

} // namespace backup
