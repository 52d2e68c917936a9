#include "core/sync/ChangePull.h"

#include "core/api/APIClient.h"
#include "core/api/APIError.h"
#include "core/api/CollectionList.h"
#include "core/api/DecodingError.h"
#include "core/models/Prompt.h"
#include "core/models/PromptCollection.h"
#include "core/store/KVMetadataKey.h"
#include "core/store/LibraryStore.h"
#include "core/store/WriteOp.h"
#include "core/sync/HeldRecords.h"
#include "core/sync/OutcomeClassifier.h"
#include "core/sync/ServiceRecords.h"
#include "core/sync/SyncSession.h"
#include "core/sync/WriteOpExecutor.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <deque>
#include <exception>
#include <optional>
#include <utility>

namespace cadrel::core {

namespace {

const QString promptKind = QStringLiteral("prompt");
const QString collectionKind = QStringLiteral("collection");

struct PromptFetch {
    std::optional<Prompt> prompt;
    std::exception_ptr error;
};

// Never throws: the error is handed over with the result, so it is met in feed order.
QCoro::Task<PromptFetch> fetchPrompt(APIClient& api, qint64 id) {
    PromptFetch result;
    try {
        Prompt prompt = co_await api.getPrompt(id);
        result.prompt = std::move(prompt);
    } catch (...) {
        result.error = std::current_exception();
    }
    co_return result;
}

bool isUnreadable(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DecodingError&) {
        return true;
    } catch (...) {
    }
    return false;
}

bool isNotFound(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        return e.kind() == APIError::Kind::serverError && e.statusCode() == 404;
    } catch (...) {
    }
    return false;
}

bool needsPromptFetch(const SyncDelta::Item& item) {
    return item.kind == promptKind && !item.purged.value_or(false) && !item.deleted;
}

QString deletionTime(const SyncDelta::Item& item) {
    return item.contentUpdatedAt.value_or(WriteOpExecutor::nowText());
}

bool needsCollectionList(const SyncDelta::Item& item) {
    return item.kind == collectionKind && !item.purged.value_or(false) && !item.deleted;
}

} // namespace

struct ChangePull::PageRecords {
    QHash<qint64, PromptFetch> prompts;
    // One list serves every collection item of the page.
    std::optional<CollectionList> collections;
    std::exception_ptr collectionsError;
};

QCoro::Task<> ChangePull::run() {
    m_toFetch = RecordsToFetch::read(m_store);
    co_await fetchPassedOver();
    const std::optional<QString> since = m_store.metadata(QString::fromLatin1(KVMetadataKey::lastSyncSince));
    std::optional<QString> cursor = m_store.metadata(QString::fromLatin1(KVMetadataKey::inFlightCursor));
    QSet<QString> cursorsSeen;
    if (cursor)
        cursorsSeen.insert(*cursor);
    SyncDelta page = co_await m_api.getSyncChanges(since, cursor, pageLimit);
    for (;;) {
        m_session.check();
        // The next page travels while this one's records are fetched and applied. Should this page
        // fail, the request is left to finish on its own and its answer is dropped.
        std::optional<QCoro::Task<SyncDelta>> nextPage;
        if (page.cursor && !cursorsSeen.contains(*page.cursor))
            nextPage.emplace(m_api.getSyncChanges(since, page.cursor, pageLimit));
        const quint64 mark = m_store.outboxMark();
        const PageRecords records = co_await fetchRecords(page.items);
        m_session.check();
        // A feed that leads back to a page already read would be read forever.
        const bool repeated = page.cursor && cursorsSeen.contains(*page.cursor);
        std::exception_ptr failure;
        const RecordsToFetch before = m_toFetch;
        try {
            m_store.transaction([&] {
                failure = applyItems(page.items, records, mark);
                if (!failure) {
                    m_toFetch.write(m_store);
                    applyPosition(page, repeated);
                }
            });
        } catch (...) {
            m_toFetch = before;
            throw;
        }
        if (failure)
            std::rethrow_exception(failure);
        if (repeated)
            throw DecodingError(QStringLiteral("the change feed repeated a page position"));
        if (!page.cursor)
            co_return;
        cursorsSeen.insert(*page.cursor);
        page = co_await std::move(*nextPage);
    }
}

