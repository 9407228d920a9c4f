#pragma once

#include "store/Backend.h"
#include "store/DatasetError.h"
#include "store/LockWait.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

struct sqlite3;

namespace store::sqlite {

// One SQLite connection for the program's directory. Each table file is
// ATTACHed under the table's name, so unqualified SQL resolves across files.
class Connection
{
public:
    explicit Connection(const QString &directory); // directory with trailing separator
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QString &directory() const { return m_directory; }
    // Started by the first attach; throws DataError with the engine's message.
    sqlite3 *handle();
    // Attaches fileName (in the directory) as schema. Never creates the file.
    // Returns true when the file could only be opened for reading. A schema
    // attached already gains one more user: each attach() is undone by one
    // detach(), and the file is detached after its last user's.
    bool attach(const QString &fileName, const QString &schema);
    void detach(const QString &schema);
    // Files attached from now on are opened for reading only (a store made
    // by a newer program).
    void setReadOnly() { m_readOnly = true; }
    bool readOnly() const { return m_readOnly; }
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
        WaitScope(Connection &database, Wait wait);
        ~WaitScope();
        WaitScope(const WaitScope &) = delete;
        WaitScope &operator=(const WaitScope &) = delete;

    private:
        Connection &m_database;
        Wait m_previous;
    };

    // Runs f under wait. A Bounded wait for another process's lock, when the
    // program installed a LockWait and no outer call retries already, is
    // tried in slices of lockSliceMs with the interface kept live between
    // them, until lockWaitMs have passed. f must undo itself when it fails
    // (one transaction), since it may run again.
    static constexpr int lockSliceMs = 25;
    template <typename F> auto whileLocked(Wait wait, F &&f) -> decltype(f())
    {
        const WaitScope scope(*this, wait);
        LockWait *pausing = lockWait();
        if (wait != Wait::Bounded || m_retrying || !pausing)
            return f();
        const Retrying retrying(*this);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitMs);
        const WaitShown shown(*pausing);
        for (;;) {
            try {
                return f();
            } catch (const DataError &e) {
                if (!e.busy() || std::chrono::steady_clock::now() >= deadline)
                    throw;
            }
            shown.begin();
            pausing->pause(lockSliceMs);
        }
    }

private:
    struct Retrying
    {
        explicit Retrying(Connection &d) : db(d)
        {
            db.m_retrying = true;
            noteRetrying(+1);
        }
        ~Retrying()
        {
            db.m_retrying = false;
            noteRetrying(-1);
        }
        Connection &db;
    };
    static void noteRetrying(int change);
    struct WaitShown
    {
        explicit WaitShown(LockWait &w) : wait(w) {}
        ~WaitShown()
        {
            if (begun)
                wait.end();
        }
        void begin() const
        {
            if (!begun)
                wait.begin();
            begun = true;
        }
        LockWait &wait;
        mutable bool begun = false;
    };
    bool attachFile(const QString &fileName, const QString &schema);
    void applyWait(Wait wait);
    static int busyWait(void *self, int attempt);
    Wait m_wait = Wait::Bounded;
    bool m_readOnly = false;
    bool m_retrying = false; // whileLocked: the busy handler gives up after a slice
    std::chrono::steady_clock::time_point m_busySince;
    std::map<QString, std::uint64_t> m_commits;
    std::map<QString, std::pair<int, bool>> m_attached; // users, read-only
    QString m_directory;
    sqlite3 *m_db = nullptr;
};

using ConnectionPtr = std::shared_ptr<Connection>;

} // namespace store::sqlite
