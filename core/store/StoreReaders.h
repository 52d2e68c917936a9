#pragma once

#include <QString>

#include <atomic>
#include <memory>

namespace cadrel::core {

// The program's own reads of a library file on connections of their own, on worker threads (the
// search index reading every text): a reader's snapshot keeps the file's log from being cut, so an
// emptying of the file stops them and waits for them to end before it erases what it deleted. Reads
// begun while the emptying runs stop at once; the library is being emptied. Another program's
// readers are not known here: the erase stays owed while they read (StoreEraseRetry).
namespace StoreReaders {

// Held for the length of a read of `file`.
class Read {
public:
    explicit Read(const QString& file);
    ~Read();
    Read(const Read&) = delete;
    Read& operator=(const Read&) = delete;

    // An emptying of the file wants the read to end: it stops where it is, incomplete.
    bool stopped() const { return m_stop->load(); }

private:
    QString m_file;
    std::shared_ptr<std::atomic<bool>> m_stop;
};

// Held by an emptying of `file` for as long as it runs.
class Emptying {
public:
    explicit Emptying(const QString& file);
    ~Emptying();
    Emptying(const Emptying&) = delete;
    Emptying& operator=(const Emptying&) = delete;

    // Tells every read of the file to stop and waits until none runs.
    void endReads();

private:
    QString m_file;
};

} // namespace StoreReaders

} // namespace cadrel::core
