/*
 * Gathers the parts described on several threads into one result under a lock, until `take` hands
 * it over and closes the collection.
 */
#include "app/common/PromptEntriesAhead.h"

#include <utility>

namespace cadrel::app {

core::PromptRowsVisitor PromptEntriesAhead::visitor() {
    // The captured shared pointer requires that a std::shared_ptr already owns this object.
    return [self = shared_from_this()](const core::PromptRows& rows) { self->add(rows); };
}

void PromptEntriesAhead::add(const core::PromptRows& rows) {
    // Described outside the lock: the parts' threads only take turns to merge.
    PromptSearchIndex::DescribedAhead part;
    PromptSearchIndex::describeAhead(rows, part, m_enough);
    const std::lock_guard<std::mutex> held(m_lock);
    if (m_taken)
        return;
    if (m_described.entries.empty()) {
        m_described = std::move(part);
        return;
    }
    // For an id already present, both merges keep the earlier value, so an entry stays paired with
    // its own tags text.
    m_described.entries.merge(part.entries);
    m_described.tagsTexts.merge(part.tagsTexts);
}

PromptSearchIndex::DescribedAhead PromptEntriesAhead::take() {
    const std::lock_guard<std::mutex> held(m_lock);
    m_taken = true;
    return std::exchange(m_described, {});
}

} // namespace cadrel::app
