#pragma once

#include "core/store/CachedPrompt.h"
#include "core/sync/WriteOpKind.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace cadrel::core {
class LibraryStore;
}

namespace cadrel::app {

// The detail view's local-first writes: each changes the cached prompt and queues its outbox
// operation in one store transaction, so both are stored or neither. Asking for the drain is
// the caller's.
class DetailWriter {
public:
    // What happened to one write; `error` is set whenever nothing was queued.
    struct Outcome {
        bool queued = false;
        QString error;
    };

    explicit DetailWriter(core::LibraryStore& store) : m_store(store) {}

    // The prompt's fields are already changed in memory: stamps it, recomputes its variable flag,
    // marks it pending and queues a full-payload update with its content stamp. When no payload
    // can be built the change is stored as pending with nothing queued. When the store fails the
    // in-memory change is rolled back.
    Outcome saveEdit(const core::CachedPromptPtr& prompt);
    // Flips pin or archive and queues the toggle (empty payload, no stamp).
    Outcome toggle(const core::CachedPromptPtr& prompt, core::WriteOpKind kind);
    // Queues an update without a content stamp, so it replaces the service's version.
    Outcome queueOverwrite(qint64 promptId, const QJsonObject& payload);
    // The payload of the newest update for the prompt that the service rejected as a conflict.
    std::optional<QJsonObject> conflictedPayload(qint64 promptId);
    // Records the copy time; no outbox operation.
    void touchLastUsed(const core::CachedPromptPtr& prompt);

private:
    core::LibraryStore& m_store;
};

} // namespace cadrel::app
