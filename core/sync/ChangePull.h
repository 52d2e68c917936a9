#pragma once

#include "core/models/SyncDelta.h"

#include <QList>

#include <exception>

#include <qcoro/qcorotask.h>

namespace cadrel::core {

class APIClient;
class LibraryStore;
class SyncSession;

// One pull of the service's change feed: reads pages from the stored position. Each page's
// records are fetched first (each id once, however often the page names it), then its items are
// applied in feed order together with the next position in one store transaction, so the stored
// position always matches what the store holds. Throws the first error (service, decoding, store);
// items before a failed fetch are kept and the stored position still points at the failed page.
class ChangePull {
public:
    static constexpr int pageLimit = 200;
    // Record fetches in flight at once.
    static constexpr int fetchWindow = 8;

    ChangePull(APIClient& api, LibraryStore& store, const SyncSession& session)
        : m_api(api), m_store(store), m_session(session) {}

    QCoro::Task<> run();

private:
    struct PageRecords;
    QCoro::Task<PageRecords> fetchRecords(const QList<SyncDelta::Item>& items);
    // Applies the items in feed order up to the first one whose record could not be had, and
    // returns that error (none when every item was applied). Runs inside the page's transaction.
    std::exception_ptr applyItems(const QList<SyncDelta::Item>& items, const PageRecords& records);
    void applyPosition(const SyncDelta& page, bool repeated);

    APIClient& m_api;
    LibraryStore& m_store;
    const SyncSession& m_session;
};

} // namespace cadrel::core