// Where the next page (or the next pull) starts. After a repeated position the next pull starts
// over from the saved since value rather than at the same bad position.
void ChangePull::applyPosition(const SyncDelta& page, bool repeated) {
    const QString cursorKey = QString::fromLatin1(KVMetadataKey::inFlightCursor);
    if (repeated) {
        m_store.setMetadata(std::nullopt, cursorKey);
    } else if (page.cursor) {
        m_store.setMetadata(page.cursor, cursorKey);
    } else {
        if (page.nextSince)
            m_store.setMetadata(page.nextSince, QString::fromLatin1(KVMetadataKey::lastSyncSince));
        m_store.setMetadata(std::nullopt, cursorKey);
    }
}

// Every record the page needs, each prompt fetched once, up to fetchWindow at a time. Failures are
// kept with their record so they are met in feed order.
QCoro::Task<ChangePull::PageRecords> ChangePull::fetchRecords(const QList<SyncDelta::Item>& items) {
    PageRecords records;
    QList<qint64> ids;
    QSet<qint64> named;
    bool wantsCollections = false;
    for (const SyncDelta::Item& item : items) {
        if (needsPromptFetch(item) && !named.contains(item.id)) {
            named.insert(item.id);
            ids.append(item.id);
        }
        wantsCollections = wantsCollections || needsCollectionList(item);
    }
    std::deque<std::pair<qint64, QCoro::Task<PromptFetch>>> running;
    qsizetype next = 0;
    while (next < ids.size() || !running.empty()) {
        for (; next < ids.size() && running.size() < fetchWindow; ++next)
            running.emplace_back(ids[next], fetchPrompt(m_api, ids[next]));
        auto [id, fetch] = std::move(running.front());
        running.pop_front();
        records.prompts.insert(id, co_await std::move(fetch));
    }
    if (wantsCollections) {
        try {
            records.collections = co_await m_api.getCollectionList();
        } catch (...) {
            records.collectionsError = std::current_exception();
        }
    }
    co_return records;
}

std::exception_ptr ChangePull::applyItems(const QList<SyncDelta::Item>& items, const PageRecords& records,
                                          quint64 mark) {
    // Nothing can queue an operation while the page's transaction runs.
    HeldRecords held = HeldRecords::read(m_store);
    // A record an operation named while the page's records were read may have been read before
    // that operation's answer was written: held like the others, it is read again on its own.
    for (const SyncDelta::Item& item : items) {
        const bool collection = item.kind == collectionKind;
        QSet<qint64>& heldIds = collection ? held.collections : held.prompts;
        if (!heldIds.contains(item.id) && m_store.outboxTouchedSince(collection, item.id, mark)) {
            heldIds.insert(item.id);
            m_releasedMeanwhile = true;
        }
    }
    const ServiceRecords service(m_store, held);
    // A held record keeps the user's version now and is fetched again once its hold ends; one
    // the page applies needs no second fetch.
    const auto take = [](QSet<qint64>& toFetch, const QSet<qint64>& heldIds, qint64 id) {
        if (heldIds.contains(id)) {
            toFetch.insert(id);
            return false;
        }
        toFetch.remove(id);
        return true;
    };
    for (const SyncDelta::Item& item : items) {
        const bool purged = item.purged.value_or(false);
        if (item.kind == promptKind) {
            if (purged) {
                m_store.hardDeletePrompt(item.id);
                m_toFetch.prompts.remove(item.id);
            } else if (item.deleted) {
                if (take(m_toFetch.prompts, held.prompts, item.id))
                    service.trashPrompt(item.id, deletionTime(item), item.contentUpdatedAt);
            } else {
                const PromptFetch& result = *records.prompts.constFind(item.id);
                if (result.prompt) {
                    if (take(m_toFetch.prompts, held.prompts, item.id))
                        service.storePrompt(*result.prompt);
                    else
                        service.storeMissing(*result.prompt);
                }
                // Gone on the service meanwhile: one lost record must not stop every pull. One the
                // user's owed operations hold stays as they left it, like any held record.
                else if (isNotFound(result.error)) {
                    if (take(m_toFetch.prompts, held.prompts, item.id))
                        service.trashPrompt(item.id, deletionTime(item));
                } else if (!passOver(item.id, result.error))
                    return result.error;
            }
        } else if (item.kind == collectionKind) {
            if (purged) {
                m_store.hardDeleteCollection(item.id);
                m_toFetch.collections.remove(item.id);
            } else if (item.deleted) {
                if (take(m_toFetch.collections, held.collections, item.id))
                    service.trashCollection(item.id, deletionTime(item));
            } else if (!records.collections) {
                return records.collectionsError;
            } else if (const PromptCollection* found = records.collections->find(item.id)) {
                if (take(m_toFetch.collections, held.collections, item.id))
                    service.storeCollection(*found);
            } else if (const CollectionList::Unreadable* unreadable =
                           records.collections->findUnreadable(item.id)) {
                passOver(item.id, *unreadable);
            } else if (take(m_toFetch.collections, held.collections, item.id)) {
                service.trashCollection(item.id, deletionTime(item));
            }
        }
    }
    return nullptr;
}

