#pragma once

#include <QByteArray>
#include <QString>

namespace cadrel::core {

// Every file the program writes for the user goes through here: replaced whole or not at all, and
// why a write failed in the user's words.
class AtomicFileWrite {
public:
    // Replaces path with `bytes`: written to a temporary file beside it, every byte checked, synced
    // to the disk, then renamed over it. A failed write (a full disk, a read-only folder) leaves
    // the old file whole and no temporary behind. Links are followed to the file they lead to,
    // which is replaced; every link stays. Links in a loop (or more than 40 in a row) fail.
    // Returns the system's reason on failure, empty on success.
    static QString write(const QString& path, const QByteArray& bytes);
    // Why a write of `size` bytes to path failed, in the user's words ("the folder does not
    // exist"), read from the file system after the failure (of the file path's links lead to):
    // write()'s reason is the system's.
    static QString failureWords(const QString& path, qsizetype size);
};

} // namespace cadrel::core
