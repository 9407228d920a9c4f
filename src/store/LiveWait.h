#pragma once

#include <chrono>

namespace store {

// While the interface thread waits for an answer from outside (the server),
// the windows keep painting and timers keep running: the wait is made of
// short slices with the pending events handled between them. The user's
// input waits until the answer comes, so no handler starts in the middle of
// one; whatever else runs then must not start another wait (the data module
// skips its looks; a connection already waiting refuses with BusyError).
class LiveWait
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds slice{20};

    LiveWait();
    ~LiveWait();
    LiveWait(const LiveWait &) = delete;
    LiveWait &operator=(const LiveWait &) = delete;

    // True while any wait is under way on this thread.
    static bool active();
    // Handles the events that arrived (not the user's), on the interface
    // thread only; elsewhere nothing.
    void keepWindowsLive();
    // Whether the socket became readable (or writable) within `within`; a
    // socket in error counts as ready, for its owner to find out why.
    static bool waitSocket(int socket, bool forWrite, std::chrono::milliseconds within);
};

} // namespace store
