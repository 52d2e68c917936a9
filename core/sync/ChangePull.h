#pragma once

#include "core/api/CollectionList.h"
#include "core/models/SyncDelta.h"
#include "core/sync/RecordsToFetch.h"

#include <QList>
#include <QStringList>

#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

namespace cadrel::core {

class APIClient;
class LibraryStore;
class SyncSession;
struct Prompt;

// One pull of the service's change feed: reads pages from the stored position. Each page's
// records are fetched first (each id once, however often the page names it), then its items are
// applied in feed order together with the next position in one store transaction, so the stored
// position always matches what the store holds. Throws the first error (service, store); items
// before a failed fetch are kept and the stored position still points at the failed page.
//
// The position never moves past a change the store did not take: a record the user's owed
// operations hold, a prompt whose answer cannot be read (undecodable, over the answer cap) and a
// collection the list names but cannot be read, are remembered with the page (RecordsToFetch) and
// fetched again on their own at the start of a later pull, once nothing holds them; an unreadable
// one is reported in notices() and the pull goes on, so one bad record never stops the feed.
class ChangePull {
public:
    static constexpr int pageLimit = 200;
    // Record fetches in flight at once.
    static constexpr int fetchWindow = 8;

    ChangePull(APIClient& api, LibraryStore& store, const SyncSession& session)
        : m_api(api), m_store(store), m_session(session) {}

    QCoro::Task<> run();
    // What the pull passed over and will try again, in words for the user ("Couldn't read …").
    const QStringList& notices() const { return m_notices; }
    // Whether it passed over a record whose operations were answered while it was read (nothing
    // holds it any more): another pull reads it again.
    bool releasedMeanwhile() const { return m_releasedMeanwhile; }

private:
    struct PageRecords;
    // Fetches the remembered records nothing holds any more and stores them.
    QCoro::Task<> fetchPassedOver();
    // Stores one remembered prompt as fetched (its record, or its failure); false when the
    // failure must stop the pull.
    bool storeFetched(qint64 id, const std::optional<Prompt>& prompt, const std::exception_ptr& error,
                      quint64 mark);
    // Whether the prompt's fetch failed in a way the next pull would meet again (it is then
    // remembered and reported); other failures stop the pull.
    bool passOver(qint64 id, const std::exception_ptr& error);
    // A listed collection that could not be read: remembered and reported.
    void passOver(qint64 id, const CollectionList::Unreadable& record);
    void notice(const QString& text);
    QCoro::Task<PageRecords> fetchRecords(const QList<SyncDelta::Item>& items);
    // Applies the items in feed order up to the first one whose record could not be had, and
    // returns that error (none when every item was applied). Runs inside the page's transaction.
    std::exception_ptr applyItems(const QList<SyncDelta::Item>& items, const PageRecords& records,
                                  quint64 mark);
    void applyPosition(const SyncDelta& page, bool repeated);

    APIClient& m_api;
    LibraryStore& m_store;
    const SyncSession& m_session;
    RecordsToFetch m_toFetch;
    QStringList m_notices;
    bool m_releasedMeanwhile = false;
};

} // namespace cadrel::core
