#pragma once

#include "core/store/CachedPrompt.h"
#include "core/sync/WriteOpKind.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace cadrel::core {
class LibraryStore;
}

namespace cadrel::app {

// The library window's writes to prompts, local first: each affected prompt is changed in the
// cache and its outbox operation queued in one store transaction (both saved or neither), then the
// sync engine is asked once to drain the outbox. A failed commit is logged and the drain still
// requested; what the service answers is the sync engine's state. Runs to completion without
// suspending, so it never depends on the window that asked for it.
class LocalFirstActions {
public:
    // requestDrain: starts an outbox drain and returns at once.
    LocalFirstActions(core::LibraryStore& store, std::function<void()> requestDrain);

    void toggleFavorite(const core::CachedPromptPtr& prompt);
    void togglePin(const core::CachedPromptPtr& prompt);
    void toggleArchive(const core::CachedPromptPtr& prompt);
    void moveToTrash(const core::CachedPromptPtr& prompt);
    void restore(const core::CachedPromptPtr& prompt);
    void deletePermanently(const core::CachedPromptPtr& prompt);

    // Only prompts whose flag differs from the target are changed and get an operation.
    void bulkSetArchived(const QList<core::CachedPromptPtr>& prompts, bool archived);
    // tag: already trimmed and not empty. Appended where no tag equals it ignoring case; every
    // prompt gets an update with its full payload either way.
    void bulkAddTag(const QList<core::CachedPromptPtr>& prompts, const QString& tag);
    // One trash time for all of them.
    void bulkMoveToTrash(const QList<core::CachedPromptPtr>& prompts);

    // The body of the service request that creates a copy of the prompt; absent when the cached
    // prompt does not convert to a service record.
    static std::optional<QJsonObject> duplicatePayload(const core::CachedPrompt& prompt);
    // The trash stamp: UTC, whole seconds, "Z" (2026-12-11T12:30:05Z).
    static QString trashTime(const QDateTime& at = QDateTime::currentDateTimeUtc());

private:
    // Runs change and queues the operation in one transaction.
    void commit(const std::function<void()>& change, core::WriteOpKind kind, qint64 targetId,
                const std::function<QJsonObject()>& payload, std::optional<QString> stamp);
    void trashOne(const core::CachedPromptPtr& prompt, const QString& at);

    core::LibraryStore& m_store;
    std::function<void()> m_requestDrain;
};

} // namespace cadrel::app
