#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 between the program and a server, in a thread of
// its own, that can lose a COMMIT on the way: the answer to it (the server
// committed, the program never hears so) or the COMMIT itself (the server
// never gets it). Either way it then drops the program's side of the link.
class LinkProxy
{
public:
    enum class Mode
    {
        Pass,
        LoseCommitAnswer, // COMMIT reaches the server; its answer is thrown away
        LoseCommit,       // COMMIT never reaches the server; its session stays open
    };

    explicit LinkProxy(int serverPort);
    ~LinkProxy();
    LinkProxy(const LinkProxy &) = delete;
    LinkProxy &operator=(const LinkProxy &) = delete;

    int port() const { return m_port; }
    // Armed for the next COMMIT only; Pass afterwards.
    void arm(Mode mode) { m_mode = mode; }
    // Refuses new connections (a server out of reach) until open() again.
    void refuse() { m_refusing = true; }
    void open() { m_refusing = false; }
    // How many COMMITs were lost so far.
    int lost() const { return m_lost; }

private:
    void acceptLoop();
    void relay(int client);

    int m_serverPort;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<Mode> m_mode{Mode::Pass};
    std::atomic<bool> m_refusing{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_lost{0};
    std::mutex m_lock;
    std::vector<std::thread> m_relays;
    std::vector<int> m_kept; // server sides left open on purpose
    std::thread m_acceptor;
};
