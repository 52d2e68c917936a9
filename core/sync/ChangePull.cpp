#include "core/sync/ChangePull.h"

#include "core/api/APIClient.h"
#include "core/api/APIError.h"
#include "core/api/DecodingError.h"
#include "core/models/Prompt.h"
#include "core/models/PromptCollection.h"
#include "core/store/KVMetadataKey.h"
#include "core/store/LibraryStore.h"
#include "core/store/WriteOp.h"
#include "core/sync/HeldRecords.h"
#include "core/sync/SyncSession.h"
#include "core/sync/WriteOpExecutor.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <deque>
#include <exception>
#include <optional>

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

} // namespace

QCoro::Task<> ChangePull::run() {
    const std::optional<QString> since = m_store.metadata(QString::fromLatin1(KVMetadataKey::lastSyncSince));
    std::optional<QString> cursor = m_store.metadata(QString::fromLatin1(KVMetadataKey::inFlightCursor));
    QSet<QString> cursorsSeen;
    if (cursor)
        cursorsSeen.insert(*cursor);
    for (;;) {
        const SyncDelta page = co_await m_api.getSyncChanges(since, cursor, pageLimit);
        m_session.check();
        co_await applyItems(page.items);
        if (page.cursor && cursorsSeen.contains(*page.cursor)) {
            // A feed that leads back to a page already read would be read forever. The next pull
            // starts over from the saved since value rather than at the same bad position.
            m_store.setMetadata(std::nullopt, QString::fromLatin1(KVMetadataKey::inFlightCursor));
            throw DecodingError(QStringLiteral("the change feed repeated a page position"));
        }
        if (page.cursor) {
            cursorsSeen.insert(*page.cursor);
            m_store.setMetadata(page.cursor, QString::fromLatin1(KVMetadataKey::inFlightCursor));
            cursor = page.cursor;
            continue;
        }
        if (page.nextSince)
            m_store.setMetadata(page.nextSince, QString::fromLatin1(KVMetadataKey::lastSyncSince));
        m_store.setMetadata(std::nullopt, QString::fromLatin1(KVMetadataKey::inFlightCursor));
        co_return;
    }
}

// Prompt fetches run ahead of the item being applied, but every store change happens in feed
// order and the first error stops the page exactly where one-by-one application would stop.
QCoro::Task<> ChangePull::applyItems(const QList<SyncDelta::Item>& items) {
    std::deque<QCoro::Task<PromptFetch>> ahead;
    qsizetype nextFetch = 0;
    std::optional<QList<PromptCollection>> collections;
    std::exception_ptr failure;

    try {
        for (qsizetype i = 0; i < items.size(); ++i) {
            for (; nextFetch < items.size() && ahead.size() < fetchWindow; ++nextFetch) {
                if (needsPromptFetch(items[nextFetch]))
                    ahead.push_back(fetchPrompt(m_api, items[nextFetch].id));
            }

            const SyncDelta::Item& item = items[i];
            const bool purged = item.purged.value_or(false);
            if (item.kind == promptKind) {
                if (purged) {
                    m_store.hardDeletePrompt(item.id);
                } else if (item.deleted) {
                    if (!HeldRecords::read(m_store).prompts.contains(item.id))
                        m_store.markPromptDeleted(item.id, deletionTime(item));
                } else {
                    QCoro::Task<PromptFetch> fetch = std::move(ahead.front());
                    ahead.pop_front();
                    const PromptFetch result = co_await std::move(fetch);
                    m_session.check();
                    if (result.prompt) {
                        if (!HeldRecords::read(m_store).prompts.contains(item.id))
                            m_store.upsertFromServer(*result.prompt);
                    }
                    // Gone on the service meanwhile: one lost record must not stop every pull.
                    else if (isNotFound(result.error))
                        m_store.markPromptDeleted(item.id, deletionTime(item));
                    else
                        std::rethrow_exception(result.error);
                }
            } else if (item.kind == collectionKind) {
                if (purged) {
                    m_store.hardDeleteCollection(item.id);
                } else if (item.deleted) {
                    if (!HeldRecords::read(m_store).collections.contains(item.id))
                        m_store.markCollectionDeleted(item.id, deletionTime(item));
                } else {
                    // One list serves every collection item of the page.
                    if (!collections) {
                        collections = co_await m_api.getCollections();
                        m_session.check();
                    }
                    const PromptCollection* found = nullptr;
                    for (const PromptCollection& collection : *collections) {
                        if (collection.id == item.id) {
                            found = &collection;
                            break;
                        }
                    }
                    if (found) {
                        if (!HeldRecords::read(m_store).collections.contains(item.id))
                            m_store.upsertFromServer(*found);
                    } else
                        m_store.markCollectionDeleted(item.id, deletionTime(item));
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Fetches still running belong to this page; let them finish before the page is left.
    while (!ahead.empty()) {
        QCoro::Task<PromptFetch> fetch = std::move(ahead.front());
        ahead.pop_front();
        co_await std::move(fetch);
    }
    m_session.check();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace cadrel::core
