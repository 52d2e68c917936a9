#include "core/sync/ConflictResolver.h"

#include "core/api/APIClient.h"
#include "core/models/Prompt.h"
#include "core/models/PromptCollection.h"
#include "core/store/LibraryStore.h"
#include "core/store/PromptPayload.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/OutcomeClassifier.h"

#include <QPointer>

#include <stdexcept>

namespace cadrel::core {

ConflictResolver::ConflictResolver(APIClient& api, LocalWrites& writes, SyncEngine& sync, QObject* parent)
    : QObject(parent), m_api(api), m_writes(writes), m_sync(sync) {}

// The user's version: what the rejected updates sent (keys the cached record does not hold, such
// as a version message, come only from them), laid under the cached record, which holds the
// user's latest state of every field while the conflict holds it (a pull passes it over, and the
// answers to later changes bring only their stamp). A favourite set after the rejected edit must
// not be sent back as it was before.
std::optional<QJsonObject> ConflictResolver::keptVersion(const ConflictKey& key) {
    LibraryStore& store = m_writes.store();
    if (key.kind == SyncKind::collection) {
        std::optional<QJsonObject> kept = m_writes.rejectedCollectionPayload(key.id);
        if (const CachedCollectionPtr cached = store.collection(key.id)) {
            kept = overlay(kept.value_or(QJsonObject()), LocalWrites::collectionPayload(*cached));
            kept = overlay(*kept, LocalWrites::placementPayload(*cached));
        }
        return kept;
    }
    std::optional<QJsonObject> kept = m_writes.rejectedUpdatePayload(key.id);
    if (const CachedPromptPtr cached = store.prompt(key.id)) {
        const std::optional<QJsonObject> current = PromptPayload::full(*cached, {}, &m_lastError);
        if (!current)
            return std::nullopt;
        kept = overlay(kept.value_or(QJsonObject()), *current);
    }
    return kept;
}

QJsonObject ConflictResolver::overlay(QJsonObject under, const QJsonObject& over) {
    for (auto it = over.begin(); it != over.end(); ++it)
        under.insert(it.key(), it.value());
    return under;
}

bool ConflictResolver::keepMine(const ConflictKey& key) {
    m_lastError.clear();
    const std::optional<QJsonObject> payload = keptVersion(key);
    if (!payload) {
        m_lastError =
            QStringLiteral("Couldn't send this change: ") +
            (m_lastError.isEmpty() ? QStringLiteral("your version is no longer stored.") : m_lastError);
        return false;
    }
    const bool queued = key.kind == SyncKind::collection ? m_writes.overwriteCollection(key.id, *payload)
                                                         : m_writes.overwritePrompt(key.id, *payload);
    if (!queued) {
        m_lastError = m_writes.lastError();
        return false;
    }
    m_sync.clearConflict(key);
    return true;
}

QCoro::Task<bool> ConflictResolver::useServer(ConflictKey key) {
    const QPointer<ConflictResolver> self(this);
    m_lastError.clear();
    try {
        const bool stored = co_await storeServerVersion(key);
        if (!self)
            co_return false;
        if (!stored) {
            m_lastError = m_writes.lastError();
            co_return false;
        }
    } catch (...) {
        if (self)
            m_lastError = OutcomeClassifier::errorText(std::current_exception());
        co_return false;
    }
    m_sync.clearConflict(key);
    co_return true;
}

// The record is stored only for the account that asked: the answer may arrive after it signed out
// and somebody else signed in.
QCoro::Task<bool> ConflictResolver::storeServerVersion(ConflictKey key) {
    const QPointer<ConflictResolver> self(this);
    const BackgroundWriter writer = m_writes.backgroundWriter();
    const auto take = [&](const auto& record) {
        bool taken = false;
        return writer.record([&] { taken = m_writes.takeServerVersion(record); }) && taken;
    };
    if (key.kind == SyncKind::prompt) {
        const Prompt record = co_await m_api.getPrompt(key.id);
        co_return self&& take(record);
    }
    const QList<PromptCollection> collections = co_await m_api.getCollections();
    if (!self)
        co_return false;
    for (const PromptCollection& collection : collections) {
        if (collection.id == key.id)
            co_return take(collection);
    }
    throw std::runtime_error(QStringLiteral("Collection %1 not found").arg(key.id).toStdString());
}

} // namespace cadrel::core