bool ChangePull::passOver(qint64 id, const std::exception_ptr& error) {
    if (!isUnreadable(error))
        return false;
    m_toFetch.prompts.insert(id);
    const CachedPromptPtr cached = m_store.prompt(id);
    const QString name = cached && !cached->title().isEmpty()
                             ? QStringLiteral("\u201c%1\u201d").arg(cached->title())
                             : QString::number(id);
    notice(QStringLiteral("Couldn't read prompt %1 from the service (%2); it will be tried again.")
               .arg(name, OutcomeClassifier::errorText(error)));
    return true;
}

void ChangePull::passOver(qint64 id, const CollectionList::Unreadable& record) {
    m_toFetch.collections.insert(id);
    const CachedCollectionPtr cached = m_store.collection(id);
    const std::optional<QString> known = cached ? std::optional(cached->name()) : record.name;
    const QString name =
        known && !known->isEmpty() ? QStringLiteral("\u201c%1\u201d").arg(*known) : QString::number(id);
    notice(QStringLiteral("Couldn't read collection %1 from the service (%2); it will be tried again.")
               .arg(name, record.reason));
}

// A record a page names twice is told of once.
void ChangePull::notice(const QString& text) {
    if (!m_notices.contains(text))
        m_notices.append(text);
}

// The remembered records nothing holds any more, each fetched on its own; what was skipped as
// unreadable is tried again here, so it never stops the feed behind it.
QCoro::Task<> ChangePull::fetchPassedOver() {
    if (m_toFetch.isEmpty())
        co_return;
    const HeldRecords held = HeldRecords::read(m_store);
    const QList<qint64> prompts(m_toFetch.prompts.cbegin(), m_toFetch.prompts.cend());
    for (const qint64 id : prompts) {
        if (held.prompts.contains(id) && m_store.prompt(id))
            continue;
        const quint64 mark = m_store.outboxMark();
        const PromptFetch result = co_await fetchPrompt(m_api, id);
        m_session.check();
        if (!storeFetched(id, result.prompt, result.error, mark))
            std::rethrow_exception(result.error);
    }
    const bool wantsCollections = std::any_of(m_toFetch.collections.cbegin(), m_toFetch.collections.cend(),
                                              [&](qint64 id) { return !held.collections.contains(id); });
    if (!wantsCollections)
        co_return;
    const quint64 mark = m_store.outboxMark();
    const CollectionList collections = co_await m_api.getCollectionList();
    m_session.check();
    m_store.transaction([&] {
        const ServiceRecords service(m_store, HeldRecords::read(m_store));
        for (const qint64 id : QList<qint64>(m_toFetch.collections.cbegin(), m_toFetch.collections.cend())) {
            if (service.holdsCollection(id))
                continue;
            if (m_store.outboxTouchedSince(true, id, mark)) {
                m_releasedMeanwhile = true;
                continue;
            }
            const PromptCollection* found = collections.find(id);
            if (const CollectionList::Unreadable* unreadable =
                    found ? nullptr : collections.findUnreadable(id)) {
                passOver(id, *unreadable); // still unreadable: asked for again next time
                continue;
            }
            if (found)
                service.storeCollection(*found);
            else
                service.trashCollection(id, WriteOpExecutor::nowText());
            m_toFetch.collections.remove(id);
        }
        m_toFetch.write(m_store);
    });
}

bool ChangePull::storeFetched(qint64 id, const std::optional<Prompt>& prompt, const std::exception_ptr& error,
                              quint64 mark) {
    if (!prompt && !isNotFound(error))
        return passOver(id, error);
    m_store.transaction([&] {
        // An edit made while the fetch was under way holds the record again, or was answered
        // already after the fetch read it: it waits once more.
        const ServiceRecords service(m_store);
        if (service.holdsPrompt(id)) {
            if (prompt)
                service.storeMissing(*prompt);
            return;
        }
        if (m_store.outboxTouchedSince(false, id, mark)) {
            m_releasedMeanwhile = true;
            return;
        }
        if (prompt)
            service.storePrompt(*prompt);
        else
            service.trashPrompt(id, WriteOpExecutor::nowText());
        m_toFetch.prompts.remove(id);
        m_toFetch.write(m_store);
    });
    return true;
}

} // namespace cadrel::core
