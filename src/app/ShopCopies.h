#pragma once

#include "backup/BackgroundCopy.h"
#include "backup/CopySettings.h"
#include "backup/ProgramLock.h"

#include <QString>

// The program's side of the copies: holds the tables' folder against a
// restore while it runs, copies the tables in the background at start-up
// when a copy is due and at the end, and tells the user once when a copy
// fails. Never touches the tables themselves.
class ShopCopies
{
public:
    // Before the tables are opened: takes the folder's lock, finishing or
    // undoing an interrupted restore first. False, after saying why, when
    // the lock cannot be taken: the program must end.
    bool open(const QString &dataDir, const QString &iniPath);
    void setTablesOpen(bool open) { m_tablesOpen = open; }
    // A copy in the background when the newest one is older than the interval.
    void startIfDue();
    // The program is ending: waits for a copy still running, then copies
    // the tables as they are now (after Sair; not when the check was refused).
    void finish(bool copyNow);
    // The verified copy an upgrade of the tables takes first; empty when taken.
    QString copyBeforeUpgrade() const;
    // For a damaged table: the newest good copy and how to put it back.
    QString restoreAdvice() const;

private:
    void report(const backup::CopyResult &result);

    QString m_dataDir;
    backup::CopySettings m_settings;
    backup::ProgramLock m_lock;
    backup::BackgroundCopy m_copy;
    bool m_failureShown = false;
    bool m_shrinkShown = false;
    bool m_tablesOpen = false;
};
