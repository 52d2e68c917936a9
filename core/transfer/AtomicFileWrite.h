#pragma once

#include <QByteArray>
#include <QString>

namespace cadrel::core {

// A file the user chose, written whole or not at all, and why a write failed in the user's words.
class AtomicFileWrite {
public:
    // Replaces path atomically (temporary file, then rename): a failed write leaves the old file
    // whole. Returns the system's reason on failure, empty on success.
    static QString write(const QString& path, const QByteArray& bytes);
    // Why a write of `size` bytes to path failed, in the user's words ("the folder does not
    // exist"), read from the file system after the failure: write()'s reason is the system's.
    static QString failureWords(const QString& path, qsizetype size);
};

} // namespace cadrel::core
