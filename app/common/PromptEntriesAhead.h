#pragma once

#include "app/common/PromptSearchIndex.h"
#include "core/store/StoreCheckAhead.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace cadrel::app {

// The library index's entries of the prompts read at the program's start, described on the threads
// that read them (StoreCheckAhead::readPromptRows) while the rest of the start goes on, for the
// index's first read to take instead of describing every prompt on the window's thread. An entry
// is taken only for a prompt that still has the dates and tags it was described from.
class PromptEntriesAhead : public std::enable_shared_from_this<PromptEntriesAhead> {
public:
    // Describes each part as it is read, on its thread; holds this collection until the last part.
    core::PromptRowsVisitor visitor();
    // Parts read from now on are no longer described, and one being described stops where it is.
    void enough() { m_enough = true; }
    // What was described so far; once (later parts are let go).
    PromptSearchIndex::DescribedAhead take();

private:
    void add(const core::PromptRows& rows);

    std::mutex m_lock;
    PromptSearchIndex::DescribedAhead m_described;
    bool m_taken = false;
    std::atomic_bool m_enough = false;
};

} // namespace cadrel::app
