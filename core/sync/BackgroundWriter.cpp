/*
 * Forwards a job's writes to LocalWrites along with the account it started under, which ended()
 * compares with the current one.
 */
#include "core/sync/BackgroundWriter.h"

#include "core/sync/LocalWrites.h"

namespace cadrel::core {

bool BackgroundWriter::ended() const {
    return m_writes->account() != m_account;
}

bool BackgroundWriter::batch(const std::function<void()>& changes) const {
    return m_writes->writeFor(m_account, changes, true);
}

bool BackgroundWriter::record(const std::function<void()>& changes) const {
    // False leaves out the drain request that batch makes.
    return m_writes->writeFor(m_account, changes, false);
}

} // namespace cadrel::core
