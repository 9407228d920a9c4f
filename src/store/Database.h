#pragma once

#include "Backend.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

struct sqlite3;

namespace store {

// One SQLite connection for the program's directory. Each table file is
// ATTACHed under the table's name, so unqualified SQL resolves across files.
class Database
{
public:
    explicit Database(const QString &directory); // directory with trailing separator
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const QString &directory() const { return m_directory; }
    // Started by the first attach; throws DataError with the engine's message.
    sqlite3 *handle();
    // Attaches fileName (in the directory) as schema. Never creates the file.
    // Returns true when the file could only be opened for reading.
    bool attach(const QString &fileName, const QString &schema);
    void detach(const QString &schema);
    // Files attached from now on are opened for reading only (a store made
    // by a newer program).
    void setReadOnly() { m_readOnly = true; }
    QString lastError() const;

    // Commits made through this connection, per attached schema: other data
    // sets on the same connection see them as changes (the engine's own
    // change counter only counts other connections).
    void noteCommit(const QString &schema) { ++m_commits[schema]; }
    std::uint64_t commits(const QString &schema) const
    {
        auto it = m_commits.find(schema);
        return it == m_commits.end() ? 0 : it->second;
    }

    // How long a statement waits for another process's lock before it fails.
    static constexpr int lockWaitMs = 2000;
    // Sets how statements wait while it lives; scopes nest.
    class WaitScope
    {
    public:
        WaitScope(Database &database, Wait wait);
        ~WaitScope();
        WaitScope(const WaitScope &) = delete;
        WaitScope &operator=(const WaitScope &) = delete;

    private:
        Database &m_database;
        Wait m_previous;
    };

private:
    void applyWait(Wait wait);
    static int busyWait(void *self, int attempt);
    Wait m_wait = Wait::Bounded;
    bool m_readOnly = false;
    std::chrono::steady_clock::time_point m_busySince;
    std::map<QString, std::uint64_t> m_commits;
    QString m_directory;
    sqlite3 *m_db = nullptr;
};

using DatabasePtr = std::shared_ptr<Database>;

} // namespace store
