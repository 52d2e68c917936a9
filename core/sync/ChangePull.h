#pragma once

#include "core/models/SyncDelta.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace cadrel::core {

class APIClient;
class LibraryStore;
class SyncSession;

// One pull of the service's change feed: reads pages from the stored position, applies their
// items to the store in feed order and saves the position after every page. Throws the first
// error (service, decoding, store); the stored position then still points at the failed page.
class ChangePull {
public:
    static constexpr int pageLimit = 200;
    // Record fetches that may run ahead of the item being applied.
    static constexpr int fetchWindow = 8;

    ChangePull(APIClient& api, LibraryStore& store, const SyncSession& session)
        : m_api(api), m_store(store), m_session(session) {}

    QCoro::Task<> run();
    QCoro::Task<> applyItems(const QList<SyncDelta::Item>& items);

private:
    APIClient& m_api;
    LibraryStore& m_store;
    const SyncSession& m_session;
};

} // namespace cadrel::core
