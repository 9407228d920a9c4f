#pragma once

namespace store {

// What the program does while a statement waits for another counter's
// lock. Without one, a wait blocks for up to sqlite::Connection::lockWaitMs. With
// one, the engine tries in short slices and between them calls pause, which
// keeps the windows live; it must enter no data set meanwhile.
class LockWait
{
public:
    virtual ~LockWait() = default;
    virtual void begin() = 0;       // a wait has started (after its first slice)
    virtual void pause(int ms) = 0; // run the interface for about ms
    virtual void end() = 0;         // the statement ran, or the wait gave up
};

// Installed once by the program (null: the blocking wait).
void setLockWait(LockWait *wait);
LockWait *lockWait();
// True while a statement is tried in slices: the data module holds its
// refreshes and reopenings off.
bool lockWaitInProgress();

} // namespace store
