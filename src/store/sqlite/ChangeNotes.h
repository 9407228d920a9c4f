#pragma once

#include "Connection.h"
#include "Sqlite.h"
#include "store/Backend.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>


namespace store::sqlite {

// Which rows the other counters' commits touched in one table file, so that
// a data set or the folded keys take those rows again instead of the whole
// table. SQLite raises a file's change counter by one at every commit to
// it, whoever commits; each write of the program notes in TblMudanca, after
// its commit, the counter it committed from and the keys it touched. The
// notes tell every change since a mark only when they cover each step of
// the counter since then: a commit of another program (or a crash between a
// commit and its note) leaves a step without a note, and the whole table is
// read again, as without the notes.
class ChangeNotes
{
public:
    // Notes of `table` (attached to database under its name); none when the
    // store has no TblMudanca.
    static std::unique_ptr<ChangeNotes> open(const ConnectionPtr &database, const QString &table);
    ~ChangeNotes();
    ChangeNotes(const ChangeNotes &) = delete;
    ChangeNotes &operator=(const ChangeNotes &) = delete;

    // Inside a write transaction that holds every attached file (BEGIN
    // IMMEDIATE): the counter the commit will raise.
    std::optional<std::uint64_t> counterBeforeCommit();
    // After that commit: its keys noted for the other counters. A note that
    // cannot be written costs them a whole reading, nothing more.
    void noted(std::uint64_t before, const std::vector<Key> &keys);

    // Where the table stands now (0: unknown), read under a read lock.
    std::uint64_t mark();
    // As Backend::changedSince.
    std::optional<std::vector<Key>> changedSince(std::uint64_t &mark);

    // Notes kept per table; older ones are removed as new ones come.
    static constexpr int kept = 4096;
    // Steps of the counter taken by their notes at most; beyond, the table is read again.
    static constexpr std::uint64_t mostSteps = 256;

private:
    ChangeNotes(ConnectionPtr database, QString table, bool readOnly);
    std::optional<std::uint64_t> counter();
    Statement &touch();

    ConnectionPtr m_database;
    QString m_table;
    bool m_readOnly;
    std::unique_ptr<Statement> m_insert, m_since, m_prune, m_touch;
    int m_written = 0;
};

} // namespace store::sqlite
