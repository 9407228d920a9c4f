#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <sqlite3.h>
#include <thread>

// Another counter holding a table file's exclusive lock (its readers and
// writers wait) on a connection of its own, for ms milliseconds or until
// released. The constructor returns once the lock is held.
class HeldLock
{
public:
    HeldLock(const QString &file, int ms)
    {
        m_thread = std::thread([this, path = file.toUtf8(), ms] {
            sqlite3 *db = nullptr;
            if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
                    SQLITE_OK &&
                sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK)
                m_held = true;
            m_started = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (m_held && !m_release && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
        while (!m_started)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

    bool held() const { return m_held; }
    void release()
    {
        m_release = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_started{false}, m_held{false}, m_release{false};
};
