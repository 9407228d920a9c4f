#pragma once

#include "Schema.h"

#include <QString>
#include <QStringList>

namespace store::upgrade {

// What an upgrade did, in Portuguese, for the table tool and the log.
struct Outcome
{
    int from = 1;
    int to = 1;
    QStringList done; // one line per step run
    bool changed() const { return to != from; }
    QString summary() const;
};

// The schema version of the table files in directory: 1 without TblVersao.
// The version is written by an upgrade's last transaction, so it tells
// whether an upgrade cut short is still to be completed.
int filesVersion(const QString &directory);
// Opens every store file there is for writing (when it may be written), so
// that what an upgrade cut short left in a journal is rolled back before
// the files are copied.
void settleFiles(const QString &directory);
// Runs the steps the files lack, one transaction per table file (the
// missing files are made), the version raised in the same transaction as the
// last file's steps; every step can run again, so an upgrade cut short stays
// at the old version and completes at the next call. A store already at or
// past the program's version is left as it is.
Outcome upgradeFiles(const QString &directory);

// The message for a store made by a newer program; with openedReadOnly, it
// says that the tables were opened for reading only.
QString newerStoreMessage(int version, bool openedReadOnly = false);

} // namespace store::upgrade
