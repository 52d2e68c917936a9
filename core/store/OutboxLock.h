#pragma once

#include <QString>

namespace cadrel::core {

// Who may send a library file's outbox: one program at a time. A second program with the same
// file open (a start the single-instance guard missed, a second launch sharing HOME) must not send
// what the first may be sending, or a change could reach the service twice or out of order. The
// lock is an flock on a file beside the library, so the kernel lets go of it however its holder
// ends (a kill or a crash included) and nothing stale is left behind.
//
// Taken only as the file opens, never later: a program that opened the file while another held it
// has read an outbox the other sends and empties behind its back, so it would send stale
// operations again. What it queues itself stays in the file for the next program to open it first.
class OutboxLock {
public:
    explicit OutboxLock(const QString& storePath);
    ~OutboxLock();
    OutboxLock(const OutboxLock&) = delete;
    OutboxLock& operator=(const OutboxLock&) = delete;

    // False when another program held the lock as this one asked; otherwise it is held (or, where
    // no lock file could be made, nobody's) until this object ends.
    bool held() const;

    static QString pathBeside(const QString& storePath);

private:
    int m_fd = -1;
    bool m_takenElsewhere = false;
};

} // namespace cadrel::core
