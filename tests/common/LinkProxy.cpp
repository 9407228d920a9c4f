/*
 * Relays TCP connections on the loopback address to a server and, when armed, loses one COMMIT or
 * the answer to it. An accepting thread gives each client a relay thread, which connects to the
 * server and moves bytes both ways until a side closes, a loss is played out or the proxy stops.
 * The mode, the flags and the count are shared as atomics, while the mutex guards the lists of
 * relay threads and kept sockets as they grow.
 */
#include "LinkProxy.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int connectTo(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(port));
    if (::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

bool sendAll(int s, const char *data, ssize_t size)
{
    while (size > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a closed peer an
        // error here instead of a SIGPIPE that would end the test process.
        const ssize_t sent = ::send(s, data, std::size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

bool holdsCommit(const char *data, ssize_t size)
{
    static const char word[] = "COMMIT";
    // sizeof counts the closing zero, so 7 - 1 gives the 6 bytes to compare.
    const std::size_t n = sizeof word - 1;
    for (ssize_t i = 0; i + ssize_t(n) <= size; ++i)
        if (std::memcmp(data + i, word, n) == 0)
            return true;
    return false;
}
} // namespace

LinkProxy::LinkProxy(int serverPort) : m_serverPort(serverPort)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    // The address was bound with port 0, which lets the system choose a free one; getsockname
    // reads back which.
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    ::listen(m_listener, 16);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

LinkProxy::~LinkProxy()
{
    m_stop = true;
    // The acceptor is joined first, so m_relays can't grow while its threads are joined. Kept
    // sockets are closed last, since a relay may add one as it ends.
    m_acceptor.join();
    for (std::thread &t : m_relays)
        t.join();
    for (int s : m_kept)
        ::close(s);
    ::close(m_listener);
}

void LinkProxy::acceptLoop()
{
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            continue;
        if (m_refusing) {
            ::close(client);
            continue;
        }
        const std::lock_guard<std::mutex> guard(m_lock);
        m_relays.emplace_back([this, client] { relay(client); });
    }
}

void LinkProxy::relay(int client)
{
    const int server = connectTo(m_serverPort);
    if (server < 0) {
        ::close(client);
        return;
    }
    char buffer[65536];
    bool keepServer = false;
    bool swallowAnswer = false;
    while (!m_stop) {
        pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(p, 2, 20) <= 0)
            continue;
        if (p[0].revents) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            const Mode mode = m_mode;
            if (mode != Mode::Pass && holdsCommit(buffer, n)) {
                // Back to Pass before anything else, so a COMMIT sent again on a new connection
                // goes through.
                m_mode = Mode::Pass;
                ++m_lost;
                if (mode == Mode::LoseCommit) {
                    keepServer = true; // the session waits, in its transaction
                    break;
                }
                if (!sendAll(server, buffer, n))
                    break;
                // The next bytes from the server end the link unsent, so the client sees a closed
                // connection after its COMMIT.
                swallowAnswer = true;
                continue;
            }
            if (!sendAll(server, buffer, n))
                break;
        }
        if (p[1].revents) {
            const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            if (swallowAnswer)
                break; // the server answered COMMIT: the program never hears it
            if (!sendAll(client, buffer, n))
                break;
        }
    }
    ::close(client);
    if (keepServer) {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_kept.push_back(server);
    } else {
        ::close(server);
    }
}
