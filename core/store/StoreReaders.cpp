/*
 * Tracks, per file path, how many emptyings run and the stop flags of registered reads, under one
 * mutex. A read adds its flag and removes it when destroyed; endReads() raises the flags and
 * sleeps until none remain. Both sides must pass the same path string.
 */
#include "core/store/StoreReaders.h"

#include <QHash>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace cadrel::core::StoreReaders {

namespace {

struct File {
    int emptyings = 0;
    std::vector<std::shared_ptr<std::atomic<bool>>> reads;
};

std::mutex lock;
std::condition_variable readEnded;
QHash<QString, File>& files() {
    static QHash<QString, File> known;
    return known;
}

} // namespace

Read::Read(const QString& file) : m_file(file), m_stop(std::make_shared<std::atomic<bool>>(false)) {
    const std::lock_guard guard(lock);
    File& entry = files()[m_file];
    // A read begun during an emptying starts out stopped but still registers, so endReads() waits
    // for it too.
    m_stop->store(entry.emptyings > 0);
    entry.reads.push_back(m_stop);
}

Read::~Read() {
    {
        const std::lock_guard guard(lock);
        File& entry = files()[m_file];
        std::erase(entry.reads, m_stop);
        if (entry.reads.empty() && entry.emptyings == 0)
            files().remove(m_file);
    }
    readEnded.notify_all();
}

Emptying::Emptying(const QString& file) : m_file(file) {
    const std::lock_guard guard(lock);
    ++files()[m_file].emptyings;
}

Emptying::~Emptying() {
    const std::lock_guard guard(lock);
    File& entry = files()[m_file];
    if (--entry.emptyings == 0 && entry.reads.empty())
        files().remove(m_file);
}

void Emptying::endReads() {
    std::unique_lock guard(lock);
    for (const std::shared_ptr<std::atomic<bool>>& read : files()[m_file].reads)
        read->store(true);
    // Waiting releases the mutex for ~Read(); the entry is looked up afresh because other files'
    // insertions may move it.
    readEnded.wait(guard, [this] { return files()[m_file].reads.empty(); });
}

} // namespace cadrel::core::StoreReaders
